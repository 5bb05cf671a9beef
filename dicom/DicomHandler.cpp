/*
 * Implements DicomHandler, which queries a DICOM server by C-FIND, fetches objects by C-MOVE or
 * C-GET and stores them by C-STORE. Each public request starts from NewIdentifier, which sets the
 * level, asks for UTF-8 answers and binds the patient ID. The request then adds return keys and
 * search items. Query drops answers of other patients, and Passing applies the SOP class filter.
 * The `querylevel` setting chooses the path: 2 walks study → series → image, 1 sends only the SOP
 * Instance UID on retrieval, and other values query the image level directly.
 * `getAllObjectsAtOnce` chooses between one request per UID and one request with a
 * backslash-joined UID list. GetServerVersion caches the server version in `Fversion`, which gates
 * the extra icon keys.
 */
#include "dicom/DicomHandler.h"

#include "dicom/Identifiers.h"
#include "dicom/MoveReceiver.h"
#include "dicom/TransferSyntax.h"
#include "images/KxVirtualTable.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"

#include <QRegularExpression>

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include <map>

namespace dicom {

namespace {

// Tags are packed group-high, element-low; FillDataSetTable unpacks them with `tag >> 16` and `tag
// & 0xFFFF`.
constexpr quint32 kQueryLevel = PackTag(0x0008, 0x0052);
constexpr quint32 kSopInstanceUid = PackTag(0x0008, 0x0018);
constexpr quint32 kSopClassUid = PackTag(0x0008, 0x0016);
constexpr quint32 kModality = PackTag(0x0008, 0x0060);
constexpr quint32 kStudyDate = PackTag(0x0008, 0x0020);
constexpr quint32 kSeriesDate = PackTag(0x0008, 0x0021);
constexpr quint32 kAcquisitionDate = PackTag(0x0008, 0x0022);
constexpr quint32 kSeriesTime = PackTag(0x0008, 0x0031);
constexpr quint32 kSeriesDescription = PackTag(0x0008, 0x103E);
constexpr quint32 kPatientName = PackTag(0x0010, 0x0010);
constexpr quint32 kPatientId = PackTag(0x0010, 0x0020);
constexpr quint32 kSoftwareVersions = PackTag(0x0018, 0x1020);
constexpr quint32 kStudyUid = PackTag(0x0020, 0x000D);
constexpr quint32 kSeriesUid = PackTag(0x0020, 0x000E);
constexpr quint32 kSeriesNumber = PackTag(0x0020, 0x0011);
constexpr quint32 kPatientInstances = PackTag(0x0020, 0x1204);
constexpr quint32 kImageComments = PackTag(0x0020, 0x4000);

// One receiver per local port, shared by the servers that use it.
std::shared_ptr<MoveReceiver> ReceiverFor(const QString& aeTitle, int port)
{
    // Entries are weak, so a receiver lives only while some handler holds it. After the last
    // handler drops it, lock() gives null and the next call builds a fresh one. The AE title of
    // whichever caller creates the receiver is the one it keeps, and later callers on that port
    // get it regardless of their own title.
    static std::map<int, std::weak_ptr<MoveReceiver>> receivers;
    // operator[] inserts an empty entry for a new port, and expired entries are never removed from
    // the map.
    auto& slot = receivers[port];
    auto receiver = slot.lock();
    if (!receiver) {
        receiver = std::make_shared<MoveReceiver>(aeTitle, port);
        slot = receiver;
    }
    return receiver;
}

// With the default empty value the tag is a return key: the server is asked to fill it in without
// matching on it.
void Key(IDicomDataSet& identifier, quint32 tag, const QString& value = {})
{
    identifier.SetValueByTag(tag, value, true);
}

void AddItems(IDicomDataSet& identifier, const std::vector<SearchItem>& items)
{
    // Item values go in untrimmed, as ParseSearchItems or SearchItemsFromTable produced them.
    for (const SearchItem& item : items)
        identifier.SetValue(item.group, item.element, item.value, true);
}

// Copies what an image answer lacks from its series or study answer.
void Inherit(IDicomDataSet& image, const IDicomDataSet& from, std::initializer_list<quint32> tags)
{
    // Only fills gaps: a value the image answer already has is never overwritten, and an empty
    // source value is never copied.
    for (const quint32 tag : tags)
        if (!image.TagHasValue(tag) && from.TagHasValue(tag))
            image.SetValueByTag(tag, from.GetValueByTag(tag), true);
}

// Backslash is the DICOM value separator, so {"1.2", "1.3"} becomes "1.2\1.3", a list match on
// several UIDs in one key.
QString UidList(const QStringList& uids)
{
    return uids.join('\\');
}

// A UID we send as a key: a plain UID. A peer's UID holding anything else
// ("../..", wildcards) is never echoed back.
void CheckUid(const QString& uid, const char* what)
{
    // The UID is trimmed before the check. A failure throws and aborts the whole request, not just
    // the one answer.
    if (!IsFileNameUid(uid.trimmed()))
        throw DicomError(QStringLiteral("The %1 \"%2\" is no valid UID").arg(QLatin1String(what), uid).toStdString());
}

// Converts the dataset in place. A failed representation change or a syntax that cannot be written
// both throw, so callers never get a half-converted object back silently.
void ConvertTo(IDicomDataSet& dataset, int transferSyntaxCode)
{
    const E_TransferSyntax xfer = ToDcmtkTransferSyntax(transferSyntaxCode);
    if (dataset.Dataset().chooseRepresentation(xfer, nullptr).bad() || !dataset.Dataset().canWriteXfer(xfer))
        throw DicomError(
            QStringLiteral("The object cannot be converted to transfer syntax %1").arg(transferSyntaxCode).toStdString());
}

// Ends the progress display in its destructor, so an exception leaving GetDataSet or GetImages
// still closes it.
class ListProgress {
public:
    ListProgress(const QString& caption, const QString& text)
    {
        toolkit::StartProgress(toolkit::Translate(caption), toolkit::Translate(text));
    }
    ~ListProgress() { toolkit::EndProgress(); }
};

} // namespace

// Splits on ¤ (U+00A4) and reads decimal numbers. For example, "16¤32¤123¤" gives parts "16",
// "32", "123" and "" and becomes group 16 (0x0010), element 32 (0x0020), value "123". Text with
// fewer than three parts, or with a non-numeric group or element, is skipped without error.
std::vector<SearchItem> ParseSearchItems(const QStringList& items)
{
    std::vector<SearchItem> out;
    for (const QString& text : items) {
        const QStringList parts = text.split(QChar(0x00A4));
        bool groupOk = false;
        bool elementOk = false;
        if (parts.size() < 3)
            continue;
        SearchItem item{parts[0].trimmed().toInt(&groupOk), parts[1].trimmed().toInt(&elementOk), parts[2]};
        if (groupOk && elementOk)
            out.push_back(item);
    }
    return out;
}

// Only the first "name = 'text'" after WHERE counts for each column. With SQL "SELECT * FROM t
// WHERE Modality = 'CT'" and a Modality column, the item becomes (0x0008, 0x0060, "CT"). A column
// without such a condition still gives an item with an empty value, that is, a return key. Columns
// whose name is no known keyword are skipped.
std::vector<SearchItem> SearchItemsFromTable(const images::TKxVirtualTable& dt)
{
    std::vector<SearchItem> items;
    IDicomDataSet names;
    const QString sql = dt.SQL().join(' ');
    const qsizetype where = sql.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    for (const images::TFieldDef& def : dt.FieldDefs()) {
        int group = 0;
        int element = 0;
        if (def.name.compare(QLatin1String("DICOMSERVER"), Qt::CaseInsensitive) == 0 ||
            !names.TagByKeyword(def.name, group, element))
            continue;
        const QRegularExpression condition(
            QStringLiteral("\\b%1\\s*=\\s*'([^']*)'").arg(QRegularExpression::escape(def.name)),
            QRegularExpression::CaseInsensitiveOption);
        // A default-constructed match has no match, so without a WHERE clause every item value is
        // empty.
        const auto match = where < 0 ? QRegularExpressionMatch() : condition.match(sql, where);
        items.push_back({group, element, match.hasMatch() ? match.captured(1) : QString()});
    }
    return items;
}

// Fields are added in a fixed order before Open: the three UID columns, the object column, the
// handler column, then one column per item. Rows are appended only after that.
void FillDataSetTable(images::TKxVirtualTable& dt, const DataSetList& objects, const std::vector<SearchItem>& items,
                      const QString& source, int handlerNumber)
{
    IDicomDataSet names;
    const QString object = QStringLiteral("KX_DICOMOBJECT");
    const QString handler = QStringLiteral("KX_DICOMHANDLER");
    const quint32 uids[] = {kSopInstanceUid, kStudyUid, kSeriesUid};
    QStringList uidColumns;
    for (const quint32 tag : uids) {
        uidColumns << names.GetName(int(tag >> 16), int(tag & 0xFFFF));
        dt.AddField(uidColumns.back(), images::TFieldType::Text, 255);
    }
    dt.AddField(object, images::TFieldType::DicomObject, 100000000);
    dt.AddField(handler, images::TFieldType::Integer, 0);
    for (const SearchItem& item : items)
        dt.AddField(names.GetName(item.group, item.element), images::TFieldType::Text, 255);
    dt.Open();
    for (const auto& o : objects) {
        // Matching is a case-insensitive substring test. Item "ct" accepts an answer whose value
        // is "CT", and a blank item value accepts every object.
        const bool matches = std::all_of(items.begin(), items.end(), [&](const SearchItem& item) {
            return item.value.trimmed().isEmpty() ||
                   o->GetValue(item.group, item.element).toUpper().contains(item.value.toUpper());
        });
        if (!matches)
            continue;
        const int row = dt.Append();
        dt.SetValue(row, QStringLiteral("DICOMSERVER"), source);
        dt.SetObject(row, object, o);
        dt.SetInteger(row, handler, handlerNumber);
        // The loop index relies on uidColumns being built in the same order as `uids`.
        for (int i = 0; i < 3; ++i)
            dt.SetValue(row, uidColumns[i], o->GetValueByTag(uids[i]));
        for (const SearchItem& item : items)
            dt.SetValue(row, names.GetName(item.group, item.element), o->GetValue(item.group, item.element));
    }
}

// `filter_` is dereferenced without a check by Passing, WalkImages, GetImages and Retrieve, so it
// must not be null.
DicomHandler::DicomHandler(std::shared_ptr<const SopClassFilter> filter) : filter_(std::move(filter)) {}

DicomHandler::~DicomHandler() = default;

// The peer is rebuilt from the public fields on every request, so a changed host, port or timeout
// applies to the next call.
DicomPeer DicomHandler::Peer() const
{
    DicomPeer p;
    p.callingAe = localAe;
    p.calledAe = remoteAe;
    p.host = peer;
    p.port = port;
    p.connectTimeout = ConnectTimeout;
    p.associationTimeout = AssociationTimeout;
    p.messageTimeout = MessageTimeout;
    return p;
}

// Every query and retrieve starts here, so each request carries the trimmed patient ID as a
// matching key.
std::shared_ptr<IDicomDataSet> DicomHandler::NewIdentifier(const char* level, const QString& patientId) const
{
    auto identifier = std::make_shared<IDicomDataSet>();
    Key(*identifier, kQueryLevel, QLatin1String(level));
    // Answers in UTF-8 where the archive can give them.
    identifier->SetValue(0x0008, 0x0005, QStringLiteral("ISO_IR 192"), true);
    Key(*identifier, kPatientId, patientId.trimmed());
    return identifier;
}

DataSetList DicomHandler::Query(const IDicomDataSet& identifier, const QString& patientId) const
{
    // Errors from Find propagate to the caller. The patient check runs only on answers that
    // arrived.
    DataSetList answers = Find(Peer(), identifier);
    std::erase_if(answers, [&](const auto& a) { return !IsAskedPatient(*a, patientId); });
    return answers;
}

// Keeps answer order and shares the same objects; only answers the SOP class filter rejects are
// dropped.
DataSetList DicomHandler::Passing(const DataSetList& results) const
{
    DataSetList out;
    for (const auto& r : results)
        if (filter_->Passes(*r))
            out.push_back(r);
    return out;
}

void DicomHandler::RequestIcon(IDicomDataSet& identifier) const
{
    // The empty sequence asks the server to return an icon with each answer. GetImages later reads
    // this same tag to tell whether an icon came back.
    identifier.Dataset().insertEmptyElement(DcmTag(0x0088, 0x0200));
    if (Fversion > 3000)
        for (const quint32 tag : {PackTag(0x0028, 0x1055), PackTag(0x0028, 0x0101), PackTag(0x0028, 0x1051),
                                  PackTag(0x0028, 0x1050)})
            Key(identifier, tag);
}

DataSetList DicomHandler::WalkImages(const QString& patientId, const std::vector<SearchItem>& items,
                                     const QStringList& studyUids, bool withIcon, bool studyDate) const
{
    DataSetList studies;
    // Without given UIDs the studies are queried. Given UIDs become bare datasets holding only the
    // UID, so images walked that way inherit no study date.
    if (studyUids.isEmpty()) {
        auto study = NewIdentifier("STUDY", patientId);
        Key(*study, kStudyUid);
        if (studyDate)
            Key(*study, kStudyDate);
        AddItems(*study, items);
        studies = Query(*study, patientId);
    } else {
        for (const QString& uid : studyUids) {
            auto known = std::make_shared<IDicomDataSet>();
            Key(*known, kStudyUid, uid);
            studies.push_back(known);
        }
    }
    // The studies' UIDs per series query: one each, or all in one list.
    std::vector<QStringList> studyGroups;
    for (const auto& s : studies) {
        const QString uid = s->GetValueByTag(kStudyUid).trimmed();
        // One bad study UID from the peer throws and ends the whole walk.
        CheckUid(uid, "Study Instance UID");
        // With studies A, B and C, a zero setting gives three series queries [A] [B] [C], and any
        // other value gives one query keyed "A\B\C".
        if (getAllObjectsAtOnce == 0 || studyGroups.empty())
            studyGroups.push_back({uid});
        else
            studyGroups.back() << uid;
    }
    DataSetList series;
    for (const QStringList& group : studyGroups) {
        auto query = NewIdentifier("SERIES", patientId);
        Key(*query, kStudyUid, UidList(group));
        for (const quint32 tag : {kSeriesUid, kSeriesDate, kSeriesTime, kModality, kSeriesNumber})
            Key(*query, tag);
        AddItems(*query, items);
        // Series whose modality the filter rejects are dropped here, so their images are never
        // queried.
        for (const auto& s : Query(*query, patientId))
            if (filter_->ModalityPasses(s->GetValueByTag(kModality)))
                series.push_back(s);
    }
    std::vector<DataSetList> seriesGroups;
    for (const auto& s : series) {
        CheckUid(s->GetValueByTag(kSeriesUid), "Series Instance UID");
        if (getAllObjectsAtOnce == 0 || seriesGroups.empty())
            seriesGroups.push_back({s});
        else
            seriesGroups.back().push_back(s);
    }
    DataSetList images;
    for (const DataSetList& group : seriesGroups) {
        QStringList studyList;
        QStringList seriesList;
        // Series S1 and S2 of study A plus S3 of study B give the keys "A\B" and "S1\S2\S3". Study
        // UIDs are deduplicated, series UIDs are not.
        for (const auto& s : group) {
            if (!studyList.contains(s->GetValueByTag(kStudyUid).trimmed()))
                studyList << s->GetValueByTag(kStudyUid).trimmed();
            seriesList << s->GetValueByTag(kSeriesUid).trimmed();
        }
        auto query = NewIdentifier("IMAGE", patientId);
        Key(*query, kStudyUid, UidList(studyList));
        Key(*query, kSeriesUid, UidList(seriesList));
        for (const quint32 tag : {kSeriesDescription, kSopInstanceUid, kSeriesNumber, kSopClassUid, kModality})
            Key(*query, tag);
        if (withIcon)
            RequestIcon(*query);
        AddItems(*query, items);
        // Inheritance runs before the filter, so the filter sees the series' modality and SOP
        // class even when the image answer lacked them.
        for (const auto& image : Query(*query, patientId)) {
            const QString seriesUid = image->GetValueByTag(kSeriesUid).trimmed();
            for (const auto& s : group)
                if (s->GetValueByTag(kSeriesUid).trimmed() == seriesUid)
                    Inherit(*image, *s, {kModality, kSopClassUid, kSeriesDate, kSeriesTime});
            const QString studyUid = image->GetValueByTag(kStudyUid).trimmed();
            for (const auto& s : studies)
                if (s->GetValueByTag(kStudyUid).trimmed() == studyUid)
                    Inherit(*image, *s, {kStudyDate});
            if (filter_->Passes(*image))
                images.push_back(image);
        }
    }
    return images;
}

void DicomHandler::GetServerVersion(const QString& patientId)
{
    // Runs once per handler, and only when TervalenPACS is set: setting -1 first means a failed or
    // empty attempt is not repeated.
    if (!TervalenPACS || Fversion != 0)
        return;
    Fversion = -1;
    try {
        auto query = NewIdentifier("IMAGE", patientId);
        Key(*query, kSoftwareVersions);
        const DataSetList answers = Query(*query, patientId);
        if (answers.empty())
            return;
        static const QString marker = QStringLiteral("ZAZADI version:");
        const QString text = answers.front()->GetValueByTag(kSoftwareVersions);
        const qsizetype at = text.indexOf(marker);
        if (at < 0)
            return;
        bool ok = false;
        // Takes everything after the marker, trims it, drops the dots and parses the rest. "
        // 3.1.2" becomes 312, and trailing text after the number makes the parse fail, leaving -1.
        const int version = text.mid(at + marker.size()).trimmed().remove('.').toInt(&ok);
        if (ok)
            Fversion = version;
    } catch (const std::exception&) {
        // not determined: stays -1
    }
}

// Tries the patient-level instance count first, then counts image answers. When none pass, it
// either retries without the Modality key (querylevel 0) or walks the hierarchy (querylevel 2).
int DicomHandler::GetImageCount(const QString& patientId)
{
    CheckQueryPatientId(patientId);
    // Only patient-level keys: lower levels' keys are not allowed there.
    auto patient = NewIdentifier("PATIENT", patientId);
    Key(*patient, kPatientInstances);
    Key(*patient, kPatientName);
    GetServerVersion(patientId);
    // -1 marks that no answer gave a number, so a real count of 0 from the server is returned at
    // once.
    int count = -1;
    for (const auto& answer : Query(*patient, patientId)) {
        bool ok = false;
        // With several answers, the last one whose count parses wins.
        const int instances = answer->GetValueByTag(kPatientInstances).trimmed().toInt(&ok);
        if (ok)
            count = instances;
    }
    if (count >= 0)
        return count;

    auto image = NewIdentifier("IMAGE", patientId);
    for (const quint32 tag : {kSopInstanceUid, kSopClassUid, kModality, kStudyUid, kSeriesUid})
        Key(*image, tag);
    // This count includes only answers that pass the SOP class filter.
    count = int(Passing(Query(*image, patientId)).size());
    if (count >= 1)
        return count;
    if (querylevel == 0) {
        // Some archives refuse the Modality key at image level.
        image->Dataset().findAndDeleteElement(DcmTagKey(0x0008, 0x0060));
        // The retried count is taken unfiltered.
        return int(Query(*image, patientId).size());
    }
    if (querylevel == 2)
        return int(WalkImages(patientId, {}, {}, false, true).size());
    return count;
}

void DicomHandler::GetDataSet(const QString& patientId, const QStringList& SearchItems,
                              images::TKxVirtualTable& dt)
{
    CheckQueryPatientId(patientId);
    ListProgress progress(QStringLiteral("Hämtar bilder"), QStringLiteral("Hämtar DICOM-bilderna, vänta..."));
    std::vector<SearchItem> items = ParseSearchItems(SearchItems);
    // When the caller passes no items, the table's own columns and SQL supply them.
    if (items.empty())
        items = SearchItemsFromTable(dt);
    DataSetList objects;
    // The walk asks for the study date only when some item names it.
    if (querylevel == 2) {
        bool studyDate = false;
        for (const SearchItem& item : items)
            studyDate = studyDate || PackTag(item.group, item.element) == kStudyDate;
        objects = WalkImages(patientId, items, {}, false, studyDate);
    } else {
        auto query = NewIdentifier("IMAGE", patientId);
        for (const quint32 tag : {kSopInstanceUid, kSopClassUid, kStudyUid, kSeriesUid, kStudyDate, kSeriesDate,
                                  kAcquisitionDate})
            Key(*query, tag);
        AddItems(*query, items);
        objects = Passing(Query(*query, patientId));
    }

    // Each row gets the peer's description as its source text and `uniktnr` as its handler number.
    FillDataSetTable(dt, objects, items, Peer().Describe(), uniktnr);
}

images::ImageDataList DicomHandler::GetImages(void*, const QString& patientId, const QString& ImageType,
                                              bool, int ImageCount)
{
    CheckQueryPatientId(patientId);
    images::ImageDataList list;
    // In whole-image mode with fetching off, or when the caller expects no images, it returns an
    // empty list before opening the progress display.
    if (ThumbType == images::ttHelaBilden && (!IncludeInMove || ImageCount == 0))
        return list;
    ListProgress progress(QStringLiteral("Hämtar bilder"), QStringLiteral("Hämtar DICOM-bilderna, vänta..."));

    std::vector<SearchItem> items;
    QString modality;
    // "Keyword - value" becomes a search item: "SOPInstanceUID - 1.2.3" gives (0x0008, 0x0018,
    // "1.2.3"), and an empty value falls back to `searchtomstring`. Any other non-blank text is
    // taken as a modality. `dash > 0` means a leading " - " does not count as the keyword form.
    const qsizetype dash = ImageType.indexOf(QLatin1String(" - "));
    IDicomDataSet names;
    if (dash > 0) {
        int group = 0;
        int element = 0;
        // An unknown keyword throws instead of being ignored.
        if (!names.TagByKeyword(ImageType.left(dash).trimmed(), group, element))
            throw DicomError(QStringLiteral("\"%1\" names no attribute").arg(ImageType.left(dash)).toStdString());
        QString value = ImageType.mid(dash + 3);
        items.push_back({group, element, value.isEmpty() ? searchtomstring : value});
    } else if (!ImageType.trimmed().isEmpty()) {
        modality = ImageType.trimmed();
    }

    // Icons are asked for only in thumbnail-only mode and only when TervalenPACS is set.
    const bool icons = ThumbType == images::ttEndastThumbnail && TervalenPACS;
    DataSetList answers;
    if (querylevel == 2) {
        answers = WalkImages(patientId, items, {}, icons, true);
    } else {
        auto query = NewIdentifier("IMAGE", patientId);
        for (const quint32 tag : {kSopInstanceUid, kSopClassUid, kModality, kStudyUid, kSeriesUid, kStudyDate,
                                  kSeriesDate, kAcquisitionDate})
            Key(*query, tag);
        if (DetailedSearch)
            for (const int element : {0x002A, 0x0023, 0x0030, 0x0031, 0x0032, 0x0033})
                Key(*query, PackTag(0x0008, element));
        // Image Comments are asked for only in an unrestricted listing.
        if (ImageType.trimmed().isEmpty())
            Key(*query, kImageComments);
        if (!modality.isEmpty())
            Key(*query, kModality, modality);
        if (icons)
            RequestIcon(*query);
        AddItems(*query, items);
        answers = Passing(Query(*query, patientId));
    }
    // The modality is checked again here because the walk never sends it as a key and a server may
    // not match on it.
    if (!modality.isEmpty())
        std::erase_if(answers, [&](const auto& a) { return a->GetValueByTag(kModality).trimmed() != modality; });

    bool fetch = ThumbType == images::ttHelaBilden;
    // Compares the caller's ImageCount, not the number of answers. With maxmoveitems 100 and
    // ImageCount 250 the user is asked; "no" leaves fetch false, and answers are then only listed
    // unless the icon rule below still fetches them.
    if (fetch && maxmoveitems > 0 && ImageCount > maxmoveitems) {
        const QString question =
            toolkit::Translate(QStringLiteral("Det finns totalt")) + ' ' + QString::number(ImageCount) + ' ' +
            toolkit::Translate(QStringLiteral("bilder att hämta.")) + '\r' +
            toolkit::Translate(QStringLiteral("DICOM-servern är dock inställd på att hämta max")) + ' ' +
            QString::number(maxmoveitems) + ' ' + toolkit::Translate(QStringLiteral("bilder")) + '!' + "\r\r" +
            toolkit::Translate(QStringLiteral("Hämta alla bilder ändå?"));
        fetch = toolkit::AskYesNo(question) == toolkit::mrYes;
    }
    RetrieveRequest wanted{{}, patientId};
    for (const auto& a : answers) {
        const bool hasIcon = a->TagHasValue(PackTag(0x0088, 0x0200));
        // An answer is only listed in info-only mode, or in thumbnail-only mode when it has an
        // icon. Otherwise it is fetched when fetch is true, or when it has no icon while
        // Ifnothumbgetimage and IncludeInMove are both set.
        const bool listOnly = ThumbType == images::ttEndastInfo ||
                              (ThumbType == images::ttEndastThumbnail && hasIcon) ||
                              !(fetch || (!hasIcon && Ifnothumbgetimage && IncludeInMove));
        if (listOnly) {
            // List-only entries wrap the query answer itself and are marked as thumbnails.
            auto image = std::make_unique<DicomImageData>(this, a, QString());
            image->FImageIsThumbnail = true;
            list.push_back(std::move(image));
            continue;
        }
        const QString uid = a->GetValueByTag(kSopInstanceUid).trimmed();
        CheckUid(uid, "SOP Instance UID");
        // The set collapses duplicate UIDs, and its iteration order, not the answer order, decides
        // the batches.
        wanted.sopInstanceUids.insert(uid);
    }
    if (wanted.sopInstanceUids.isEmpty())
        return list;
    // One object per request, or all in one request as a UID list.
    std::vector<QStringList> batches;
    for (const QString& uid : wanted.sopInstanceUids)
        if (getAllObjectsAtOnce == 0 || batches.empty())
            batches.push_back({uid});
        else
            batches.back() << uid;
    for (const QStringList& batch : batches) {
        auto identifier = NewIdentifier("IMAGE", patientId);
        Key(*identifier, kSopInstanceUid, UidList(batch));
        // At querylevel 1 only the SOP Instance UID is sent. Otherwise empty study and series
        // return keys go along with it.
        if (querylevel != 1) {
            Key(*identifier, kStudyUid);
            Key(*identifier, kSeriesUid);
        }
        RetrieveRequest request{QSet<QString>(batch.begin(), batch.end()), patientId};
        // Retrieved objects are filtered again, since a server can deliver objects the query
        // answers did not show.
        for (const auto& object : Retrieve(*identifier, request)) {
            if (!filter_->Passes(*object))
                continue;
            list.push_back(std::make_unique<DicomImageData>(this, object, QString()));
        }
    }
    return list;
}

// C-GET runs on the peer with the filter's SOP classes. C-MOVE goes to a receiver made on first
// use, which is then kept for this handler and shared with other handlers on the same local port.
// Changing `localAe` or `localport` later does not replace it.
DataSetList DicomHandler::Retrieve(const IDicomDataSet& identifier, const RetrieveRequest& request)
{
    const DicomPeer p = Peer();
    if (UseCGet)
        return Get(p, identifier, request, filter_->SopClasses());
    if (!receiver_)
        receiver_ = ReceiverFor(localAe, localport);
    return Move(p, identifier, request, *receiver_);
}

std::shared_ptr<IDicomDataSet> DicomHandler::FetchOne(const QString& patientId, const QString& SopInstanceUid,
                                                      const QString& StudyUID, const QString& SeriesUID,
                                                      bool filtered)
{
    CheckQueryPatientId(patientId);
    CheckUid(SopInstanceUid, "SOP Instance UID");
    auto identifier = NewIdentifier("IMAGE", patientId);
    Key(*identifier, kSopInstanceUid, SopInstanceUid.trimmed());
    Key(*identifier, kSopClassUid);
    GetServerVersion(patientId);
    if (querylevel != 1) {
        // Known higher-level UIDs are sent; a hierarchical archive needs them.
        for (const auto& [tag, uid] : {std::pair{kStudyUid, StudyUID}, std::pair{kSeriesUid, SeriesUID}}) {
            if (!uid.trimmed().isEmpty())
                CheckUid(uid, "UID");
            Key(*identifier, tag, uid.trimmed());
        }
    }
    // Progress is ended by hand on both paths, so in the failure path it closes before the warning
    // shows. The exception is rethrown so callers still see the DicomError.
    toolkit::StartProgress(toolkit::Translate(QStringLiteral("Hämtar bild")),
                           toolkit::Translate(QStringLiteral("Hämtar DICOM-bilden, vänta...")));
    try {
        const DataSetList objects = Retrieve(*identifier, {{SopInstanceUid.trimmed()}, patientId});
        toolkit::EndProgress();
        // The first object that qualifies is returned; without filtering that is simply the first
        // one delivered. Null means nothing came back or nothing passed.
        for (const auto& object : objects)
            if (!filtered || filter_->Passes(*object))
                return object;
        return nullptr;
    } catch (const std::exception& e) {
        toolkit::EndProgress();
        toolkit::ShowWarning(QString::fromUtf8(e.what()));
        throw;
    }
}

std::shared_ptr<IDicomDataSet> DicomHandler::GetDicomImage(const QString& patientId, const QString& SopInstanceUid,
                                                           const QString& StudyUID, const QString& SeriesUID)
{
    // With fetching off it returns null without contacting the server.
    if (!IncludeInMove)
        return nullptr;
    return FetchOne(patientId, SopInstanceUid, StudyUID, SeriesUID, true);
}

std::shared_ptr<IDicomDataSet> DicomHandler::GetCompleteDicomDataSet(const QString& patientId,
                                                                     const QString& SopInstanceUid,
                                                                     const QString& StudyUID,
                                                                     const QString& SeriesUID, int transfertype)
{
    auto object = FetchOne(patientId, SopInstanceUid, StudyUID, SeriesUID, false);
    // A negative code keeps the object as it arrived. A failed conversion throws after the fetch
    // has already succeeded.
    if (object && transfertype >= 0)
        ConvertTo(*object, transfertype);
    return object;
}

std::unique_ptr<images::BasicImageData> DicomHandler::GetDicomObjectWithMOVE(const QString& patientId,
                                                                             const QString& SopInstanceUid,
                                                                             const QString& StudyUID,
                                                                             const QString& SeriesUID, bool)
{
    auto object = GetDicomImage(patientId, SopInstanceUid, StudyUID, SeriesUID);
    if (!object)
        return nullptr;
    return std::make_unique<DicomImageData>(this, object, QString());
}

std::unique_ptr<images::BasicImageData> DicomHandler::GetImage(const QString& patientId, const QString& ImageID,
                                                               const QString& StudyUID, const QString& SeriesUID,
                                                               bool clearpixeldata)
{
    std::unique_ptr<images::BasicImageData> result;
    // Outside whole-image mode the lookup goes through GetImages keyed by SOP Instance UID with
    // ImageCount 1. Whatever is found is then marked as not a thumbnail, even when it holds only a
    // query answer.
    if (ThumbType != images::ttHelaBilden || !IncludeInMove) {
        auto list = GetImages(nullptr, patientId, QStringLiteral("SOPInstanceUID - ") + ImageID, false, 1);
        if (!list.empty())
            result = std::move(list.front());
    } else {
        result = GetDicomObjectWithMOVE(patientId, ImageID, StudyUID, SeriesUID, clearpixeldata);
    }
    if (auto* image = dynamic_cast<DicomImageData*>(result.get()))
        image->FImageIsThumbnail = false;
    return result;
}

std::shared_ptr<IDicomDataSet> DicomHandler::GetDicomThumbImage(const QString& patientId,
                                                                const QString& SopInstanceUid,
                                                                const QString& StudyUID, const QString&,
                                                                images::ImageHandler*&, QString&)
{
    CheckQueryPatientId(patientId);
    CheckUid(SopInstanceUid, "SOP Instance UID");
    // At querylevel 1 no thumbnail lookup is made at all.
    if (querylevel == 1)
        return nullptr;
    DataSetList answers;
    if (querylevel == 2) {
        // The walk covers the given study, or every study of the patient when none is given. The
        // wanted instance is picked from the result afterwards.
        answers = WalkImages(patientId, {}, StudyUID.trimmed().isEmpty() ? QStringList() : QStringList{StudyUID},
                             ThumbType == images::ttEndastThumbnail, true);
    } else {
        auto query = NewIdentifier("IMAGE", patientId);
        Key(*query, kSopInstanceUid, SopInstanceUid.trimmed());
        for (const quint32 tag : {kModality, kSopClassUid, kStudyDate, kSeriesDate, kAcquisitionDate})
            Key(*query, tag);
        RequestIcon(*query);
        query->SetValueByTag(kStudyUid, {}, false);
        query->SetValueByTag(kSeriesUid, {}, false);
        answers = Passing(Query(*query, patientId));
    }
    // Returns the answer with the asked SOP Instance UID, or null when none carries it.
    for (const auto& a : answers)
        if (a->GetValueByTag(kSopInstanceUid).trimmed() == SopInstanceUid.trimmed())
            return a;
    return nullptr;
}

// Each type is the modality followed by "¤name¤value" per item, for example "CT¤<name>¤Head".
// Repeats are dropped, keeping first-seen order.
QStringList DicomHandler::GetImageTypes(const QString& patientId, const QStringList& SearchItems,
                                        const QStringList&)
{
    CheckQueryPatientId(patientId);
    const std::vector<SearchItem> items = ParseSearchItems(SearchItems);
    auto query = NewIdentifier("IMAGE", patientId);
    for (const quint32 tag : {kSopInstanceUid, kSopClassUid, kModality, kStudyUid, kSeriesUid})
        Key(*query, tag);
    AddItems(*query, items);
    QStringList types;
    IDicomDataSet names;
    for (const auto& a : Passing(Query(*query, patientId))) {
        QString type = a->GetValueByTag(kModality).trimmed();
        for (const SearchItem& item : items)
            type += QChar(0x00A4) + names.GetName(item.group, item.element) + QChar(0x00A4) +
                    a->GetValue(item.group, item.element).trimmed();
        if (!types.contains(type))
            types << type;
    }
    return types;
}

images::ImageDataList DicomHandler::GetAllDataSets(const QStringList& SearchList, const QStringList&, bool, bool)
{
    // Only one patient's objects: the list must name the Patient ID.
    const std::vector<SearchItem> items = ParseSearchItems(SearchList);
    QString patientId;
    // When several items name the Patient ID, the last one is used; with none, the ID stays empty
    // and is passed to the check as is.
    for (const SearchItem& item : items)
        if (PackTag(item.group, item.element) == kPatientId)
            patientId = item.value;
    CheckQueryPatientId(patientId);
    auto query = NewIdentifier("IMAGE", patientId);
    for (const quint32 tag : {kSopInstanceUid, kSopClassUid, kModality, kStudyUid, kSeriesUid, kStudyDate})
        Key(*query, tag);
    AddItems(*query, items);
    images::ImageDataList list;
    // Results are query answers only, marked as thumbnails; nothing is retrieved.
    for (const auto& a : Passing(Query(*query, patientId))) {
        auto image = std::make_unique<DicomImageData>(this, a, QString());
        image->FImageIsThumbnail = true;
        list.push_back(std::move(image));
    }
    return list;
}

bool DicomHandler::DeleteOnServer(QString& error)
{
    error = toolkit::Translate(QStringLiteral("DICOM-servern kan inte ta bort bilder: DICOM har ingen tjänst för det."));
    return false;
}

void DicomHandler::StoreDataSet(IDicomDataSet& dataset, int transferSyntaxCode)
{
    // Conversion happens in place, so a failure throws before any association is opened. A
    // negative code sends the dataset unchanged.
    if (transferSyntaxCode >= 0)
        ConvertTo(dataset, transferSyntaxCode);
    Store(Peer(), dataset);
}

} // namespace dicom
