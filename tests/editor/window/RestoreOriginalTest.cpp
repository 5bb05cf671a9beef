// "Återställ till originalbild": a journal picture from the ZIP archive
// beside it, read without touching the journal's folder; a DICOM image from
// the original its source keeps under derived identifiers.

#include "../../dicom/TestObjects.h"
#include "EditorTestSupport.h"

#include "dicom/DicomDirHandler.h"
#include "dicom/DicomImageData.h"
#include "dicom/SourceRules.h"
#include "editor/window/BildEditorForm3.h"
#include "editor/window/OriginalArchive.h"
#include "images/PictureFile.h"
#include "images/PictureFileImageData.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <zip.h>

#include <functional>
#include <map>

// Declared inside Qt's namespace so googletest finds it by argument-dependent lookup and prints
// failing QStrings as quoted text.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace editor;
using namespace editortest;

namespace {

// Compared exactly against the first dialog text, while kFailed is only a prefix that a reason
// follows.
const QString kQuestion = QStringLiteral("Vill du återställa filen till originalutseendet?");
const QString kFailed = QStringLiteral("Det gick inte att återställa originalbilden!");

struct Member {
    QString name;
    QByteArray data;
};

// A ZIP archive of the members as a file; each name is stored as given.
void WriteZip(const QString& path, const std::vector<Member>& members)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr) << code;
    for (const Member& m : members) {
        zip_source_t* source = zip_source_buffer(archive, m.data.constData(), zip_uint64_t(m.data.size()), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, m.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8), 0)
            << zip_strerror(archive);
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// An unreadable or missing file gives an empty array, the same result as an empty file.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Every file under a folder with its bytes.
std::map<QString, QByteArray> Snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path] = Bytes(path);
    }
    return files;
}

// Drops alpha, so the comparison covers colour alone.
QImage Rgb(const QImage& i) { return i.convertToFormat(QImage::Format_RGB32); }

QImage Decoded(const QByteArray& data, const QString& extension)
{
    QImage picture;
    // The load result is ignored, so a failed decode gives a null image.
    images::LoadPictureData(picture, data, extension, false);
    return picture;
}

// A picture whose pixels differ everywhere from its inversion.
QByteArray JpegOf(const QImage& picture)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Quality 95. An EXPECT rather than an ASSERT, so a failed encode still returns, with empty
    // data.
    EXPECT_TRUE(picture.save(&buffer, "JPG", 95));
    return data;
}

// Moves XDG_STATE_HOME into the temporary folder, so the editor's private work folder lands at
// "state/tervalen" there. It also watches progress windows.
class RestoreEnvironment : public EditorEnvironment {
protected:
    void SetUp() override
    {
        EditorEnvironment::SetUp();
        oldState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", path("state").toLocal8Bit());
        qApp->installEventFilter(&progress);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&progress);
        // The form goes before the environment and globals are restored, because closing it may
        // still store settings or show dialogs.
        form.reset();
        // isNull tells an unset variable apart from an empty one, so the environment ends up
        // exactly as it was.
        if (oldState.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", oldState);
        EditorEnvironment::TearDown();
    }
    // The caller keeps the image and must keep it alive until the form is reset.
    void Open(images::KxImageData* image)
    {
        form = std::make_unique<TBildEditorForm3>();
        form->SetImage(image);
        form->resize(800, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Looked up by its untranslated text.
    QAction* Restore() const { return form->Action(QStringLiteral("Återställ till originalbild")); }

    QByteArray oldState;
    ProgressWatcher progress;
    std::unique_ptr<TBildEditorForm3> form;
};

// The journal folder holds the inverted picture and the archive will hold the original. A restore
// is therefore visible in every pixel.
class RestorePictureTest : public RestoreEnvironment {
protected:
    void SetUp() override
    {
        RestoreEnvironment::SetUp();
        ASSERT_TRUE(QDir().mkpath(path("journal")));
        QImage coded(120, 80, QImage::Format_RGB32);
        for (int y = 0; y < coded.height(); ++y)
            for (int x = 0; x < coded.width(); ++x)
                coded.setPixel(x, y, qRgb(x * 2, y * 3, (x + y) % 256));
        originalJpeg = JpegOf(coded);
        coded.invertPixels();
        picture = path("journal/7_1.jpg");
        WriteBytes(picture, JpegOf(coded));
        // The archive sits beside the picture under the name OriginalArchiveName would give.
        archive = path("journal/7_1.org");
    }

    QByteArray originalJpeg;
    QString picture, archive;
};

} // namespace

TEST(OriginalArchiveTest, TheArchiveIsNamedLikeThePictureWithOrg)
{
    // The last four characters are replaced by ".org". So "7_1.jpg" gives "7_1.org", "7_1.jpeg"
    // gives "7_1..org", and "ab", shorter than four, gives just ".org".
    EXPECT_EQ(OriginalArchiveName(QStringLiteral("/bilder/7_1.jpg")), QStringLiteral("/bilder/7_1.org"));
    EXPECT_EQ(OriginalArchiveName(QStringLiteral("/bilder/7_1.jpeg")), QStringLiteral("/bilder/7_1..org"));
    EXPECT_EQ(OriginalArchiveName(QStringLiteral("ab")), QStringLiteral(".org"));
}

// Whatever the archive calls its file, it lands in the given folder under
// its last name part; a member past the cap leaves nothing behind.
TEST(OriginalArchiveTest, ExtractsByBaseNameOnlyAndWithinTheCap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Deep enough that a name climbing two levels would still land in `dir`.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("a/b"))));
    const QString outs = dir.filePath(QStringLiteral("a/b/out-XXXXXX"));
    // 6000 bytes in all, one more than the 5999-byte cap used below.
    const QByteArray data = QByteArray(3000, 'a') + QByteArray(3000, 'b');
    struct Case {
        const char* stored;
        const char* written;
    };
    const Case cases[] = {{"../../evil.jpg", "evil.jpg"},
                          {"/etc/cron.d/evil.jpg", "evil.jpg"},
                          {"..\\..\\windows\\evil.jpg", "evil.jpg"},
                          {"mapp/7_1.jpg", "7_1.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A new output folder for each case, removed when the iteration ends.
        QTemporaryDir out(outs);
        const QString zip = dir.filePath(QStringLiteral("a.org"));
        WriteZip(zip, {{QString::fromUtf8(c.stored), data}});
        // The cap of 1 << 20, or 1048576 bytes, is far above the 6000 stored.
        const QString written = ExtractArchivedFile(zip, out.path(), 1 << 20);
        EXPECT_EQ(written, QDir(out.path()).filePath(QString::fromUtf8(c.written)));
        EXPECT_EQ(Bytes(written), data);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QString::fromUtf8(c.written)});
    }
    // The output folders are already gone and a.org was rewritten for each case, so one file means
    // no case wrote anywhere else.
    EXPECT_EQ(Snapshot(dir.path()).size(), 1u) << "only the archive lies outside the output folders";

    // Folder entries and names that only climb are skipped for the first file.
    const QString zip = dir.filePath(QStringLiteral("b.org"));
    // The folder entry "mapp/" and the bare ".." have no usable last name part, so "bild.png", the
    // third member, is the one written.
    WriteZip(zip, {{QStringLiteral("mapp/"), {}}, {QStringLiteral(".."), "x"}, {QStringLiteral("bild.png"), data}});
    QTemporaryDir out(outs);
    EXPECT_EQ(QFileInfo(ExtractArchivedFile(zip, out.path(), 1 << 20)).fileName(), QStringLiteral("bild.png"));

    QTemporaryDir capped(outs);
    // A cap one byte below the member's 6000 bytes throws runtime_error and leaves the output
    // folder empty.
    EXPECT_THROW(ExtractArchivedFile(zip, capped.path(), 5999), std::runtime_error);
    EXPECT_TRUE(QDir(capped.path()).isEmpty());
}

// Damaged archives: truncated anywhere or with any one byte changed, the
// reader either says why or gives exactly the stored bytes, never others.
TEST(OriginalArchiveTest, DamagedArchivesFailWithAReasonOrGiveTheStoredBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray data(4000, Qt::Uninitialized);
    // A fixed seed makes every run damage the same archive. Values 0 to 15 compress well.
    QRandomGenerator random(15);
    for (char& c : data)
        c = char(random.bounded(16)); // compressible, so the data is deflated
    const QString good = dir.filePath(QStringLiteral("good.org"));
    WriteZip(good, {{QStringLiteral("7_1.jpg"), data}});
    const QByteArray zip = Bytes(good);
    // Checks that the member really was deflated, so damage reaches the compressed stream and not
    // just stored bytes.
    ASSERT_LT(zip.size(), data.size());

    const QString damaged = dir.filePath(QStringLiteral("damaged.org"));
    const QString out = dir.filePath(QStringLiteral("out"));
    int failures = 0, intact = 0;
    ASSERT_TRUE(QDir().mkpath(out));
    // Each damaged copy must either give exactly the stored bytes, which are then removed so the
    // folder is empty for the next attempt, or throw runtime_error with a message and leave
    // nothing. Any other exception escapes and fails the test.
    const auto attempt = [&](const QByteArray& bytes) {
        WriteBytes(damaged, bytes);
        try {
            const QString written = ExtractArchivedFile(damaged, out, 1 << 20);
            EXPECT_EQ(Bytes(written), data);
            EXPECT_TRUE(QFile::remove(written));
            ++intact;
        } catch (const std::runtime_error& e) {
            EXPECT_STRNE(e.what(), "");
            EXPECT_TRUE(QDir(out).isEmpty());
            ++failures;
        }
    };
    // Truncated every 7 bytes, from empty up to just short of the whole archive.
    for (qsizetype size = 0; size < zip.size(); size += 7)
        attempt(zip.left(size));
    for (qsizetype at = 0; at < zip.size(); ++at) {
        QByteArray bytes = zip;
        // XOR with 0x5A changes four bits of the one chosen byte.
        bytes[at] = char(bytes[at] ^ 0x5A);
        attempt(bytes);
    }
    // An archive without any member.
    attempt(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    // Failures must outnumber half the archive's size across all the truncations and one-byte
    // changes taken together.
    EXPECT_GT(failures, zip.size() / 2);
    EXPECT_GT(intact, 0); // changed names or unused fields still give the file
}

// The picture path by cases: the answer, the archive, what the user is told
// and what the working copy then holds. The journal's folder is never changed
// and the work folder is gone afterwards.
TEST_F(RestorePictureTest, RestoresIntoTheWorkingCopyOnlyFromABoundedArchive)
{
    // One restore attempt. `told` lists the messages after the question, each checked as a prefix,
    // and `extracted` says the progress display must have been up.
    struct Case {
        const char* name;
        std::function<void()> archive;
        int answer;
        QStringList told; // after the question
        bool restored;
        bool extracted; // the progress display was up
    };
    // A member whose name climbs out is still restored, because only its last name part is used.
    const Case cases[] = {
        {"restored", [&] { WriteZip(archive, {{QStringLiteral("7_1.jpg"), originalJpeg}}); }, 0, {}, true, true},
        {"answer no", [&] { WriteZip(archive, {{QStringLiteral("7_1.jpg"), originalJpeg}}); }, 1, {}, false, false},
        {"missing", [] {}, 0, {QStringLiteral("Originalfilen saknas!")}, false, false},
        {"member climbs out", [&] { WriteZip(archive, {{QStringLiteral("../../evil.jpg"), originalJpeg}}); }, 0, {},
         true, true},
        {"not a zip", [&] { WriteBytes(archive, originalJpeg.left(500)); }, 0, {kFailed}, false, true},
        {"truncated zip",
         [&] {
             WriteZip(archive, {{QStringLiteral("7_1.jpg"), originalJpeg}});
             // Cutting 40 bytes removes the archive's tail, where the ZIP central directory ends.
             WriteBytes(archive, Bytes(archive).chopped(40));
         },
         0, {kFailed}, false, true},
        {"empty zip", [&] { WriteBytes(archive, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')); }, 0, {kFailed},
         false, true},
        {"no picture inside", [&] { WriteZip(archive, {{QStringLiteral("7_1.jpg"), "inte en bild"}}); }, 0, {kFailed},
         false, true},
    };
    // The reference is decoded through the same picture loader, since JPEG pixels differ from the
    // image that was encoded.
    const QImage expected = Decoded(originalJpeg, QStringLiteral("jpg"));
    ASSERT_FALSE(expected.isNull());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so "missing" finds no archive and each writer starts from
        // nothing.
        QFile::remove(archive);
        c.archive();
        auto image = images::MakeJournalPictureImage(picture, 1);
        Open(image.get());
        // Taken after Open, so only what the restore does to the journal folder is compared.
        const auto journalBefore = Snapshot(path("journal"));
        const QImage before = form->WorkingBitmap();
        ASSERT_TRUE(Restore()->isEnabled());
        dialogs.shown.clear();
        dialogs.answer = c.answer;
        progress.shown.clear();
        Restore()->trigger();

        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown.front(), kQuestion);
        // Exactly the question plus the listed messages, and nothing else.
        ASSERT_EQ(dialogs.shown.size(), std::size_t(1 + c.told.size()));
        for (qsizetype i = 0; i < c.told.size(); ++i) {
            EXPECT_TRUE(dialogs.shown[std::size_t(1 + i)].startsWith(c.told[i]));
            // More than two characters past the prefix shows that a reason was appended.
            if (c.told[i] == kFailed) { // with the reason
                EXPECT_GT(dialogs.shown[std::size_t(1 + i)].size(), kFailed.size() + 2);
            }
        }
        EXPECT_EQ(form->Modified(), c.restored);
        EXPECT_EQ(Rgb(form->WorkingBitmap()), Rgb(c.restored ? expected : before));
        if (c.extracted) {
            ASSERT_EQ(progress.shown.size(), 1u);
            EXPECT_EQ(progress.shown[0].first, QStringLiteral("Packa / packa upp"));
            EXPECT_EQ(progress.shown[0].second, QStringLiteral("Bearbetar filen, vänta..."));
            EXPECT_EQ(toolkit::CurrentProgressForm(), nullptr);
            // The work was done in the user's private folder and cleared.
            const QFileInfo privateFolder(path("state/tervalen"));
            // No bit beyond the owner's and user's own may be set on the work folder.
            EXPECT_EQ(privateFolder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser |
                                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
                      QFile::Permissions());
            EXPECT_TRUE(QDir(privateFolder.filePath()).isEmpty());
        } else {
            EXPECT_TRUE(progress.shown.empty());
        }
        EXPECT_EQ(Snapshot(path("journal")), journalBefore);
        // Nothing lands where a climbing name would have put it.
        for (const QString& place : {path("evil.jpg"), path("../evil.jpg"), path("state/evil.jpg"),
                                     QDir::current().filePath(QStringLiteral("evil.jpg"))})
            EXPECT_FALSE(QFileInfo::exists(place)) << place.toStdString();
        // The state folder may exist, but no file may remain anywhere under it.
        EXPECT_EQ(Snapshot(path("state")).size(), 0u);
        // The form goes before `image`, which ends with this iteration.
        form.reset();
    }
}

// Esc discards a restored picture like any other change: the file's pixels
// come back.
TEST_F(RestorePictureTest, EscDiscardsTheRestoredPixels)
{
    WriteZip(archive, {{QStringLiteral("7_1.jpg"), originalJpeg}});
    auto image = images::MakeJournalPictureImage(picture, 1);
    Open(image.get());
    const QImage before = form->WorkingBitmap();
    // The default answer 0 accepts the question.
    Restore()->trigger();
    ASSERT_TRUE(form->Modified());
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(Rgb(form->WorkingBitmap()), Rgb(before));
}

namespace {

const QString kPatient = QStringLiteral("19121212-1212");
const QString kUid = QStringLiteral("1.2.826.0.1.3680043.2.1143.777.1");

class RestoreDicomTest : public RestoreEnvironment {
protected:
    void SetUp() override
    {
        RestoreEnvironment::SetUp();
        ASSERT_TRUE(QDir().mkpath(path("root")));
        // The filter admits only the one SOP class UID in its first set. Files live under "root",
        // with the folder name ending in a separator.
        handler = std::make_unique<dicom::DicomDirHandler>(std::make_shared<dicom::SopClassFilter>(
            QSet<QString>{QStringLiteral("1.2.840.10008.5.1.4.1.1.7")}, QSet<QString>{}));
        handler->dicomdirkatalog = path("root") + '/';
        handler->Subdirsstyle = 1;
        handler->IncludeInMove = true;
        // The current image is 8 by 8 under the real Patient ID, with its own study and series.
        current = Place(kPatient, kUid, 8, 8, "1.2.3.10", "1.2.3.20");
    }
    // An object in the patient's sub-folder of the source.
    QString Place(const QString& patient, const QString& uid, int rows, int columns, const char* study,
                  const char* series)
    {
        // Writes the four identifying DICOM tags: SOP Instance UID, Patient ID, Study Instance UID
        // and Series Instance UID.
        const QString made = objects.make(
            uid, dicomtest::Spec(rows, columns, 8, 8,
                                 {QStringLiteral("(0008,0018) UI [%1]").arg(uid),
                                  QStringLiteral("(0010,0020) LO [%1]").arg(patient),
                                  QStringLiteral("(0020,000d) UI [%1]").arg(QString::fromLatin1(study)),
                                  QStringLiteral("(0020,000e) UI [%1]").arg(QString::fromLatin1(series))}));
        // Stored as the UID plus ".dcm" inside a folder named after the patient.
        const QString target = path("root/" + patient + '/' + uid + ".dcm");
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QFile::copy(made, target));
        return target;
    }
    // A null source is used to read an original file on its own, without any handler.
    std::unique_ptr<dicom::DicomImageData> Load(const QString& file, images::ImageHandler* source)
    {
        auto data = std::make_shared<IDicomDataSet>();
        data->LoadFile(file);
        return std::make_unique<dicom::DicomImageData>(source, data, file);
    }

    dicomtest::ObjectFolder objects;
    std::unique_ptr<dicom::DicomDirHandler> handler;
    QString current;
};

} // namespace

// The original is looked up under the "9" UID and the "X" Patient ID, then
// under "X" and the whole UID; found, it is shown under the current image's
// identity, and the files of the source stay as they were.
TEST_F(RestoreDicomTest, FindsTheOriginalAndShowsItUnderTheCurrentIdentity)
{
    // The first character of the Patient ID is replaced: "19121212-1212" gives "X9121212-1212".
    // The UID's leading "1" becomes "9" for nineUid, while xUid just prefixes "X".
    const QString xPatient = QStringLiteral("X9121212-1212");
    const QString nineUid = QStringLiteral("9") + kUid.mid(1);
    const QString xUid = QStringLiteral("X") + kUid;
    struct Case {
        const char* name;
        QStringList originals; // UIDs stored for the "X" patient
        int answer;
        QString told;
        QString restoredFrom; // empty: not restored
    };
    const Case cases[] = {
        {"by the 9 UID", {nineUid}, 0, QStringLiteral("Vill du återställa bilden till originalutseendet?"), nineUid},
        {"by X and the UID", {xUid}, 0, QStringLiteral("Vill du återställa bilden till originalutseendet?"), xUid},
        {"the 9 UID first", {xUid, nineUid}, 0, QStringLiteral("Vill du återställa bilden till originalutseendet?"),
         nineUid},
        {"answer no", {nineUid}, 1, QStringLiteral("Vill du återställa bilden till originalutseendet?"), {}},
        {"none", {}, 0, QStringLiteral("Det finns ingen originalbild!"), {}},
        {"another patient's", {}, 0, QStringLiteral("Det finns ingen originalbild!"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both derived patient folders are cleared, so nothing from an earlier case can be found.
        QDir(path("root/" + xPatient)).removeRecursively();
        QDir(path("root/X" + kPatient)).removeRecursively();
        std::map<QString, QString> files;
        // Originals are 5 by 8, then 6 by 9. Both differ from the current 8 by 8, so a size change
        // proves which file was shown.
        int size = 5;
        for (const QString& uid : c.originals) {
            files[uid] = Place(xPatient, uid, size, size + 3, "9.9.1", "9.9.2");
            ++size;
        }
        // "X" is prefixed here rather than replacing the first character, so this folder must not
        // count as the derived patient.
        if (std::string(c.name) == "another patient's") // the right UID, the Patient ID not derived
            Place(QStringLiteral("X") + kPatient, nineUid, 5, 8, "9.9.1", "9.9.2");
        const auto before = Snapshot(path("root"));

        auto image = Load(current, handler.get());
        Open(image.get());
        const QImage shown = form->WorkingBitmap();
        ASSERT_TRUE(Restore()->isEnabled());
        dialogs.shown.clear();
        dialogs.answer = c.answer;
        Restore()->trigger();

        // One dialog in every case, either the question or the message that there is no original.
        EXPECT_EQ(dialogs.shown, std::vector<QString>{c.told});
        EXPECT_EQ(Snapshot(path("root")), before);
        // The current image's own UID is left as it was.
        EXPECT_EQ(image->GetDcmValue(0x0008, 0x0018), kUid);
        if (c.restoredFrom.isEmpty()) {
            EXPECT_FALSE(form->Modified());
            EXPECT_EQ(form->ShownImage(), image.get());
            EXPECT_EQ(Rgb(form->WorkingBitmap()), Rgb(shown));
            form.reset();
            continue;
        }
        EXPECT_TRUE(form->Modified());
        auto* restored = dynamic_cast<dicom::DicomImageData*>(form->ShownImage());
        ASSERT_NE(restored, nullptr);
        ASSERT_NE(restored, image.get());
        QImage expected;
        // Expected pixels come from the original file actually chosen, so "the 9 UID first" proves
        // the order of lookup.
        ASSERT_TRUE(Load(files.at(c.restoredFrom), nullptr)->GetGraphic32(expected, 0, false));
        EXPECT_EQ(Rgb(form->WorkingBitmap()), Rgb(expected));
        EXPECT_NE(form->WorkingBitmap().size(), shown.size());
        for (const auto& [group, element] :
             {std::pair{0x0008, 0x0018}, {0x0010, 0x0020}, {0x0020, 0x000D}, {0x0020, 0x000E}})
            EXPECT_EQ(restored->GetDcmValue(group, element), image->GetDcmValue(group, element))
                << std::hex << group << ',' << element;
        EXPECT_EQ(restored->GetDcmValue(0x0020, 0x000D), QStringLiteral("1.2.3.10"));

        // Esc goes back to the image the original replaced.
        dialogs.answer = 0;
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_EQ(form->ShownImage(), image.get());
        EXPECT_EQ(Rgb(form->WorkingBitmap()), Rgb(shown));
        EXPECT_FALSE(form->Modified());
        form.reset();
    }
}

TEST_F(RestoreDicomTest, ASourceThatCannotBeSearchedSaysSo)
{
    auto image = Load(current, handler.get());
    Open(image.get());
    // The source folder is moved after Open, so the search fails only when restore is triggered.
    handler->dicomdirkatalog = path("gone") + '/';
    Restore()->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // The fixed text and two carriage returns are followed by a reason, hence a total length over
    // 70.
    EXPECT_TRUE(dialogs.shown[0].startsWith(
        QStringLiteral("Det gick inte att hämta information om eventuell Original-DICOM-fil!\r\r")));
    EXPECT_GT(dialogs.shown[0].size(), 70);
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(form->ShownImage(), image.get());
}
