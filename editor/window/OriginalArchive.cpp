/*
 * Finds the zip archive that keeps a picture's original beside it, extracts its first named file
 * into a private temporary folder under a size cap, and loads that file as a picture.
 * LoadOriginalPicture drives the other steps: it makes the folder, extracts, decodes, and turns
 * any thrown error into the returned text, ending the progress display on every path. Failures
 * inside are raised as std::runtime_error through Fail.
 */
#include "editor/window/OriginalArchive.h"

#include "images/PictureFile.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"
#include "toolkit/core/Utilities.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace editor {

namespace {

// zip_discard closes the read-only archive without writing anything, so unique_ptr releases it on
// every exit, throws included.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberCloser {
    void operator()(zip_file_t* member) const { zip_fclose(member); }
};

[[noreturn]] void Fail(const QString& reason)
{
    throw std::runtime_error(reason.toStdString());
}

// libzip's message text for a zip_open error code; the zip_error_t is initialised and finalised
// around the lookup.
QString OpenError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The last part of a stored name, with either separator; none for a folder
// entry or a name that only climbs.
QString BaseName(const QString& stored)
{
    QString name = stored;
    name.replace('\\', '/');
    name = name.section('/', -1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

} // namespace

QString OriginalArchiveName(const QString& picturePath)
{
    // Replaces the last four characters, a dot and a three-letter extension, with ".org":
    // "a/b.jpg" gives "a/b.org". A name shorter than four characters is dropped whole, so "ab"
    // gives ".org".
    return picturePath.chopped(std::min<qsizetype>(4, picturePath.size())) + QStringLiteral(".org");
}

QString ExtractArchivedFile(const QString& archivePath, const QString& folder, qint64 maxBytes)
{
    int code = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive)
        Fail(archivePath + QStringLiteral(": ") + OpenError(code));
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    zip_int64_t index = -1;
    QString name;
    zip_stat_t stat;
    // Stops at the first entry whose name has a usable last part. Entries that fail to stat,
    // folders and "." or ".." are skipped, and only the entry found is extracted, written straight
    // into folder under its last part.
    for (zip_int64_t i = 0; i < entries && index < 0; ++i) {
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        name = BaseName(QString::fromUtf8(stat.name));
        if (!name.isEmpty())
            index = i;
    }
    if (index < 0)
        Fail(archivePath + QStringLiteral(": the archive holds no file"));
    // stat still describes the chosen entry, because the loop ends right after finding it.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(maxBytes))
        Fail(QStringLiteral("%1: %2 is larger than %3 bytes").arg(archivePath, name).arg(maxBytes));

    std::unique_ptr<zip_file_t, MemberCloser> member(zip_fopen_index(archive.get(), zip_uint64_t(index), 0));
    if (!member)
        Fail(archivePath + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(archive.get())));
    const QString target = QFileInfo(folder + '/' + name).absoluteFilePath();
    QFile out(target);
    // NewOnly makes the open fail when the target already exists, so no existing file is
    // overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        Fail(target + QStringLiteral(": ") + out.errorString());
    try {
        // The stored size may lie; the cap holds for what is really read.
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(member.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (got < 0)
                Fail(archivePath + QStringLiteral(": ") + QString::fromUtf8(zip_file_strerror(member.get())));
            if (got == 0)
                break;
            total += got;
            if (total > maxBytes)
                Fail(QStringLiteral("%1: %2 is larger than %3 bytes").arg(archivePath, name).arg(maxBytes));
            if (out.write(buffer.constData(), got) != got)
                Fail(target + QStringLiteral(": ") + out.errorString());
        }
        if (!out.flush())
            Fail(target + QStringLiteral(": ") + out.errorString());
    } catch (...) {
        out.remove();
        throw;
    }
    return target;
}

QString LoadOriginalPicture(const QString& archive, QImage& picture)
{
    toolkit::StartProgress(toolkit::Translate(QStringLiteral("Packa / packa upp")),
                           toolkit::Translate(QStringLiteral("Bearbetar filen, vänta...")));
    QString error;
    try {
        // Not the shared temporary folder: the picture shows a patient.
        QTemporaryDir work(QString::fromStdString(toolkit::GetPrivateStateDir()) + QStringLiteral("restore-XXXXXX"));
        if (!work.isValid())
            Fail(work.errorString());
        const QString file = ExtractArchivedFile(archive, work.path(), images::kMaxPictureFileBytes);
        QImage loaded;
        images::LoadPictureFile(loaded, file, false);
        if (loaded.isNull())
            Fail(QFileInfo(file).fileName() + QStringLiteral(": not a picture that can be read"));
        // Assigned only after a successful load, so on error the caller's image is left as it was.
        picture = loaded;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Ended on every path, before the caller's message.
    toolkit::EndProgress();
    return error;
}

} // namespace editor
