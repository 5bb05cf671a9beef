/*
 * Renders, caches, stores and deletes one DICOM object for the image list that holds it. A picture
 * request tries the per-frame BMP caches in a process-wide temporary folder first, then renders
 * the dataset, and otherwise draws a placeholder. Once every frame is cached, an object with at
 * most 8 stored bits drops its pixel data from memory. The handler's kind (folder, server or
 * other), found by dynamic_cast, decides where pictures may come from and where Store and Delete
 * act. Cache files are keyed by the SOP Instance UID and counted per UID in a static map, so the
 * last image of that UID to be destroyed deletes them.
 */
#include "dicom/DicomImageData.h"

#include "dicom/Identifiers.h"
#include "images/ImageHandler.h"
#include "images/PictureFile.h"
#include "images/Placeholders.h"
#include "images/ScaleToBox.h"
#include "toolkit/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <map>

namespace dicom {

namespace {

// Width in pixels that icons are scaled to in GetIconGraphic and that GenerateIcon asks MakeIcon
// for.
constexpr int kIconWidth = 170;
// Box for the 24-bit message placeholders; the 32-bit variant is drawn without a size.
constexpr QSize kInformationSize{110, 92};

// Frame caches live in one private folder per process, never under guessable
// names in the shared temporary folder. Images of the same object share the
// caches; the last one to go removes them.
struct CacheFolderState {
    // QTemporaryDir fills the trailing XXXXXX with random characters and creates the folder; if
    // creation fails, isValid is false, CacheFolder returns an empty path and no cache file names
    // are formed.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tq7-dicom-XXXXXX")};
    // Live image count per SOP Instance UID; an entry is erased when its count falls to zero.
    std::map<QString, int> users;
};

// A function-local static, so the folder is created on first use and removed with its contents by
// QTemporaryDir when the program ends.
CacheFolderState& Caches()
{
    static CacheFolderState state;
    return state;
}

// Patient IDs name sub-folders: no separators, no "..", no controls.
QString SafeFolderPart(const QString& text)
{
    // Keeps each character from U+0020 upward except '/', '\\' and ':', then trims, so " 12/34 "
    // becomes "1234".
    QString out;
    for (QChar c : text)
        if (c.unicode() >= 0x20 && c != '/' && c != '\\' && c != ':')
            out += c;
    out = out.trimmed();
    // An empty result, and "." or ".." which would name the folder itself or its parent, come back
    // empty; callers treat an empty part as unusable.
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        return {};
    return out;
}

QString RemoveSeparators(QString id)
{
    for (QChar c : {QChar('\t'), QChar('\n'), QChar('\r'), QChar('!'), QChar('&'), QChar('-'), QChar('/'),
                    QChar('\\')})
        id.remove(c);
    return id;
}

// True when path, made absolute and cleaned, starts with root plus a slash; the slash keeps a
// sibling such as /data/dicom2 from passing as inside /data/dicom, and root itself never counts as
// under itself.
bool IsUnder(const QString& path, const QString& root)
{
    const QString r = QDir::cleanPath(QFileInfo(root).absoluteFilePath()) + '/';
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(r);
}

// Exception texts are read in the local 8-bit encoding for placeholders and message boxes.
QString ErrorText(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// The image becomes a cache user only when the dataset's SOP Instance UID passes IsFileNameUid;
// otherwise m_cacheUid stays empty, CacheFile returns empty names and nothing is cached for this
// image.
DicomImageData::DicomImageData(images::ImageHandler* handler, std::shared_ptr<IDicomDataSet> dataset,
                               const QString& fnamn)
    : m_dataset(std::move(dataset)), m_filename(fnamn)
{
    m_handler = handler;
    if (m_dataset) {
        const QString uid = m_dataset->GetValue(0x0008, 0x0018).trimmed();
        if (IsFileNameUid(uid)) {
            m_cacheUid = uid;
            // operator[] creates a missing entry at zero, so the first image of a UID sets it to
            // 1.
            ++Caches().users[uid];
        }
    }
}

DicomImageData::~DicomImageData()
{
    if (m_cacheUid.isEmpty())
        return;
    auto& users = Caches().users;
    // Only the last user of the UID goes on to erase the entry and delete the files.
    if (--users[m_cacheUid] > 0)
        return;
    users.erase(m_cacheUid);
    // Passes the number-of-frames value (0028,0008), or an empty string when there is no dataset.
    images::DeleteFrameCacheFiles(CacheFolder(), m_cacheUid,
                                  m_dataset ? m_dataset->GetValue(0x0028, 0x0008) : QString());
}

QString DicomImageData::CacheFolder()
{
    return Caches().dir.isValid() ? Caches().dir.path() : QString();
}

// Classifies the handler by the extra interface it implements; a handler implementing both counts
// as Folder because that test comes first.
DicomImageData::SourceKind DicomImageData::Kind() const
{
    if (m_handler == nullptr)
        return SourceKind::None;
    if (dynamic_cast<DicomFolderSource*>(m_handler) != nullptr)
        return SourceKind::Folder;
    if (dynamic_cast<DicomServerSource*>(m_handler) != nullptr)
        return SourceKind::Server;
    return SourceKind::Other;
}

// Integer attribute value, 0 without a dataset; callers read 0 as absent, so rows or columns of 0
// mean there is no picture.
long DicomImageData::IntAttribute(int group, int element) const
{
    return m_dataset ? m_dataset->IntValueOrZero(PackTag(group, element)) : 0;
}

// Builds <cache folder>/<uid>.<frame>.<suffix>, e.g. frame 2 with "b32" gives <uid>.2.b32; empty
// when no UID is registered, there is no cache folder or the frame is negative.
QString DicomImageData::CacheFile(int frame, const char* suffix) const
{
    if (m_cacheUid.isEmpty() || CacheFolder().isEmpty() || frame < 0)
        return {};
    return QDir(CacheFolder()).filePath(QStringLiteral("%1.%2.%3").arg(m_cacheUid).arg(frame).arg(suffix));
}

bool DicomImageData::LoadCache(QImage& out, int frame, bool bits32)
{
    // Rows (0028,0010) and columns (0028,0011) must be positive before any cache file is used.
    if (IntAttribute(0x0028, 0x0010) <= 0 || IntAttribute(0x0028, 0x0011) <= 0)
        return false;
    // The requested depth is tried first and the other one as fallback; both files hold BMP data,
    // so a 24-bit cache can serve a 32-bit request after conversion.
    const char* order[2] = {bits32 ? "b32" : "bmp", bits32 ? "bmp" : "b32"};
    for (const char* suffix : order) {
        const QString name = CacheFile(frame, suffix);
        QImage picture;
        if (name.isEmpty() || !QFile::exists(name) || !picture.load(name, "BMP"))
            continue;
        out = picture.convertToFormat(bits32 ? QImage::Format_ARGB32 : QImage::Format_RGB888);
        // A cache hit may complete the set of cached frames, so pixels can be dropped from here
        // too.
        ApplyPixelDrop();
        return true;
    }
    return false;
}

void DicomImageData::SaveCache(const QImage& picture, int frame, bool bits32)
{
    const QString bmp = CacheFile(frame, "bmp");
    const QString b32 = CacheFile(frame, "b32");
    if (bmp.isEmpty())
        return;
    // Both depths are removed first, so at most one cache file per frame remains.
    QFile::remove(bmp);
    QFile::remove(b32);
    const QString name = bits32 ? b32 : bmp;
    // The name is recorded only after a successful save; Store and SaveToFile check it before
    // dropping pixels.
    if (picture.save(name, "BMP"))
        TempBitmapFilename = name;
}

void DicomImageData::ApplyPixelDrop()
{
    // Objects with more than 8 stored bits (0028,0101) always keep their pixel data.
    if (!m_dataset || IntAttribute(0x0028, 0x0101) > 8)
        return;
    // The pixels stay until every frame is cached: the others could not be
    // shown any more.
    for (unsigned frame = 0; frame < m_dataset->FrameCount(); ++frame)
        if (!QFile::exists(CacheFile(int(frame), "bmp")) && !QFile::exists(CacheFile(int(frame), "b32")))
            return;
    // Clears the pixel data element; setting FImageIsThumbnail makes Picture show the not-fetched
    // placeholder for server objects instead of rendering.
    m_dataset->SetByteArrayByTag(PackTag(0x7FE0, 0x0010), {}, true);
    FImageIsThumbnail = true;
}

// Fills in a missing samples-per-pixel value from the photometric interpretation: any text
// containing MONOCHROME gives 1, any containing RGB gives 3, e.g. "MONOCHROME2" gives 1. For other
// values, such as YBR_FULL, no value is written and only a notice is shown.
void DicomImageData::RepairSamplesPerPixel()
{
    const quint32 samples = PackTag(0x0028, 0x0002);
    if (m_dataset->TagHasValue(samples))
        return;
    const QString photometric = Value(0x0028, 0x0004);
    const QString upper = photometric.toUpper();
    // The attribute has no value here, so writing it overwrites nothing.
    if (upper.contains(QLatin1String("MONOCHROME"))) {
        m_dataset->SetValueByTag(samples, QStringLiteral("1"), true);
    } else if (upper.contains(QLatin1String("RGB"))) {
        m_dataset->SetValueByTag(samples, QStringLiteral("3"), true);
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen the notice is placed at x 0.
        const int right = screen != nullptr ? screen->availableGeometry().right() : 0;
        toolkit::ShowNoticeAt(QStringLiteral("DICOM-object has no SamplesPerPixels-TAG!"),
                              QStringLiteral("PhotometricInterpretation = ") + photometric, QPoint(right / 2, 50));
    }
}

void DicomImageData::ApplySourceLimit()
{
    // The source's limits, colour or grey by the object's samples.
    long limit = 0;
    if (m_handler != nullptr)
        limit = IntAttribute(0x0028, 0x0002) == 3 ? m_handler->MAXPIXELDATASIZERGB : m_handler->MAXPIXELDATASIZERTG;
    // Negative limits are clamped to 0 before the cast, so they do not wrap to huge unsigned
    // values.
    m_dataset->SetPixelDataLimit(limit > 0 ? static_cast<std::uint64_t>(limit) : 0);
}

bool DicomImageData::Render(QImage& out, int frame, bool save, bool bits32)
{
    // Returns false without touching out when there is no dataset, the frame is negative or rows
    // or columns are not positive; exceptions from rendering are left for Picture to catch.
    if (!m_dataset || frame < 0 || IntAttribute(0x0028, 0x0010) <= 0 || IntAttribute(0x0028, 0x0011) <= 0)
        return false;
    RepairSamplesPerPixel();
    ApplySourceLimit();
    m_dataset->SetWindowMode(m_dataset->WindowModeFromAttributes());
    const QImage picture = m_dataset->RenderFrame(static_cast<unsigned>(frame))
                               .convertToFormat(bits32 ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    // Cleared before saving, so a failed save leaves no stale name for the pixel-drop checks in
    // Store and SaveToFile.
    TempBitmapFilename.clear();
    if (save)
        SaveCache(picture, frame, bits32);
    out = picture;
    return true;
}

QString DicomImageData::InformationText() const
{
    // Fallback text joined by carriage returns: a no-information line, the modality (0008,0060),
    // then two more values of group 0x0008.
    return toolkit::Translate(QStringLiteral("Ingen bildinformation!")) + "\r" +
           toolkit::Translate(QStringLiteral("Modalitet: ")) + Value(0x0008, 0x0060) + "\r" +
           Value(0x0008, 0x1030) + " " + Value(0x0008, 0x0031);
}

QString DicomImageData::Value(int group, int element) const
{
    return m_dataset ? m_dataset->GetValue(group, element) : QString();
}

// Returns true only when out holds the object's real picture; every placeholder path returns
// false. A cache hit returns at once and ignores saveBitmap.
bool DicomImageData::Picture(QImage& out, int frame, bool saveBitmap, bool bits32)
{
    try {
        if (LoadCache(out, frame, bits32))
            return true;
        // New caches are written only for at most 8 stored bits, the same depths ApplyPixelDrop
        // accepts, so deeper objects are rendered again on each call.
        const bool save = saveBitmap && IntAttribute(0x0028, 0x0101) < 9;
        switch (Kind()) {
        case SourceKind::None:
        case SourceKind::Folder:
        case SourceKind::Server:
            // A server object without its pixels is fetched by its source
            // first; until then it shows what it has.
            if (Kind() == SourceKind::Server && (FImageIsThumbnail || !m_dataset || m_dataset->PixelsDropped())) {
                // A server object flagged as a thumbnail, or with dropped pixels or no dataset, is
                // not rendered; the placeholder is converted for 32-bit requests.
                images::DrawNotFetchedPlaceholder(out);
                if (bits32)
                    out = out.convertToFormat(QImage::Format_ARGB32);
                return false;
            }
            // Render gives false only for a missing dataset, a negative frame or a non-positive
            // size, so the fallback shows the information text.
            if (Render(out, frame, save, bits32))
                return true;
            if (bits32)
                images::DrawMessagePlaceholder32(out, InformationText());
            else
                images::DrawMessagePlaceholder(out, InformationText(), kInformationSize);
            return false;
        case SourceKind::Other:
            break;
        }
        // Handlers of other kinds get only a no-preview placeholder.
        images::DrawNoPreviewPlaceholder(out, bits32);
        return false;
    } catch (const std::exception& e) {
        // Any std::exception from loading, rendering or saving becomes an error placeholder, so
        // callers only see a false result.
        const QString lead = toolkit::Translate(QStringLiteral("Bilden kunde inte visas!")) + "\r";
        if (bits32)
            images::DrawMessagePlaceholder32(out, lead + "Error in GetGraphic: " + ErrorText(e));
        else
            images::DrawMessagePlaceholder(out, lead + "Error in GetGraphic:" + "\r\r" + ErrorText(e),
                                           kInformationSize);
        return false;
    }
}

// Thin wrappers that choose RGB888 output here and ARGB32 output in GetGraphic32.
bool DicomImageData::GetGraphic(QImage& OutBmp, int Framnr, bool SaveBitmap)
{
    return Picture(OutBmp, Framnr, SaveBitmap, false);
}

bool DicomImageData::GetGraphic32(QImage& OutBmp, int Framnr, bool SaveBitmap)
{
    return Picture(OutBmp, Framnr, SaveBitmap, true);
}

// Sources in order: a .tmb file beside a folder object's file, the frame cache, the dataset's own
// icon, and finally frame 0 through GetGraphic. Only the last three are scaled to kIconWidth; a
// .tmb file is returned as loaded.
bool DicomImageData::GetIconGraphic(QImage& OutBmp, int Framnr, bool SaveBitmap)
{
    QImage picture;
    if (Kind() == SourceKind::Folder && !m_filename.isEmpty()) {
        // For /data/p1/img.dcm this gives /data/p1/img.tmb; completeBaseName keeps everything
        // before the last dot.
        const QString thumbnail = QFileInfo(m_filename).path() + '/' + QFileInfo(m_filename).completeBaseName() +
                                  QStringLiteral(".tmb");
        if (QFile::exists(thumbnail)) {
            try {
                images::LoadPictureFile(OutBmp, thumbnail, false);
                return true;
            } catch (const std::exception&) {
                // the thumbnail is unreadable: make one from the object
            }
        }
    }
    if (Kind() == SourceKind::Other) {
        images::DrawNoPreviewPlaceholder(OutBmp, false);
        return false;
    }
    // The cache is looked up for Framnr, but the last fallback always renders frame 0.
    bool ok = LoadCache(picture, Framnr, false);
    if (!ok && m_dataset) {
        try {
            picture = m_dataset->RenderIcon().convertToFormat(QImage::Format_RGB888);
            ok = true;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    if (!ok)
        ok = GetGraphic(picture, 0, SaveBitmap);
    if (!ok) {
        // On failure, the placeholder drawn by GetGraphic is returned unscaled.
        OutBmp = picture;
        return false;
    }
    images::ScaleToBox(picture, OutBmp, kIconWidth);
    return true;
}

// The date comes from the first pair whose date element in group 0x0008 is non-empty. Without
// klockslag_to only that date is returned. With it, the same pair's time is appended directly; if
// that time is empty, the first non-empty time of any pair is appended after a blank; if there is
// none, the date is returned alone.
QString DicomImageData::GetDate(bool klockslag_to)
{
    if (!m_dataset)
        return {};
    // (date, time) pairs in the order they are tried.
    static constexpr int kPairs[][2] = {{0x0022, 0x0032}, {0x0023, 0x0033}, {0x0021, 0x0031},
                                        {0x0020, 0x0030}, {0x0012, 0x0013}};
    QString date;
    QString time;
    for (const auto& pair : kPairs) {
        date = Value(0x0008, pair[0]).trimmed();
        if (!date.isEmpty()) {
            time = Value(0x0008, pair[1]).trimmed();
            break;
        }
    }
    if (!klockslag_to || date.isEmpty())
        return date;
    if (!time.isEmpty())
        return date + time;
    for (const auto& pair : kPairs) {
        const QString other = Value(0x0008, pair[1]).trimmed();
        if (!other.isEmpty())
            return date + ' ' + other;
    }
    return date;
}

// Folder objects and objects without a handler are located by file path, server objects by SOP
// Instance UID; other kinds have no location.
QString DicomImageData::GetLocation()
{
    switch (Kind()) {
    case SourceKind::None:
    case SourceKind::Folder:
        return m_filename;
    case SourceKind::Server:
        return Value(0x0008, 0x0018);
    case SourceKind::Other:
        break;
    }
    return {};
}

QString DicomImageData::GetDcmValue(int groupId, int itemId)
{
    return Value(groupId, itemId);
}

void DicomImageData::SetDcmValue(int groupId, int itemId, const QString& value, bool overwrite)
{
    if (m_dataset)
        m_dataset->SetValue(groupId, itemId, value, overwrite);
}

bool DicomImageData::TagExistsWithValue(int GroupID, int ItemID) const
{
    return m_dataset && m_dataset->TagHasValue(PackTag(GroupID, ItemID));
}

// Throws DicomError without a dataset; SaveToFile and both store paths call it before writing, so
// every written object carries a freshly made icon.
void DicomImageData::GenerateIcon()
{
    if (!m_dataset)
        throw DicomError("No DICOM object");
    m_dataset->MakeIcon(kIconWidth);
}

void DicomImageData::SaveToFile(const QString& filename, int writeXfer)
{
    // Throws first when there is no dataset, so the write below always has one.
    GenerateIcon();
    m_dataset->SaveToFile(filename, writeXfer);
    // Pixels are dropped only after the write, and only when the last render saved a cache file
    // that still exists.
    if (!TempBitmapFilename.isEmpty() && QFile::exists(TempBitmapFilename))
        ApplyPixelDrop();
}

// With pidMedBindestreck, a hyphen is inserted before the last four characters when the ID has
// none and is longer than four, e.g. "ABCDEFGH" becomes "ABCD-EFGH" and "ABCD" stays unchanged.
// Other types remove separators and trim blanks only when trimBlanks is set.
QString NormalisePatientId(const QString& id, images::TPatientIdType type, bool trimBlanks)
{
    if (type == images::pidMedBindestreck) {
        QString out = id;
        if (!out.contains('-') && out.size() > 4)
            out.insert(out.size() - 4, '-');
        return out;
    }
    const QString out = RemoveSeparators(id);
    return trimBlanks ? out.trimmed() : out;
}

bool DicomImageData::StoreToFolder(DicomFolderSource& folder)
{
    const QString root = folder.FolderRoot();
    const QString stored = Value(0x0010, 0x0020);
    // m_handler is non-null here because Store calls this only for a Folder handler.
    const QString id = NormalisePatientId(stored, m_handler->PatientIdType, true);
    if (id != stored)
        m_dataset->SetValue(0x0010, 0x0020, id, true);
    const QString sub = SafeFolderPart(id);
    QString name = QFileInfo(m_filename).fileName();
    // Without a current file name, the SOP Instance UID plus ".dcm" is used, provided
    // IsFileNameUid accepts it.
    if (name.isEmpty()) {
        const QString uid = Value(0x0008, 0x0018).trimmed();
        if (!IsFileNameUid(uid))
            throw DicomError("The object has no usable SOP Instance UID for a file name");
        name = uid + QStringLiteral(".dcm");
    }
    // The name must pass SafeFolderPart unchanged, so a name with a colon or an edge blank is
    // rejected rather than altered; the ID only has to stay non-empty after cleaning.
    if (sub.isEmpty() || SafeFolderPart(name) != name)
        throw DicomError("The Patient ID or the file name cannot name a file");
    const QString target = QDir(QDir(root).filePath(sub)).filePath(name);
    // A final check that the joined path did not leave the folder root.
    if (!IsUnder(target, root))
        throw DicomError("The file would lie outside the DICOM folder");
    m_filename = target;
    // Transfer syntax codes outside 0..30 fall back to 0 before writing.
    if (FPD_TransferSyntax < 0 || FPD_TransferSyntax > 30)
        FPD_TransferSyntax = 0;
    GenerateIcon();
    // mkpath also succeeds when the folder already exists, and creates any missing parents.
    if (!QDir().mkpath(QFileInfo(target).path()))
        throw DicomError((toolkit::Translate(QStringLiteral("Det gick inte att skapa DicomDir-katalogen: ")) + root +
                          '/' + sub + '/')
                             .toStdString());
    m_dataset->SaveToFile(m_filename, FPD_TransferSyntax);
    return true;
}

bool DicomImageData::Store(bool silenterrors, QString& errorres)
{
    const SourceKind kind = Kind();
    // Only Folder and Server handlers can store; others return false and leave errorres untouched.
    if (kind != SourceKind::Folder && kind != SourceKind::Server)
        return false;
    try {
        if (!m_dataset)
            throw DicomError("No DICOM object");
        // A dataset whose pixels were dropped would replace the stored
        // picture by none.
        if (m_dataset->PixelsDropped())
            throw DicomError("The object holds no pixel data");
        // JPEG 2000: the source says whether grey and colour objects are
        // written with the component transform.
        if (FPD_TransferSyntax == 26 || FPD_TransferSyntax == 27) {
            const bool grey = Value(0x0028, 0x0004).toUpper().contains(QLatin1String("MONOCHROME"));
            m_dataset->SetColorSpaceConversion(grey ? m_handler->ColorSpaceConversion
                                                    : m_handler->ColorSpaceConversionRGB);
        }
        // The Folder kind guarantees that this dynamic_cast succeeds, and likewise Server for the
        // one below.
        if (kind == SourceKind::Folder) {
            StoreToFolder(*dynamic_cast<DicomFolderSource*>(m_handler));
        } else {
            // Server objects keep blanks in the Patient ID (trimBlanks false), and the value is
            // overwritten even when it is unchanged.
            m_dataset->SetValue(0x0010, 0x0020,
                                NormalisePatientId(Value(0x0010, 0x0020), m_handler->PatientIdType, false), true);
            GenerateIcon();
            dynamic_cast<DicomServerSource*>(m_handler)->StoreDataSet(*m_dataset, FPD_TransferSyntax);
        }
        if (!TempBitmapFilename.isEmpty() && QFile::exists(TempBitmapFilename))
            ApplyPixelDrop();
        return true;
    } catch (const std::exception& e) {
        // Folder errors get a translated heading; server errors are prefixed with the method name.
        const QString text = kind == SourceKind::Folder
                                 ? toolkit::Translate(QStringLiteral("Det gick inte att spara bilden!")) + "\r\r" +
                                       ErrorText(e)
                                 : QStringLiteral("Error in Store: ") + ErrorText(e);
        // Silent callers receive the text in errorres; otherwise it is shown as an error dialog.
        // Both give false.
        if (silenterrors)
            errorres = text;
        else
            toolkit::ShowError(text);
        return false;
    }
}

bool DicomImageData::Delete()
{
    // Without a source nothing says where the object may be deleted.
    auto* folder = dynamic_cast<DicomFolderSource*>(m_handler);
    if (folder == nullptr || m_filename.isEmpty())
        return false;
    // Deletes only a file that lies under the folder root and appears in the folder's file list.
    const QString path = QDir::cleanPath(QFileInfo(m_filename).absoluteFilePath());
    if (!IsUnder(path, folder->FolderRoot()))
        return false;
    QStringList& files = folder->FileList();
    bool listed = false;
    // Walks backwards so removals do not shift the entries still to be visited; every duplicate
    // entry is removed.
    for (qsizetype i = files.size() - 1; i >= 0; --i)
        if (QDir::cleanPath(QFileInfo(files[i]).absoluteFilePath()) == path) {
            files.removeAt(i);
            listed = true;
        }
    // False when the path was not listed, in which case the file is not touched, or when removal
    // fails; the list has already been changed by then.
    return listed && QFile::remove(path);
}

} // namespace dicom
