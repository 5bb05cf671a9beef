#pragma once
// The receiver of moved objects: a storage service on the configured local
// port that takes objects only while a move is outstanding, only from the
// server that was asked, and only the requested objects of the asked
// patient. Everything else is refused and noted.

#include "dicom/DicomNetwork.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace dicom {

// The C-STORE status of a refused object: "Refused: Not Authorized".
inline constexpr std::uint16_t kStoreRefusedNotAuthorized = 0x0124;

class MoveReceiver {
public:
    // Listens on `port` of every interface with `aeTitle` until destroyed;
    // raises DicomNetworkError when the port cannot be opened.
    MoveReceiver(const QString& aeTitle, int port);
    ~MoveReceiver();
    MoveReceiver(const MoveReceiver&) = delete;
    MoveReceiver& operator=(const MoveReceiver&) = delete;

    // Opens the window for one move: associations are then accepted from
    // the addresses of `peerHost`, objects kept when `request` wants them.
    void Begin(const QString& peerHost, const RetrieveRequest& request);
    // Closes the window; the objects kept since Begin.
    DataSetList End();
    // Why objects or associations were refused, oldest first.
    QStringList Refusals() const;

    int Port() const;

private:
    class Service;
    std::unique_ptr<Service> service_;
};

} // namespace dicom
