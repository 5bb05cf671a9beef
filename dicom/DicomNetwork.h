#pragma once
// Requests to one DICOM server on DCMTK's DcmSCU: query (C-FIND), retrieve
// (C-MOVE to our own receiver, or C-GET) and store (C-STORE). Every step has
// a time limit, so a dead or silent server ends in an error instead of a
// frozen window, and the status of every response is checked: a refusal or
// a failed sub-operation is an error, never "no objects".

#include "dicom/DicomDataSet.h"
#include "dicom/FrameRenderer.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class DcmDataset;

namespace dicom {

class MoveReceiver;

// A request could not be made or the server refused it. The text is what
// the source's warning shows.
class DicomNetworkError : public DicomError {
public:
    using DicomError::DicomError;
};

struct DicomPeer {
    QString callingAe; // this workstation
    QString calledAe;  // the server
    QString host;
    int port = 0;
    // Seconds allowed for the TCP connect, the association and each message.
    int connectTimeout = 3;
    int associationTimeout = 3;
    int messageTimeout = 10;

    // "AE, host: port", as the source is named in lists.
    QString Describe() const;
};

using DataSetList = std::vector<std::shared_ptr<IDicomDataSet>>;

// What a retrieve may bring: the requested SOP instances of one patient.
// Anything else that arrives is refused, whoever sends it.
struct RetrieveRequest {
    QSet<QString> sopInstanceUids;
    QString patientId;

    // Empty when the object is welcome, else why not.
    QString Refusal(DcmDataset& object) const;
};

// The identifier's (0008,0052) picks the information model: PATIENT queries
// go to Patient Root, all others to Study Root.
DataSetList Find(const DicomPeer& peer, const IDicomDataSet& identifier);
// C-MOVE with `peer.callingAe` as destination; the objects arrive at
// `receiver` while the request is outstanding. Raises when the server
// reports a failure or failed sub-operations, or when a requested object
// did not arrive.
DataSetList Move(const DicomPeer& peer, const IDicomDataSet& identifier, const RetrieveRequest& request,
                 MoveReceiver& receiver);
// C-GET on the same association; `sopClasses` are the storage classes we
// offer to receive.
DataSetList Get(const DicomPeer& peer, const IDicomDataSet& identifier, const RetrieveRequest& request,
                const QStringList& sopClasses);
// C-STORE of one object; success only on status 0000 or B0xx.
void Store(const DicomPeer& peer, IDicomDataSet& object);

// Once per process, before the first association or receiver: the codecs,
// and Nagle's algorithm off (it delays the small PDUs of a query by up to
// 40 ms each; DCMTK reads TCP_NODELAY from the environment, which is set
// here unless the user set it).
void PrepareNetwork();

// The transfer syntaxes we take in: uncompressed, deflated, RLE, JPEG,
// JPEG-LS and JPEG 2000.
const std::vector<const char*>& ReceivedTransferSyntaxes();

// A copy of a received dataset in our dataset type.
std::shared_ptr<IDicomDataSet> ToDataSet(const DcmDataset& dataset);

} // namespace dicom
