/*
 * Receives the objects of a C-MOVE through a DCMTK storage service whose accept loop runs on its
 * own thread, from construction until destruction. The caller opens a window with Begin, naming
 * the peer and the request, and closes it with End, which hands back the objects kept. While the
 * window is open, the service thread refuses associations from other addresses and C-STORE objects
 * that the request rejects. The window flag, peer addresses, request, kept objects and refusal
 * notes are shared by both threads and are touched only under the service's mutex. MoveReceiver
 * itself only forwards to the service.
 */
#include "dicom/MoveReceiver.h"


#include <QHostAddress>
#include <QHostInfo>

#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/scp.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace dicom {

// DCMTK's storage service, run in a thread of its own. The window of a move
// and what arrived are shared with the caller's thread under the mutex.
class MoveReceiver::Service : public DcmSCP {
public:
    // DCMTK is configured, every storage SOP class is offered in the received transfer syntaxes,
    // and the port is opened before the thread starts. A throw before that point leaves no thread
    // to join, because C++ does not run the destructor of an object whose constructor threw.
    Service(const QString& aeTitle, int port) : aeTitle_(aeTitle)
    {
        PrepareNetwork();
        DcmSCPConfig& config = getConfig();
        config.setAETitle(aeTitle.toStdString().c_str());
        config.setPort(Uint16(port));
        // The accept loop wakes every second to see whether it should stop.
        config.setConnectionBlockingMode(DUL_NOBLOCK);
        config.setConnectionTimeout(1);
        config.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
        config.setDIMSETimeout(30);
        config.setACSETimeout(10);
        // The caller is known by its address; no reverse lookup delays it.
        config.setHostLookupEnabled(OFFalse);
        config.setProgressNotificationMode(OFFalse);
        setEnableVerification();
        OFList<OFString> syntaxes;
        for (const char* uid : ReceivedTransferSyntaxes())
            syntaxes.push_back(uid);
        // Each SOP class in DCMTK's storage list gets its own presentation context, all offering
        // the same syntax list.
        for (int i = 0; i < numberOfDcmAllStorageSOPClassUIDs; ++i)
            addPresentationContext(dcmAllStorageSOPClassUIDs[i], syntaxes);
        if (port <= 0 || port > 65535)
            throw DicomNetworkError(QStringLiteral("The local DICOM port %1 is not valid").arg(port).toStdString());
        const OFCondition cond = openListenPort();
        if (cond.bad())
            throw DicomNetworkError(
                QStringLiteral("The local DICOM port %1 cannot be opened: %2").arg(port).arg(cond.text()).toStdString());
        // The thread runs DCMTK's accept loop until stopAfterConnectionTimeout or
        // stopAfterCurrentAssociation reports stop_.
        thread_ = std::thread([this] { acceptAssociations(); });
    }

    ~Service() override
    {
        // Setting stop_ ends the accept loop at its next one-second timeout or after the
        // association in progress, and join waits for that.
        stop_ = true;
        thread_.join();
    }

    // The name is resolved before the lock is taken, so a slow lookup does not block the service
    // thread, which takes the same mutex for each association and object. A name that resolves to
    // nothing leaves the address list empty, and every association is then refused until the next
    // Begin.
    void Begin(const QString& peerHost, const RetrieveRequest& request)
    {
        // Resolved here, on the caller's thread: the peer may be a name.
        QStringList addresses;
        const QHostAddress literal(peerHost);
        if (!literal.isNull())
            addresses << literal.toString();
        else
            for (const QHostAddress& a : QHostInfo::fromName(peerHost).addresses())
                addresses << a.toString();
        std::lock_guard lock(mutex_);
        open_ = true;
        peerAddresses_ = addresses;
        request_ = request;
        // Objects from an earlier window that End never fetched are dropped here; refusals are not
        // cleared and keep adding up across moves.
        received_.clear();
    }

    DataSetList End()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        // std::exchange hands the list out and leaves it empty, so a second End without a Begin
        // returns nothing.
        return std::exchange(received_, {});
    }

    QStringList Refusals() const
    {
        std::lock_guard lock(mutex_);
        return refusals_;
    }

    // The cast lets this const method reach getConfig; only the port is read.
    int Port() const { return const_cast<Service*>(this)->getConfig().getPort(); }

protected:
    // Both titles are compared after trimming, because AE titles can arrive space-padded; the
    // comparison is case-sensitive.
    OFBool checkCalledAETitleAccepted(const OFString& calledAE) override
    {
        return QString::fromLatin1(calledAE.c_str()).trimmed() == aeTitle_;
    }

    // With host lookup off, the calling presentation address is the peer's address as DCMTK
    // received it. An unaccepted caller is refused at association time, before any object is sent.
    void notifyAssociationRequest(const T_ASC_Parameters& params, DcmSCPActionType& desiredAction) override
    {
        if (!CallerAccepted(QString::fromLatin1(params.DULparams.callingPresentationAddress)))
            desiredAction = DCMSCP_ACTION_REFUSE_ASSOCIATION;
    }

    // Returns true only while a window is open and one of the caller's addresses is among the
    // peer's. Both sides are compared as QHostAddress text, so the two textual forms must match
    // exactly.
    bool CallerAccepted(const QString& host)
    {
        QStringList callerAddresses;
        const QHostAddress literal(host);
        if (!literal.isNull())
            callerAddresses << literal.toString();
        else if (!host.isEmpty())
            for (const QHostAddress& a : QHostInfo::fromName(host).addresses())
                callerAddresses << a.toString();
        std::lock_guard lock(mutex_);
        const bool known = std::any_of(callerAddresses.begin(), callerAddresses.end(),
                                       [&](const QString& a) { return peerAddresses_.contains(a); });
        if (open_ && known)
            return true;
        // Every refusal is noted with the reason that applies, and a closed window is reported
        // ahead of an unknown address.
        refusals_ << (open_ ? QStringLiteral("association from %1, not the server asked").arg(host)
                            : QStringLiteral("association from %1 while no move was outstanding").arg(host));
        return false;
    }

    // C-STORE requests go through handleSTORERequest, which consults checkSTORERequest; the
    // dataset it hands back is deleted here because anything kept was already taken into
    // received_. Other commands, such as C-ECHO, take DCMTK's default path.
    OFCondition handleIncomingCommand(T_DIMSE_Message* message, const DcmPresentationContextInfo& info) override
    {
        if (message->CommandField != DIMSE_C_STORE_RQ)
            return DcmSCP::handleIncomingCommand(message, info);
        DcmDataset* object = nullptr;
        const OFCondition cond = handleSTORERequest(message->msg.CStoreRQ, info.presentationContextID, object);
        delete object;
        return cond;
    }

    // Decides the C-STORE status; a kept object is copied before the
    // response goes out, so it is there when the move's last response is.
    Uint16 checkSTORERequest(T_DIMSE_C_StoreRQ&, DcmDataset* object) override
    {
        // A request whose dataset did not arrive is answered with the cannot-understand status and
        // is not noted as a refusal.
        if (object == nullptr)
            return STATUS_STORE_Error_CannotUnderstand;
        std::lock_guard lock(mutex_);
        // An empty refusal text from the request means the object is wanted.
        QString refusal = open_ ? request_.Refusal(*object) : QStringLiteral("no move was outstanding");
        if (refusal.isEmpty()) {
            // The object is kept before the success status goes back, so End cannot miss an object
            // the archive was told was stored.
            received_.push_back(ToDataSet(*object));
            return STATUS_Success;
        }
        refusals_ << refusal;
        // Each refused object gets the Not Authorized status, so the archive sees a failure for
        // it.
        return kStoreRefusedNotAuthorized;
    }

    OFBool stopAfterConnectionTimeout() override { return stop_; }
    OFBool stopAfterCurrentAssociation() override { return stop_; }

private:
    const QString aeTitle_;
    std::thread thread_;
    // Atomic because the destructor writes it on the caller's thread while the accept loop reads
    // it on the service thread.
    std::atomic<bool> stop_{false};
    // Mutable so that Refusals, a const method, can lock it.
    mutable std::mutex mutex_;
    // True between Begin and End; this is the move's window.
    bool open_ = false;
    QStringList peerAddresses_;
    RetrieveRequest request_;
    DataSetList received_;
    QStringList refusals_;
};

// An exception from the Service constructor propagates, so a MoveReceiver exists only with its
// port open and its thread running.
MoveReceiver::MoveReceiver(const QString& aeTitle, int port) : service_(std::make_unique<Service>(aeTitle, port)) {}

MoveReceiver::~MoveReceiver() = default;

void MoveReceiver::Begin(const QString& peerHost, const RetrieveRequest& request)
{
    service_->Begin(peerHost, request);
}

DataSetList MoveReceiver::End()
{
    return service_->End();
}

QStringList MoveReceiver::Refusals() const
{
    return service_->Refusals();
}

int MoveReceiver::Port() const
{
    return service_->Port();
}

} // namespace dicom
