/*
 * Finds a patient's DICOM files under the root folder dicomdirkatalog and serves them as images,
 * data sets and table rows. PatientFiles is the path every query takes. It resolves the patient's
 * folder through PatientFolder (and, for Subdirsstyle 2, NamesFolder's database lookup) and walks
 * that folder without entering linked folders. It re-reads a file's header facts only when its
 * size or modification time has changed, and keeps the files whose SOP class and modality pass
 * filter_ and whose Patient ID matches. Callers then load the matching files whole through Load.
 * Each call rebuilds FFileList, and FThumbFileList is cleared whenever the patient changes.
 */
#include "dicom/DicomDirHandler.h"

#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>


namespace dicom {

namespace {

// Files with these extensions are pictures or thumbnails, never DICOM.
bool IsPictureFile(const QString& path)
{
    // The suffix is upper-cased before the lookup, so "scan.jpg" is skipped, while a file with no
    // extension has an empty suffix and is kept.
    static const QStringList kPictures = {"BMP", "TIF", "TGA", "PNG", "JPG", "JPEG", "PCX", "TMB"};
    return kPictures.contains(QFileInfo(path).suffix().toUpper());
}

QString WithoutSeparators(QString id)
{
    // For example, "12-34 +5" becomes "12345".
    return id.remove('-').remove('+').remove(' ');
}

bool IsInside(const QString& path, const QString& root)
{
    // canonicalFilePath is empty for a missing root, so then nothing counts as inside. Comparing
    // with root + '/' stops "/data/dicom2" from counting as inside "/data/dicom". `path` must
    // already be canonical.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    return !canonicalRoot.isEmpty() && (path == canonicalRoot || path.startsWith(canonicalRoot + '/'));
}

// Ends the progress in its destructor, so the progress also ends when the lookup raises.
class FolderProgress {
public:
    FolderProgress()
    {
        toolkit::StartProgress(toolkit::Translate(QStringLiteral("Hämtar bild")),
                               toolkit::Translate(QStringLiteral("Hämtar DICOMDir-bilden, vänta...")));
    }
    ~FolderProgress() { toolkit::EndProgress(); }
};

} // namespace

QString CleanFolderPart(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c != '/' && c != '\\' && c != ':' && c.category() != QChar::Other_Control)
            out += c;
    // A single replace pass can leave dots behind: "a...b" becomes "a..b" after one pass and "a.b"
    // after the next, so the loop runs until no ".." is left.
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    out = out.trimmed();
    // No ".", no hidden folder.
    while (out.startsWith('.') || out.endsWith('.'))
        out = out.startsWith('.') ? out.mid(1) : out.chopped(1);
    // Stripping dots can uncover blanks, so the text is trimmed again: ". x ." becomes " x " and
    // then "x".
    return out.trimmed();
}

DicomDirHandler::DicomDirHandler(std::shared_ptr<const SopClassFilter> filter) : filter_(std::move(filter)) {}

QString DicomDirHandler::NamesFolder(const QString& id)
{
    // Only the last successful lookup is cached. A patient whose names are not found is looked up
    // again on every call.
    if (id == namesOf_)
        return namesFolder_;
    QStringList forms = {id};
    // An id of more than four characters without a dash is also tried with a dash before its last
    // four, e.g. "1234567890" also as "123456-7890".
    if (!id.contains('-') && id.size() > 4)
        forms << id.left(id.size() - 4) + '-' + id.right(4);
    QString folder;
    for (const QString& form : forms) {
        QSqlQuery query(AdoConnection);
        query.prepare(QStringLiteral("SELECT EFTERNAMN, F_RNAMN FROM KUNDER WHERE PERSONNR = :id OR FOREIGN_ID = :id"));
        query.bindValue(QStringLiteral(":id"), form);
        if (!query.exec()) {
            toolkit::ShowError(toolkit::Translate(QStringLiteral("Det gick inte att hämta information om patienten!")) +
                               "\r\r" + query.lastError().text());
            // After showing the error, the id itself is returned in place of a name folder.
            return id;
        }
        if (query.next()) {
            // Each name has its blanks removed, is cleaned and is cut to eight characters. A name
            // that cleans to nothing leaves an empty path part, which PatientFolder rejects.
            const QString surname = CleanFolderPart(query.value(0).toString().remove(' ')).left(8);
            const QString firstName = CleanFolderPart(query.value(1).toString().remove(' ')).left(8);
            folder = surname + '/' + firstName + '/' + CleanFolderPart(WithoutSeparators(id)).left(8);
            break;
        }
    }
    if (folder.isEmpty())
        return id;
    namesOf_ = id;
    namesFolder_ = folder;
    return folder;
}

QString DicomDirHandler::PatientFolder(const QString& patientId)
{
    const QString id = patientId.trimmed();
    QString sub;
    // Style 0 uses the root itself, 1 the cleaned id and 2 the surname/first-name/id folders.
    if (Subdirsstyle == 1)
        sub = CleanFolderPart(id);
    else if (Subdirsstyle == 2)
        sub = NamesFolder(id);
    // An empty part catches a name that cleaned to nothing, e.g. "/Anna/123" splits into "",
    // "Anna" and "123".
    if (Subdirsstyle != 0 && (sub.isEmpty() || sub.split('/').contains(QString())))
        throw DicomError(QStringLiteral("The Patient ID \"%1\" cannot name a folder").arg(id).toStdString());
    // cleanPath resolves any remaining ".." before the check below. The check compares text and
    // does not resolve links.
    const QString folder = QDir::cleanPath(QDir(dicomdirkatalog).filePath(sub));
    const QString root = QDir::cleanPath(dicomdirkatalog);
    if (folder != root && !folder.startsWith(root + '/'))
        throw DicomError(QStringLiteral("The folder of \"%1\" would lie outside the DICOM folder").arg(id).toStdString());
    return folder;
}

std::vector<DicomDirHandler::PatientFile> DicomDirHandler::PatientFiles(const QString& patientId)
{
    // A missing root raises, while a missing patient folder only yields no files.
    if (dicomdirkatalog.trimmed().isEmpty() || !QFileInfo(dicomdirkatalog).isDir())
        throw DicomError(QStringLiteral("The DICOM folder %1 cannot be reached").arg(dicomdirkatalog).toStdString());
    const QString id = patientId.trimmed();
    if (id.isEmpty())
        throw DicomError("An empty Patient ID names no patient");
    const QString folder = PatientFolder(id);
    // FThumbFileList is cleared only when the patient changes, and it is replaced whenever the
    // folder is walked.
    if (id != LastPatientID) {
        LastPatientID = id;
        FThumbFileList.clear();
    }
    FFileList.clear();
    std::vector<PatientFile> files;
    const QFileInfo folderInfo(folder);
    // A patient folder that is missing or is itself a link gives an empty list, so GetImageCount
    // returns 0.
    if (!folderInfo.isDir() || folderInfo.isSymLink())
        return files;
    // Without FollowSymlinks no linked folder is entered; linked files are
    // left out by the filter.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext())
        found << it.next();
    // Sorting makes the order of results, and the first match in FileOf, independent of the order
    // of the directory listing.
    found.sort();
    FThumbFileList = found;
    // Lets a file whose Patient ID was stored without separators match an id given with them.
    const QString askedPlain = WithoutSeparators(id);
    for (const QString& path : found) {
        if (IsPictureFile(path))
            continue;
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        // Drops files whose resolved path lies outside the root.
        if (!IsInside(canonical, dicomdirkatalog))
            continue;
        // The entry is created on first sight and parsed again only when the size or modification
        // time differs from the cached one, so unchanged files are not opened.
        DicomFileFacts& facts = facts_[canonical];
        if (facts.size != info.size() || facts.modified != info.lastModified())
            facts = ReadDicomFileFacts(canonical);
        if (!facts.dicom || !filter_->Passes(facts.sopClassUid, facts.modality))
            continue;
        if (facts.patientId != id && facts.patientId != askedPlain)
            continue;
        FFileList << canonical;
        files.push_back({canonical, facts});
    }
    return files;
}

// Lists every matching file just to count them, and errors from PatientFiles propagate to the
// caller.
int DicomDirHandler::GetImageCount(const QString& patientId)
{
    return int(PatientFiles(patientId).size());
}

std::shared_ptr<IDicomDataSet> DicomDirHandler::Load(const QString& path) const
{
    auto dataset = std::make_shared<IDicomDataSet>();
    dataset->LoadFile(path);
    return dataset;
}

images::ImageDataList DicomDirHandler::GetImages(void*, const QString& patientId, const QString& ImageType, bool,
                                                 int)
{
    images::ImageDataList list;
    try {
        QString keyword;
        QString value;
        QString modality;
        // ImageType is either "Keyword - value" or a modality: "PatientName - Doe" gives keyword
        // "PatientName" and value "Doe", while "CT" filters by modality. A leading " - " (dash 0)
        // counts as a modality.
        const qsizetype dash = ImageType.indexOf(QLatin1String(" - "));
        if (dash > 0) {
            keyword = ImageType.left(dash).trimmed();
            value = ImageType.mid(dash + 3);
        } else {
            modality = ImageType.trimmed();
        }
        // An empty object, used only for the dictionary lookup of the keyword.
        IDicomDataSet names;
        int group = 0;
        int element = 0;
        if (!keyword.isEmpty() && !names.TagByKeyword(keyword, group, element))
            throw DicomError(QStringLiteral("\"%1\" names no attribute").arg(keyword).toStdString());
        for (const PatientFile& file : PatientFiles(patientId)) {
            if (!modality.isEmpty() && file.facts.modality != modality)
                continue;
            auto dataset = Load(file.path);
            // The keyword filter needs each file loaded whole, while the modality filter above
            // uses only the cached facts.
            if (!keyword.isEmpty() && dataset->GetValue(group, element).trimmed() != value.trimmed())
                continue;
            list.push_back(std::make_unique<DicomImageData>(this, dataset, file.path));
        }
    } catch (const std::exception& e) {
        toolkit::ShowError(toolkit::Translate(QStringLiteral("Error in DicomDir.GetImages!")) + "\r\r" +
                           QString::fromUtf8(e.what()));
    }
    return list;
}

// Returns the first file, in sorted path order, with the UID, or null when none has it.
std::shared_ptr<IDicomDataSet> DicomDirHandler::FileOf(const QString& patientId, const QString& SopInstanceUid)
{
    const QString uid = SopInstanceUid.trimmed();
    const std::vector<PatientFile> files = PatientFiles(patientId);
    for (const PatientFile& file : files)
        if (file.facts.sopInstanceUid == uid)
            return Load(file.path);
    return nullptr;
}

std::shared_ptr<IDicomDataSet> DicomDirHandler::GetDicomImage(const QString& patientId, const QString& SopInstanceUid)
{
    // Returns null unless IncludeInMove is set, and shows progress while the folder is searched.
    if (!IncludeInMove)
        return nullptr;
    FolderProgress progress;
    return FileOf(patientId, SopInstanceUid);
}

std::shared_ptr<IDicomDataSet> DicomDirHandler::GetCompleteDicomDataSet(const QString& patientId,
                                                                        const QString& SopInstanceUid)
{
    return FileOf(patientId, SopInstanceUid);
}

std::unique_ptr<images::BasicImageData> DicomDirHandler::GetDicomObjectWithMOVE(const QString& patientId,
                                                                                const QString& SopInstanceUid,
                                                                                const QString&, const QString&,
                                                                                bool)
{
    ImageHandler* handler = nullptr;
    QString path;
    // Goes through GetDicomThumbImage to get the file's path along with its data set; the returned
    // handler is not used.
    auto dataset = GetDicomThumbImage(patientId, SopInstanceUid, {}, {}, handler, path);
    if (!dataset)
        return nullptr;
    return std::make_unique<DicomImageData>(this, dataset, path);
}

std::unique_ptr<images::BasicImageData> DicomDirHandler::GetImage(const QString& patientId, const QString& ImageID,
                                                                  const QString& StudyUID, const QString& SeriesUID,
                                                                  bool clearpixeldata)
{
    return GetDicomObjectWithMOVE(patientId, ImageID, StudyUID, SeriesUID, clearpixeldata);
}

std::shared_ptr<IDicomDataSet> DicomDirHandler::GetDicomThumbImage(const QString& patientId,
                                                                   const QString& SopInstanceUid, const QString&,
                                                                   const QString&, images::ImageHandler*& rethandler,
                                                                   QString& fname)
{
    const QString uid = SopInstanceUid.trimmed();
    for (const PatientFile& file : PatientFiles(patientId))
        if (file.facts.sopInstanceUid == uid) {
            // The out-parameters are set only on a match.
            rethandler = this;
            fname = file.path;
            return Load(file.path);
        }
    return nullptr;
}

void DicomDirHandler::GetDataSet(const QString& patientId, const QStringList& SearchItems,
                                 images::TKxVirtualTable& dt)
{
    std::vector<SearchItem> items = ParseSearchItems(SearchItems);
    // Without parsable search items, the items are taken from the table dt itself.
    if (items.empty())
        items = SearchItemsFromTable(dt);
    DataSetList objects;
    for (const PatientFile& file : PatientFiles(patientId))
        objects.push_back(Load(file.path));
    FillDataSetTable(dt, objects, items, dicomdirkatalog, uniktnr);
}

QStringList DicomDirHandler::GetImageTypes(const QString& patientId, const QStringList&, const QStringList&)
{
    QStringList types;
    // Distinct modalities in the order they first appear; files without a modality add an empty
    // entry.
    for (const PatientFile& file : PatientFiles(patientId))
        if (!types.contains(file.facts.modality))
            types << file.facts.modality;
    return types;
}

images::ImageDataList DicomDirHandler::GetAllDataSets(const QStringList& SearchList, const QStringList&, bool, bool)
{
    QString patientId;
    // Takes the value of Patient ID (0010,0020), and the last such item wins. Without one, the id
    // is empty, and GetImages shows the error PatientFiles raises and returns an empty list.
    for (const SearchItem& item : ParseSearchItems(SearchList))
        if (item.group == 0x0010 && item.element == 0x0020)
            patientId = item.value;
    return GetImages(nullptr, patientId, {}, false, 0);
}

} // namespace dicom
