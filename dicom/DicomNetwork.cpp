/*
 * Client side of DICOM network services built on DCMTK's DcmSCU: C-FIND queries, C-MOVE and C-GET
 * retrievals, and C-STORE. Each call builds one Scu for a DicomPeer, offers presentation contexts,
 * opens the association, sends one request, checks the final response, releases the association
 * and turns the results into IDicomDataSet objects. Failures throw DicomNetworkError prefixed with
 * the peer's description; an association still open when Scu is destroyed is aborted. Retrieved
 * objects are checked against a RetrieveRequest, and a retrieval fails if any requested SOP
 * Instance UID did not arrive.
 */
#include "dicom/DicomNetwork.h"

#include "dicom/DicomSetup.h"
#include "dicom/MoveReceiver.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/diutil.h>
#include <dcmtk/dcmnet/scu.h>

#include <cstdlib>
#include <functional>
#include <mutex>

namespace dicom {

namespace {

// Copies C strings into DCMTK's list type, keeping their order.
OFList<OFString> Syntaxes(const std::vector<const char*>& uids)
{
    OFList<OFString> list;
    for (const char* uid : uids)
        list.push_back(uid);
    return list;
}

// The three uncompressed transfer syntaxes, offered for the query/retrieve models and always
// appended for C-STORE.
const char* const kUncompressed[] = {UID_LittleEndianExplicitTransferSyntax, UID_BigEndianExplicitTransferSyntax,
                                     UID_LittleEndianImplicitTransferSyntax};

OFList<OFString> UncompressedSyntaxes()
{
    return Syntaxes({std::begin(kUncompressed), std::end(kUncompressed)});
}

// Values are read as Latin-1 and trimmed, because DICOM pads string values with blanks to an even
// length.
QString Text(const OFString& text)
{
    return QString::fromLatin1(text.c_str()).trimmed();
}

// A missing tag gives an empty string: the find result is ignored and value stays empty.
QString ValueOf(DcmItem& item, const DcmTagKey& tag)
{
    OFString value;
    item.findAndGetOFStringArray(tag, value);
    return Text(value);
}

// Formats a status such as 0x122 as "status 0122 (<description>)", and appends ": <comment>" when
// the detail dataset carries an Error Comment.
QString StatusText(Uint16 status, const char* (*describe)(Uint16), DcmDataset* detail)
{
    QString text = QStringLiteral("status %1 (%2)")
                       .arg(QString::number(status, 16).toUpper().rightJustified(4, '0'),
                            QString::fromLatin1(describe(status)));
    if (detail != nullptr) {
        const QString comment = ValueOf(*detail, DCM_ErrorComment);
        if (!comment.isEmpty())
            text += QStringLiteral(": ") + comment;
    }
    return text;
}

// One association with the server.
class Scu : public DcmSCU {
public:
    explicit Scu(const DicomPeer& peer) : peer_(peer)
    {
        // Network setup runs once per process before any association; the timeouts and the
        // non-blocking DIMSE mode bound how long each step can wait on a silent server.
        PrepareNetwork();
        setAETitle(peer.callingAe.toStdString().c_str());
        setPeerAETitle(peer.calledAe.toStdString().c_str());
        setPeerHostName(peer.host.toStdString().c_str());
        setPeerPort(Uint16(peer.port));
        setConnectionTimeout(peer.connectTimeout);
        setACSETimeout(Uint32(peer.associationTimeout));
        setDIMSEBlockingMode(DIMSE_NONBLOCKING);
        setDIMSETimeout(Uint32(peer.messageTimeout));
        setProgressNotificationMode(OFFalse);
    }
    // Ends the association: released after success, aborted after an error
    // (a server that stopped answering would hold a release up).
    ~Scu() override
    {
        // Close releases the association after success; a path that leaves early through an
        // exception reaches this point still connected and aborts instead.
        if (isConnected())
            abortAssociation();
    }

    void Offer(const char* abstractSyntax, const OFList<OFString>& syntaxes,
               T_ASC_SC_ROLE role = ASC_SC_ROLE_DEFAULT)
    {
        addPresentationContext(abstractSyntax, syntaxes, role);
    }

    void Open()
    {
        // A port outside 1..65535 fails before any network call.
        if (peer_.port <= 0 || peer_.port > 65535)
            Fail(QStringLiteral("no valid port"));
        OFCondition cond = initNetwork();
        if (cond.good())
            cond = negotiateAssociation();
        if (cond.bad())
            Fail(QStringLiteral("no association: ") + Text(cond.text()));
    }

    void Close()
    {
        if (isConnected())
            releaseAssociation();
    }

    T_ASC_PresentationContextID Context(const char* abstractSyntax)
    {
        // An empty transfer syntax matches any accepted context for the abstract syntax; 0 means
        // the server accepted none, reported by the UID's name or by the UID itself when the name
        // is unknown.
        const T_ASC_PresentationContextID id = findAnyPresentationContextID(abstractSyntax, "");
        if (id == 0)
            Fail(QStringLiteral("the server accepts no %1").arg(QString::fromLatin1(dcmFindNameOfUID(abstractSyntax, abstractSyntax))));
        return id;
    }

    // Always throws, which lets callers use it as a guard without a return.
    [[noreturn]] void Fail(const QString& why) const
    {
        throw DicomNetworkError((peer_.Describe() + QStringLiteral(": ") + why).toStdString());
    }

    // Objects of a C-GET: each is offered to this function, which answers
    // with the C-STORE status.
    std::function<Uint16(DcmDataset&)> onStore;

protected:
    OFCondition handleSTORERequest(const T_ASC_PresentationContextID, DcmDataset* incomingObject,
                                   OFBool& continueCGETSession, Uint16& cStoreReturnStatus) override
    {
        // The incoming object is owned here and freed on return. The session continues whatever
        // the answer, so one refused object does not end the C-GET; without onStore every object
        // is answered as not understood.
        std::unique_ptr<DcmDataset> object(incomingObject);
        continueCGETSession = OFTrue;
        cStoreReturnStatus = object && onStore ? onStore(*object) : STATUS_STORE_Error_CannotUnderstand;
        return EC_Normal;
    }

private:
    DicomPeer peer_;
};

// Owns the responses DcmSCU appends to list and deletes them on destruction; Final is the last
// response, the one that carries the overall status.
template <typename Response>
struct Responses {
    OFList<Response*> list;
    ~Responses()
    {
        for (Response* r : list)
            delete r;
    }
    Response* Final() const { return list.empty() ? nullptr : list.back(); }
};

bool IsSuccess(Uint16 status)
{
    // 0x0000 is success, and 0xBxxx statuses are DICOM warnings that also count as success: 0xB000
    // passes, 0xA700 does not.
    return status == STATUS_Success || (status & 0xF000) == 0xB000;
}

bool IsPatientLevel(const IDicomDataSet& identifier)
{
    // A Query/Retrieve Level (0008,0052) of PATIENT selects the patient-root models; any other or
    // missing level selects study root.
    return identifier.GetValue(0x0008, 0x0052).trimmed().toUpper() == QLatin1String("PATIENT");
}

// The retrieve's final response: success, or warning without failed
// sub-operations. Anything else says what went wrong.
void CheckRetrieve(Scu& scu, const char* service, const OFCondition& cond, const Responses<RetrieveResponse>& rsp,
                   const char* (*describe)(Uint16))
{
    if (cond.bad())
        scu.Fail(QStringLiteral("%1 failed: %2").arg(QLatin1String(service), Text(cond.text())));
    const RetrieveResponse* last = rsp.Final();
    if (last == nullptr)
        scu.Fail(QStringLiteral("%1 got no response").arg(QLatin1String(service)));
    // A warning with failed sub-operations still fails, e.g. status 0xB000 with 2 failed
    // sub-operations.
    if (!IsSuccess(last->m_status) || last->m_numberOfFailedSubops > 0)
        scu.Fail(QStringLiteral("%1 refused, %2, %3 sub-operations failed")
                     .arg(QLatin1String(service), StatusText(last->m_status, describe, last->m_statusDetail))
                     .arg(last->m_numberOfFailedSubops));
}

void CheckAllArrived(Scu& scu, const RetrieveRequest& request, const DataSetList& objects)
{
    // Counts requested UIDs with no received object; extra objects are ignored, e.g. 3 requested
    // and 2 received gives "1 requested object(s) did not arrive".
    QSet<QString> missing = request.sopInstanceUids;
    for (const auto& object : objects)
        missing.remove(object->GetValue(0x0008, 0x0018).trimmed());
    if (!missing.isEmpty())
        scu.Fail(QStringLiteral("%1 requested object(s) did not arrive").arg(missing.size()));
}

} // namespace

void PrepareNetwork()
{
    static std::once_flag once;
    // call_once keeps setup to a single run even when several threads open associations; setenv
    // with 0 keeps any TCP_NODELAY value that is already set.
    std::call_once(once, [] {
        RegisterCodecs();
        setenv("TCP_NODELAY", "1", 0);
    });
}

QString DicomPeer::Describe() const
{
    // E.g. "AE, host: 104".
    return QStringLiteral("%1, %2: %3").arg(calledAe, host).arg(port);
}

// Empty means accepted; an object is refused when its SOP Instance UID was not requested or its
// Patient ID differs from the trimmed patientId.
QString RetrieveRequest::Refusal(DcmDataset& object) const
{
    const QString uid = ValueOf(object, DCM_SOPInstanceUID);
    if (!sopInstanceUids.contains(uid))
        return QStringLiteral("object %1 was not requested").arg(uid);
    if (ValueOf(object, DCM_PatientID) != patientId.trimmed())
        return QStringLiteral("object %1 belongs to another patient").arg(uid);
    return {};
}

const std::vector<const char*>& ReceivedTransferSyntaxes()
{
    // Transfer syntaxes accepted for C-GET storage sub-operations, built once on first call.
    static const std::vector<const char*> syntaxes = {
        UID_LittleEndianExplicitTransferSyntax,  UID_BigEndianExplicitTransferSyntax,
        UID_LittleEndianImplicitTransferSyntax,  UID_DeflatedExplicitVRLittleEndianTransferSyntax,
        UID_RLELosslessTransferSyntax,           UID_JPEGProcess14SV1TransferSyntax,
        UID_JPEGProcess14TransferSyntax,         UID_JPEGProcess1TransferSyntax,
        UID_JPEGProcess2_4TransferSyntax,        UID_JPEGLSLosslessTransferSyntax,
        UID_JPEGLSLossyTransferSyntax,           UID_JPEG2000LosslessOnlyTransferSyntax,
        UID_JPEG2000TransferSyntax};
    return syntaxes;
}

std::shared_ptr<IDicomDataSet> ToDataSet(const DcmDataset& dataset)
{
    auto out = std::make_shared<IDicomDataSet>();
    out->Dataset() = dataset;
    return out;
}

// Patient-root or study-root model is chosen from the identifier's query level.
DataSetList Find(const DicomPeer& peer, const IDicomDataSet& identifier)
{
    const char* model = IsPatientLevel(identifier) ? UID_FINDPatientRootQueryRetrieveInformationModel
                                                   : UID_FINDStudyRootQueryRetrieveInformationModel;
    Scu scu(peer);
    scu.Offer(model, UncompressedSyntaxes());
    scu.Open();
    DcmDataset keys(identifier.Dataset());
    Responses<QRResponse> rsp;
    const OFCondition cond = scu.sendFINDRequest(scu.Context(model), &keys, &rsp.list);
    if (cond.bad())
        scu.Fail(QStringLiteral("C-FIND failed: ") + Text(cond.text()));
    const QRResponse* last = rsp.Final();
    if (last == nullptr)
        scu.Fail(QStringLiteral("C-FIND got no response"));
    if (!IsSuccess(last->m_status))
        scu.Fail(QStringLiteral("C-FIND refused, ") +
                 StatusText(last->m_status, DU_cfindStatusString, last->m_statusDetail));
    scu.Close();
    DataSetList results;
    // Only pending responses that carry an identifier are matches; the final response holds just
    // the status.
    for (QRResponse* r : rsp.list)
        if (DICOM_PENDING_STATUS(r->m_status) && r->m_dataset != nullptr)
            results.push_back(ToDataSet(*r->m_dataset));
    return results;
}

DataSetList Move(const DicomPeer& peer, const IDicomDataSet& identifier, const RetrieveRequest& request,
                 MoveReceiver& receiver)
{
    const char* model = IsPatientLevel(identifier) ? UID_MOVEPatientRootQueryRetrieveInformationModel
                                                   : UID_MOVEStudyRootQueryRetrieveInformationModel;
    Scu scu(peer);
    scu.Offer(model, UncompressedSyntaxes());
    scu.Open();
    DcmDataset keys(identifier.Dataset());
    Responses<RetrieveResponse> rsp;
    // Refusals the receiver recorded before this move are skipped when the failure is explained
    // below.
    const qsizetype refusedBefore = receiver.Refusals().size();
    receiver.Begin(peer.host, request);
    OFCondition cond;
    DataSetList objects;
    try {
        // Our own calling AE title is the move destination, so the server sends the objects to the
        // receiver.
        cond = scu.sendMOVERequest(scu.Context(model), peer.callingAe.toStdString().c_str(), &keys, &rsp.list);
        objects = receiver.End();
    } catch (...) {
        // End runs on both paths, so the receiver never stays begun after an exception from
        // sending.
        receiver.End();
        throw;
    }
    try {
        CheckRetrieve(scu, "C-MOVE", cond, rsp, DU_cmoveStatusString);
    } catch (const DicomNetworkError& e) {
        // What our receiver turned away during the move tells why.
        const QStringList refused = receiver.Refusals().mid(refusedBefore);
        if (refused.isEmpty())
            throw;
        // Appends this move's refusals to the original message, e.g. "...; refused here: object X
        // was not requested".
        throw DicomNetworkError(e.what() + ("; refused here: " + refused.join("; ")).toStdString());
    }
    scu.Close();
    CheckAllArrived(scu, request, objects);
    return objects;
}

DataSetList Get(const DicomPeer& peer, const IDicomDataSet& identifier, const RetrieveRequest& request,
                const QStringList& sopClasses)
{
    const char* model = IsPatientLevel(identifier) ? UID_GETPatientRootQueryRetrieveInformationModel
                                                   : UID_GETStudyRootQueryRetrieveInformationModel;
    Scu scu(peer);
    // The model context plus at most 120 storage contexts, 121 in all, stay below the limit;
    // storage contexts use the SCP role so the server can send C-STORE sub-operations on this
    // association.
    scu.Offer(model, UncompressedSyntaxes());
    // At most 128 presentation contexts fit an association.
    for (const QString& sopClass : sopClasses.mid(0, 120))
        scu.Offer(sopClass.toLatin1().constData(), Syntaxes(ReceivedTransferSyntaxes()), ASC_SC_ROLE_SCP);
    scu.Open();
    DataSetList objects;
    // Captures request and objects by reference; it runs only during sendCGETRequest below, while
    // both are alive.
    scu.onStore = [&](DcmDataset& object) -> Uint16 {
        if (!request.Refusal(object).isEmpty())
            return kStoreRefusedNotAuthorized;
        objects.push_back(ToDataSet(object));
        return STATUS_Success;
    };
    DcmDataset keys(identifier.Dataset());
    Responses<RetrieveResponse> rsp;
    const OFCondition cond = scu.sendCGETRequest(scu.Context(model), &keys, &rsp.list);
    CheckRetrieve(scu, "C-GET", cond, rsp, DU_cgetStatusString);
    scu.Close();
    CheckAllArrived(scu, request, objects);
    return objects;
}

void Store(const DicomPeer& peer, IDicomDataSet& object)
{
    DcmDataset& dataset = object.Dataset();
    const QString sopClass = ValueOf(dataset, DCM_SOPClassUID);
    if (sopClass.isEmpty())
        throw DicomNetworkError("The object has no SOP Class UID");
    const DcmXfer xfer(dataset.getCurrentXfer());
    OFList<OFString> syntaxes;
    // An encapsulated (compressed) object's own transfer syntax is offered before the uncompressed
    // ones.
    if (xfer.getXfer() != EXS_Unknown && !xfer.isNotEncapsulated())
        syntaxes.push_back(xfer.getXferID());
    for (const char* uid : kUncompressed)
        syntaxes.push_back(uid);
    Scu scu(peer);
    // Lets DcmSCU convert the dataset to whichever transfer syntax the server accepts.
    scu.setDatasetConversionMode(OFTrue);
    // Kept in a named variable so the C string stays valid while it is offered.
    const QByteArray sopClassUid = sopClass.toLatin1();
    scu.Offer(sopClassUid.constData(), syntaxes);
    scu.Open();
    Uint16 status = 0;
    // Context ID 0 leaves DcmSCU to choose a matching presentation context.
    const OFCondition cond = scu.sendSTORERequest(0, OFFilename(), &dataset, status);
    if (cond.bad())
        scu.Fail(QStringLiteral("C-STORE failed: ") + Text(cond.text()));
    if (!IsSuccess(status))
        scu.Fail(QStringLiteral("C-STORE refused, ") + StatusText(status, DU_cstoreStatusString, nullptr));
    scu.Close();
}

} // namespace dicom
