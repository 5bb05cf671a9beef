/*
 * Gathers the DICOM servers and DICOM folders configured in the journal into one
 * ImageMultiHandler, which passes each request to its sources and to each patient ID form they
 * want. It remembers, per source, the last count or error. SetUpDicomSources builds or updates the
 * sources from the DICOMSERVERS and DICOMDIRS rows and becomes the set's `setUp` hook, which
 * EnsureSetUp runs only while the set is empty. The rest sorts and places thumbnails and makes
 * site UIDs. TDicomImageManager wraps one handler set with its thumbnail placement and editor
 * factory.
 */
#include "dicom/ImageManager.h"

#include "dicom/DicomDirHandler.h"
#include "dicom/DicomHandler.h"
#include "dicom/DicomImageData.h"
#include "dicom/SourceRules.h"
#include "images/ThumbDicom.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"
#include "toolkit/core/Settings.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <dcmtk/dcmdata/dcuid.h>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace dicom {

namespace {

QString Setting(const QString& section, const QString& name)
{
    // A setting that is absent from the store comes back as an empty QString, so callers treat
    // absent and empty alike.
    const std::string value = toolkit::ReadSetting(section.toStdString(), name.toStdString());
    return value == toolkit::kAbsent ? QString() : QString::fromStdString(value);
}

bool IsDicomSource(const images::ImageHandler& h)
{
    // Only these two kinds count as DICOM sources; other handlers in the set are left out of
    // counts, data sets and GetAllDataSets.
    return dynamic_cast<const DicomHandler*>(&h) || dynamic_cast<const DicomDirHandler*>(&h);
}

bool IsFolder(const images::ImageHandler& h)
{
    // Folders get the folder flavour of NormalisePatientId in PatientIdForms and are reported as
    // "folder" by SourceStates.
    return dynamic_cast<const DicomDirHandler*>(&h) != nullptr;
}

// Opens the progress window in the constructor and closes it in the destructor, so it also closes
// when an exception leaves the request; copying is forbidden so EndProgress runs once per
// StartProgress.
class ProgressWindow {
public:
    ProgressWindow(const char* caption, const char* status)
    {
        toolkit::StartProgress(toolkit::Translate(QString::fromUtf8(caption)),
                               toolkit::Translate(QString::fromUtf8(status)));
    }
    ~ProgressWindow() { toolkit::EndProgress(); }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
};

// Returns nullopt both for a column the row lacks and for SQL NULL, so callers can tell these
// apart from an empty string.
std::optional<QString> Text(const QSqlRecord& row, const char* column)
{
    const int i = row.indexOf(QString::fromLatin1(column));
    if (i < 0 || row.isNull(i))
        return std::nullopt;
    return row.value(i).toString();
}

// The text is trimmed before parsing, so " 104 " gives 104; NULL, a missing column or "abc" give
// `otherwise`.
int Integer(const QSqlRecord& row, const char* column, int otherwise)
{
    const auto text = Text(row, column);
    bool ok = false;
    const int value = text ? text->trimmed().toInt(&ok) : 0;
    return ok ? value : otherwise;
}

bool IsT(const QSqlRecord& row, const char* column)
{
    // Only an exact "T" after trimming counts: "t", "TRUE" or NULL are false.
    return Text(row, column).value_or(QString()).trimmed() == QLatin1String("T");
}

// Whether a row configures a source at all.
bool RowSwitchedOff(const QSqlRecord& row, images::HandlerTable table)
{
    // A server row is switched off when none of AUTOCONNECT, INCLUDEINMOVE or DOSTORE is "T". A
    // folder row additionally needs INCLUDEINBILDRAPPORT to be "F", empty or NULL (NULL reads as
    // "F").
    const bool unused = !IsT(row, "AUTOCONNECT") && !IsT(row, "INCLUDEINMOVE") && !IsT(row, "DOSTORE");
    if (table == images::HandlerTable::DicomServers)
        return unused;
    const QString report = Text(row, "INCLUDEINBILDRAPPORT").value_or(QStringLiteral("F")).trimmed();
    return unused && (report == QLatin1String("F") || report.isEmpty());
}

template <class Handler>
Handler* Existing(ImageMultiHandler& set, const QString& name, int lopnr)
{
    // Names match without regard to case, while the number must match exactly; the first handler
    // of type Handler that matches wins.
    for (const auto& h : set.m_handlers)
        if (auto* typed = dynamic_cast<Handler*>(h.get()))
            if (typed->servernamn.toUpper() == name.toUpper() && typed->uniktnr == lopnr)
                return typed;
    return nullptr;
}

void FillServer(DicomHandler& h, const QSqlRecord& row, const DicomSiteOptions& options,
                const AeTitleSession& session)
{
    // Missing or non-numeric integer columns become 0 and text columns become empty. The fields
    // are filled after images::FillHandlerSettings, so servernamn holds the value it set.
    h.remoteAe = Text(row, "REMOTEAE").value_or(QString()).trimmed();
    h.peer = Text(row, "SERVERADDRESS").value_or(QString()).trimmed();
    h.port = Integer(row, "SERVERPORT", 0);
    h.querylevel = Integer(row, "TAG_QUERYLEVEL", 0);
    h.getAllObjectsAtOnce = Integer(row, "GETOBJEKTAS", 0);
    h.maxmoveitems = Integer(row, "MAXMOVEITEMS", 0);
    h.ifmaxmove = IsT(row, "IFMAXMOVE");
    // A table without a TOMSTRING column gives a backslash, while a NULL in an existing column
    // gives an empty string.
    h.searchtomstring = row.indexOf(QStringLiteral("TOMSTRING")) < 0 ? QStringLiteral("\\")
                                                                      : Text(row, "TOMSTRING").value_or(QString());
    h.DetailedSearch = IsT(row, "DETAILEDSORTING");
    h.localAe = LocalAeTitle(h.servernamn, options, session);
    bool ok = false;
    // A numeric "DICOMLocalPort-<server name>" setting beats the row's LOCALPORT, which in turn
    // falls back to 0.
    const int port = Setting(QStringLiteral("DICOMSettings"), "DICOMLocalPort-" + h.servernamn).trimmed().toInt(&ok);
    h.localport = ok ? port : Integer(row, "LOCALPORT", 0);
}

void FillFolder(DicomDirHandler& h, const QSqlRecord& row)
{
    h.dicomdirkatalog = Text(row, "DICOMDIR").value_or(QString()).trimmed();
    // A non-empty folder path is made to end in '/'; an empty path stays empty.
    if (!h.dicomdirkatalog.isEmpty() && !h.dicomdirkatalog.endsWith('/'))
        h.dicomdirkatalog += '/';
    const auto style = Text(row, "SUBDIRSSTYLE");
    bool ok = false;
    // A numeric SUBDIRSSTYLE wins; otherwise PATIENTIDSUBDIRS = "T" gives style 0 and anything
    // else gives style 1.
    const int value = style ? style->trimmed().toInt(&ok) : 0;
    if (ok)
        h.Subdirsstyle = value;
    else
        h.Subdirsstyle = IsT(row, "PATIENTIDSUBDIRS") ? 0 : 1;
}

} // namespace

AeTitleSession CurrentAeTitleSession()
{
    const toolkit::SessionEnvironment env = toolkit::SessionEnvironment::current();
    AeTitleSession s;
    s.remote = toolkit::IsRemoteSession(env);
    // The host name is cut to 15 characters here; LocalAeTitle cuts other names to 16.
    s.localComputer = QString::fromStdString(env.hostName).left(15);
    s.clientComputer = QString::fromStdString(toolkit::GetClientComputerName(env));
    return s;
}

QString LocalAeTitle(const QString& serverName, const DicomSiteOptions& options, const AeTitleSession& session)
{
    // Rules in order: the Citrix rule for remote sessions; then the computer-name rule; then the
    // per-server setting; then the general DICOMLocalAE setting; then the local name. For example,
    // server "PACS1" with no "DICOMLocalAE-PACS1" but DICOMLocalAE = "WS7" gives "WS7".
    if (options.useCitrixAE && session.remote && !session.localComputer.isEmpty())
        return session.localComputer.left(15);
    if (options.useCPNameAE) {
        const QString name = session.remote ? session.clientComputer : session.localComputer;
        if (!name.isEmpty())
            return name.left(16);
        // An empty name under the computer-name rule shows this error and falls through to the
        // settings rules.
        toolkit::ShowError(toolkit::Translate(QStringLiteral("Det gick inte att hämta datornamnet i fjärrsessionen!")) +
                           "\r\r" + QStringLiteral("Client: ") + session.clientComputer);
    }
    QString ae = Setting(QStringLiteral("DICOMSettings"), "DICOMLocalAE-" + serverName).trimmed();
    if (ae.isEmpty())
        ae = Setting(QStringLiteral("DICOMSettings"), QStringLiteral("DICOMLocalAE")).trimmed();
    // Without any setting the computer's name is the best guess a server
    // may have been told.
    return ae.isEmpty() ? session.localComputer.left(16) : ae;
}

QStringList PatientIdForms(const QString& patientId, images::TPatientIdType type, bool folder)
{
    QStringList forms;
    // Ask with both forms for pidBoth. If the normalised form equals the given ID, it is listed
    // once. A type that is neither of the three listed gives an empty list, so that source is
    // never asked.
    const QString plain = NormalisePatientId(patientId, images::pidUtanBindestreck, folder);
    if (type == images::pidMedBindestreck || type == images::pidBoth)
        forms << patientId;
    if ((type == images::pidUtanBindestreck || type == images::pidBoth) && !forms.contains(plain))
        forms << plain;
    return forms;
}

QString SourceWarningText(images::ImageHandler& handler, const QString& error)
{
    QString address;
    QString ae;
    // Folders put their folder path and LastPatientID where servers put the address and remote AE.
    // Other handler kinds leave both parts empty.
    if (auto* server = dynamic_cast<DicomHandler*>(&handler)) {
        address = server->peer;
        ae = server->remoteAe;
    } else if (auto* folder = dynamic_cast<DicomDirHandler*>(&handler)) {
        address = folder->dicomdirkatalog;
        ae = folder->LastPatientID;
    }
    return toolkit::Translate(QStringLiteral("Det gick inte att ansluta till DICOM-servern: ")) + address + " - " + ae +
           "\r\r" + error + "\r\r" +
           toolkit::Translate(QStringLiteral("Detta innebär att patienten kan ha fler bilder som inte syns just nu"));
}

// --- the handler set -------------------------------------------------------

ImageMultiHandler::~ImageMultiHandler() = default;

void ImageMultiHandler::EnsureSetUp()
{
    // A set that is still empty after setUp, for example because every row was switched off, runs
    // setUp again on each request.
    if (m_handlers.empty() && setUp)
        setUp(*this);
}

void ImageMultiHandler::Failed(images::ImageHandler& handler, const std::exception& e)
{
    const QString error = QString::fromUtf8(e.what());
    // Overwrites any earlier answer of the handler with count -1 and the error text.
    answers_[&handler] = Answer{-1, error};
    const QString text = SourceWarningText(handler, error);
    if (warn)
        warn(handler, text);
    else
        toolkit::ShowWarning(text);
}

void ImageMultiHandler::Succeeded(images::ImageHandler& handler, int count)
{
    answers_[&handler] = Answer{count, {}};
}

void ImageMultiHandler::ForEachForm(const QString& patientId,
                                    const std::function<bool(const images::ImageHandler&)>& takesPart,
                                    const std::function<void(images::ImageHandler&, const QString&)>& ask)
{
    EnsureSetUp();
    // Each handler is wrapped on its own, so one failing source does not stop the others. Results
    // that `ask` already stored for earlier ID forms of the failing handler are kept. Only Failed
    // updates answers_ here; successes are recorded by GetImageCount alone.
    for (const auto& h : m_handlers) {
        if (!takesPart(*h))
            continue;
        try {
            for (const QString& id : PatientIdForms(patientId, h->PatientIdType, IsFolder(*h)))
                ask(*h, id);
        } catch (const std::exception& e) {
            Failed(*h, e);
        }
    }
}

int ImageMultiHandler::GetImageCount(const QString& patientId)
{
    ProgressWindow progress("Hämtar bildinformation", "Hämtar antal DICOM-bilder, vänta...");
    int total = 0;
    // Clears only the answers of handlers that already exist; the set may be created by
    // EnsureSetUp just after this.
    for (const auto& h : m_handlers)
        answers_.remove(h.get());
    EnsureSetUp();
    for (const auto& h : m_handlers) {
        if (!IsDicomSource(*h) || !h->AutoConnect)
            continue;
        try {
            int count = 0;
            // A source's count is the sum over its ID forms: with two forms giving 3 and 2
            // objects, 5 is recorded and added to the total.
            for (const QString& id : PatientIdForms(patientId, h->PatientIdType, IsFolder(*h)))
                count += h->GetImageCount(id);
            Succeeded(*h, count);
            total += count;
        } catch (const std::exception& e) {
            Failed(*h, e);
        }
    }
    return total;
}

images::ImageDataList ImageMultiHandler::GetImages(void* thread, const QString& patientId, const QString& ImageType,
                                                   bool forbildgruppering, int ImageCount)
{
    images::ImageDataList all;
    ForEachForm(
        patientId,
        [forbildgruppering](const images::ImageHandler& h) {
            // For grouping, sources are chosen by IncludeInBildGruppering instead of AutoConnect;
            // ImageCount is handed unchanged to every source.
            return forbildgruppering ? h.IncludeInBildGruppering : h.AutoConnect;
        },
        [&](images::ImageHandler& h, const QString& id) {
            images::ImageDataList part = h.GetImages(thread, id, ImageType, forbildgruppering, ImageCount);
            std::move(part.begin(), part.end(), std::back_inserter(all));
        });
    return all;
}

std::unique_ptr<images::BasicImageData> ImageMultiHandler::GetImage(const QString& patientId, const QString& ImageID,
                                                                    const QString& StudyUID, const QString& SeriesUID,
                                                                    bool clearpixeldata)
{
    std::unique_ptr<images::BasicImageData> found;
    ForEachForm(
        patientId, [&found](const images::ImageHandler& h) { return !found && h.IncludeInMove; },
        [&](images::ImageHandler& h, const QString& id) {
            if (!found)
                found = h.GetImage(id, ImageID, StudyUID, SeriesUID, clearpixeldata);
        });
    return found;
}

std::unique_ptr<images::BasicImageData> ImageMultiHandler::GetDicomObjectWithMOVE(const QString& patientId,
                                                                                  const QString& SopInstanceUid,
                                                                                  const QString& StudyUID,
                                                                                  const QString& SeriesUID,
                                                                                  bool clearpixeldata)
{
    std::unique_ptr<images::BasicImageData> found;
    ForEachForm(
        patientId, [&found](const images::ImageHandler& h) { return !found && h.IncludeInMove; },
        [&](images::ImageHandler& h, const QString& id) {
            if (!found)
                found = h.GetDicomObjectWithMOVE(id, SopInstanceUid, StudyUID, SeriesUID, clearpixeldata);
        });
    return found;
}

std::shared_ptr<IDicomDataSet> ImageMultiHandler::GetDicomThumbImage(const QString& patientId,
                                                                     const QString& SopInstanceUid,
                                                                     const QString& StudyUID,
                                                                     const QString& SeriesUID,
                                                                     images::ImageHandler*& rethandler, QString& fname)
{
    std::shared_ptr<IDicomDataSet> found;
    ForEachForm(
        patientId, [&found](const images::ImageHandler& h) { return !found && h.IncludeInMove; },
        [&](images::ImageHandler& h, const QString& id) {
            // rethandler and fname are passed to each source that is asked, until one returns an
            // object.
            if (!found)
                found = h.GetDicomThumbImage(id, SopInstanceUid, StudyUID, SeriesUID, rethandler, fname);
        });
    return found;
}

void ImageMultiHandler::GetDataSet(const QString& patientId, const QStringList& SearchItems,
                                   images::TKxVirtualTable& dt)
{
    // The sources that are counted are the ones listed, so a count and its
    // list agree.
    ForEachForm(
        patientId, [](const images::ImageHandler& h) { return IsDicomSource(h) && h.AutoConnect; },
        [&](images::ImageHandler& h, const QString& id) { h.GetDataSet(id, SearchItems, dt); });
}

images::ImageDataList ImageMultiHandler::GetAllDataSets(const QStringList& SearchList, const QStringList& WhereList,
                                                        bool forbildrapport, bool getthumbs)
{
    // There is no patient here, so ForEachForm is not used; each source is still caught on its own
    // and reported.
    ProgressWindow progress("Hämtar bilder", "Hämtar DICOM-bilderna, vänta...");
    EnsureSetUp();
    images::ImageDataList all;
    for (const auto& h : m_handlers) {
        if (!IsDicomSource(*h) || !h->AutoConnect)
            continue;
        try {
            images::ImageDataList part = h->GetAllDataSets(SearchList, WhereList, forbildrapport, getthumbs);
            std::move(part.begin(), part.end(), std::back_inserter(all));
        } catch (const std::exception& e) {
            Failed(*h, e);
        }
    }
    return all;
}

QStringList ImageMultiHandler::GetImageTypes(const QString& patientId, const QStringList& SearchItems,
                                             const QStringList& WhereList)
{
    QStringList types;
    ForEachForm(
        patientId, [](const images::ImageHandler& h) { return h.AutoConnect; },
        [&](images::ImageHandler& h, const QString& id) {
            // Types are merged without repeats, in the order first seen. Any AutoConnect handler
            // takes part, not only DICOM sources.
            for (const QString& t : h.GetImageTypes(id, SearchItems, WhereList))
                if (!types.contains(t))
                    types << t;
        });
    return types;
}

images::ImageHandler* ImageMultiHandler::HandlerByNumber(int uniktnr) const
{
    // Returns the first handler with that number.
    for (const auto& h : m_handlers)
        if (h->uniktnr == uniktnr)
            return h.get();
    return nullptr;
}

std::vector<ImageMultiHandler::SourceState> ImageMultiHandler::SourceStates() const
{
    std::vector<SourceState> states;
    for (const auto& h : m_handlers) {
        SourceState s;
        s.name = h->servernamn;
        s.kind = IsFolder(*h) ? QStringLiteral("folder") : QStringLiteral("server");
        // A source that has not answered since the last count keeps count -1 and an empty error;
        // -1 with an error means it failed.
        const auto it = answers_.constFind(h.get());
        if (it != answers_.constEnd()) {
            s.count = it->count;
            s.error = it->error;
        }
        states.push_back(s);
    }
    return states;
}

// --- set-up ----------------------------------------------------------------

void SetUpDicomSources(ImageMultiHandler& set, QSqlDatabase journal, const DicomSiteOptions& options,
                       const AeTitleSession& session)
{
    // Holds the SERVERNAMN of the row being read, so the error below names it; it is cleared
    // before the folder table.
    QString current;
    try {
        // One filter, made from the journal, is handed to every new handler.
        const auto filter = SopClassFilter::ForConnection(journal);
        // Reads the whole table into memory, ordered by SORTIX then LOPNR; a failing query throws
        // DicomError, which the catch below shows.
        const auto rows = [&journal](const char* table) {
            QSqlQuery query(journal);
            query.setForwardOnly(true);
            if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY SORTIX, LOPNR").arg(QLatin1String(table))))
                throw DicomError(query.lastError().text().toStdString());
            std::vector<QSqlRecord> out;
            while (query.next())
                out.push_back(query.record());
            return out;
        };
        // Each row updates its source in place, or makes one unless switched off.
        const auto setUp = [&](auto handlerType, const char* table, images::HandlerTable kind, auto fill) {
            using Handler = typename decltype(handlerType)::type;
            for (const QSqlRecord& row : rows(table)) {
                current = Text(row, "SERVERNAMN").value_or(QString());
                // Matching an existing handler lets repeated set-up update sources instead of
                // adding duplicates.
                Handler* h = Existing<Handler>(set, current, Integer(row, "LOPNR", 0));
                if (!h) {
                    // A switched-off row is skipped only when no handler exists for it; an
                    // existing handler is still updated from it.
                    if (RowSwitchedOff(row, kind))
                        continue;
                    auto made = std::make_unique<Handler>(filter);
                    h = made.get();
                    set.m_handlers.push_back(std::move(made));
                }
                // The shared settings are filled first, then the kind-specific ones from `fill`.
                images::FillHandlerSettings(*h, row, kind, journal);
                fill(*h, row);
            }
        };
        // Without server rights only the folder table is read.
        if (!options.readOnlyDicomDir)
            setUp(std::type_identity<DicomHandler>{}, "DICOMSERVERS", images::HandlerTable::DicomServers,
                  [&](DicomHandler& h, const QSqlRecord& row) { FillServer(h, row, options, session); });
        current.clear();
        setUp(std::type_identity<DicomDirHandler>{}, "DICOMDIRS", images::HandlerTable::DicomDirs,
              [](DicomDirHandler& h, const QSqlRecord& row) { FillFolder(h, row); });
    } catch (const std::exception& e) {
        // The first error ends the whole set-up: the rows and tables after it are not read, but
        // handlers already added stay in the set.
        toolkit::ShowError(toolkit::Translate(QStringLiteral("An error occurred while connecting to DICOM-server ")) +
                           current + "!" + "\r\r" + QString::fromUtf8(e.what()));
    }
}

// --- thumbnails --------------------------------------------------------------

namespace {

struct ThumbKey {
    // `dicom` is false for non-DICOM images, `key` is the first date found (or the location) and
    // `uid` is the SOP Instance UID.
    bool dicom = false;
    QString key;
    QString uid;
};

ThumbKey KeyOf(const images::BasicImageData* item)
{
    ThumbKey k;
    auto* image = dynamic_cast<DicomImageData*>(const_cast<images::BasicImageData*>(item));
    if (!image)
        return k;
    k.dicom = true;
    // The first of Study, Acquisition and Series Date, then (0010,21D0), that is non-empty after
    // trimming becomes the key.
    for (const auto& [group, element] : {std::pair{0x0008, 0x0020}, std::pair{0x0008, 0x0022},
                                         std::pair{0x0008, 0x0021}, std::pair{0x0010, 0x21D0}}) {
        k.key = image->GetDcmValue(group, element).trimmed();
        if (!k.key.isEmpty())
            break;
    }
    if (k.key.isEmpty())
        k.key = image->GetLocation();
    k.uid = image->GetDcmValue(0x0008, 0x0018).trimmed();
    return k;
}

} // namespace

void SortForThumbnails(images::ImageDataList& list)
{
    // Keys are read once: they come from the datasets.
    std::vector<std::pair<ThumbKey, std::unique_ptr<images::BasicImageData>>> keyed;
    keyed.reserve(list.size());
    for (auto& item : list) {
        ThumbKey k = KeyOf(item.get());
        keyed.emplace_back(std::move(k), std::move(item));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // DICOM objects come before other images. Two non-DICOM images compare as equal, so
        // stable_sort keeps their order.
        if (a.first.dicom != b.first.dicom)
            return a.first.dicom;
        if (!a.first.dicom)
            return false;
        // Keys compare as text, descending. DICOM dates have a fixed-width form, so for them this
        // puts the newest first; a location key compares as plain text.
        if (a.first.key != b.first.key)
            return a.first.key > b.first.key;
        return a.first.uid > b.first.uid;
    });
    list.clear();
    for (auto& [k, item] : keyed)
        list.push_back(std::move(item));
}

QPoint ThumbnailPlacement::Place(int boxWidth)
{
    // Width 120, spacing 2 and a 250 box: the first call gives (2,2) and the second gives (124,2).
    // The third call needs 246+122 = 368 > 250, so it moves to (2,154). With box width 0, every
    // thumbnail starts a new row.
    if (boxWidth < nextLeft + width + spacing) {
        nextTop += height + spacing;
        nextLeft = spacing;
    }
    const QPoint at(nextLeft, nextTop);
    nextLeft += width + spacing;
    return at;
}

// --- UIDs --------------------------------------------------------------------

QString NewSiteUid(const QString& organisationRoot, int siteNumber)
{
    QString root = organisationRoot.trimmed();
    // The root must be dot-separated numbers without leading zeros and at most 30 characters long;
    // otherwise the built-in root is used.
    static const QRegularExpression valid(QStringLiteral("^[1-9][0-9]*(\\.(0|[1-9][0-9]*))*$"));
    if (!valid.match(root).hasMatch() || root.size() > 30)
        root = QString::fromLatin1(SITE_INSTANCE_UID_ROOT);
    root += '.' + QString::number(std::max(siteNumber, 0) + 1);
    char uid[100] = {};
    const QByteArray prefix = root.toLatin1();
    dcmGenerateUniqueIdentifier(uid, prefix.constData());
    return QString::fromLatin1(uid);
}

QString NewSiteUid()
{
    // A missing UIDRoot fails the check and takes the built-in root; a missing or non-numeric
    // SiteNumber reads as 0, which gives ".1".
    return NewSiteUid(Setting(QStringLiteral("DICOMSettings"), QStringLiteral("UIDRoot")),
                      Setting(QStringLiteral("DICOMSettings"), QStringLiteral("SiteNumber")).toInt());
}

// --- the manager -------------------------------------------------------------

TDicomImageManager::TDicomImageManager(std::unique_ptr<ImageMultiHandler> handler,
                                       images::TCreateBildEditor editorFactory)
    : m_handler(std::move(handler)), editorFactory_(std::move(editorFactory))
{
    // Without a handler the manager gets an empty set with no setUp, so its requests find no
    // sources.
    if (!m_handler)
        m_handler = std::make_unique<ImageMultiHandler>();
    // The callback goes through CreateBildEditor and therefore through the factory given at
    // construction.
    Fcreatefunc = [this](QWidget* parent) { return CreateBildEditor(parent); };
}

TDicomImageManager::~TDicomImageManager() = default;

images::TBildEditorForm* TDicomImageManager::CreateBildEditor(QWidget* parent)
{
    // Without a factory no editor is made.
    return editorFactory_ ? editorFactory_(parent) : nullptr;
}

void TDicomImageManager::UpdateKategorier(QComboBox* combobox)
{
    if (combobox)
        combobox->hide();
}

void TDicomImageManager::FillDataset(const QString& PatientId, const QStringList& SearchList,
                                     images::TKxVirtualTable& dt)
{
    m_handler->GetDataSet(PatientId, SearchList, dt);
}

images::ImageDataList TDicomImageManager::GetDICOMObjectsforThumbnails(void* thread, const QString& PatientId,
                                                                       const QString& ImageType, int ImageCount)
{
    images::ImageDataList list;
    try {
        // Sources fail inside ForEachForm without throwing; this catch only sees what escapes it.
        list = m_handler->GetImages(thread, PatientId, ImageType, false, ImageCount);
        SortForThumbnails(list);
        if (list.empty())
            toolkit::ShowInfo(toolkit::Translate(QStringLiteral(
                "Inga bilder returnerades från de DICOM-servrar intällda att göra MOVE från!\r\r"
                "Kontrollera att DICOM-servrarna är tillgängliga samt att LocalAE är rätt konfigurerat i "
                "Systemregistret och på DICOM-servrarna.")));
    } catch (const std::exception& e) {
        toolkit::ShowWarning(toolkit::Translate(QStringLiteral("Det gick inte att ladda bilderna!")) + "\r\r" +
                             QString::fromUtf8(e.what()));
    }
    return list;
}

images::ImageDataList TDicomImageManager::GetDicomDataSets(const QString& PatientId, const QString& ImageType)
{
    // The count runs first, with its progress window and fresh per-source answers. Its total
    // becomes ImageCount, although the grouping request asks IncludeInBildGruppering sources.
    const int count = GetDicomDataSetCount(PatientId);
    return m_handler->GetImages(nullptr, PatientId, ImageType, true, count);
}

images::ImageDataList TDicomImageManager::GetAllDicomDataSets(const QStringList& SearchList,
                                                              const QStringList& WhereList, bool getThumbs)
{
    return m_handler->GetAllDataSets(SearchList, WhereList, getThumbs, true);
}

int TDicomImageManager::GetDicomDataSetCount(const QString& PatientId)
{
    return m_handler->GetImageCount(PatientId);
}

images::TThumbDicom* TDicomImageManager::CreateDicomThumbNail2(QWidget* box, images::KxImageData* imgdata,
                                                               const QColor& clr, QMenu* ppmenu)
{
    auto* thumb = new images::TThumbDicom(box);
    // Stays hidden while it is set up, sized and placed, and is shown only afterwards.
    thumb->hide();
    thumb->SetImageData(imgdata);
    thumb->SetBildEditorCreatorCallback(Fcreatefunc);
    thumb->SetPopupMenu(ppmenu);
    thumb->SetDragEnabled(true);
    thumb->resize(placement_.width, placement_.height);
    thumb->SetImgColor(clr);
    thumb->SetColor(clr);
    // A null box counts as width 0, which puts this thumbnail on a new row.
    thumb->move(placement_.Place(box ? box->width() : 0));
    thumb->show();
    return thumb;
}

void TDicomImageManager::ClearAllThumbnails(QWidget* box)
{
    if (box) {
        // Only direct children are freed, in reverse of the order findChildren gives; placement
        // restarts even when `box` is null.
        const QList<images::TThumbDicom*> thumbs =
            box->findChildren<images::TThumbDicom*>(Qt::FindDirectChildrenOnly);
        for (auto it = thumbs.rbegin(); it != thumbs.rend(); ++it)
            delete *it;
    }
    placement_.Reset();
}

} // namespace dicom
