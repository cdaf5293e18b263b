#pragma once
// What a connection to a server application carries, in the peer's own terms: operation
// requests, operation responses and events, each with a code and its parameters. The parameters
// are the bytes of the caller's wire form (byte keys to typed values); the peer carries them whole
// and never reads them, so it knows nothing of the game.

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Net {

using Bytes = std::vector<std::uint8_t>;

enum class Transport : std::uint8_t { Udp, Tcp };

// The statuses a peer reports through IPeerListener::OnStatusChanged.
enum class StatusCode : int {
    ConnectFailed = 1022,
    ConnectRefused = 1023,
    Connected = 1024,
    Disconnected = 1025,
    Exception = 1026,
    QueueOutgoingReliableWarning = 1027,
    QueueOutgoingUnreliableWarning = 1029,
    SendError = 1030,
    QueueOutgoingAcksWarning = 1031,
    QueueIncomingReliableWarning = 1033,
    QueueIncomingUnreliableWarning = 1035,
    QueueSentWarning = 1037,
    ReceiveException = 1039,
    Timeout = 1040,
    DisconnectedByServer = 1041,
    DisconnectedByServerUserLimit = 1042,
    DisconnectedByServerLogic = 1043,
    EncryptionEstablished = 1048,
    EncryptionFailed = 1049,
};

struct OperationRequest {
    std::uint8_t code = 0;
    Bytes parameters{};

    friend bool operator==(const OperationRequest&, const OperationRequest&) = default;
};

struct OperationResponse {
    std::uint8_t code = 0;
    std::int16_t returnCode = 0;
    std::string debugMessage{};
    Bytes parameters{};

    friend bool operator==(const OperationResponse&, const OperationResponse&) = default;
};

struct EventData {
    std::uint8_t code = 0;
    Bytes parameters{};

    friend bool operator==(const EventData&, const EventData&) = default;
};

enum class DebugLevel : std::uint8_t { Error, Warning, Info };

// Called on the thread that runs Peer::Service, from inside that call, never under the peer's lock.
class IPeerListener {
  public:
    virtual ~IPeerListener() = default;
    virtual void DebugReturn(DebugLevel level, const std::string& message) = 0;
    virtual void OnOperationResponse(const OperationResponse& response) = 0;
    virtual void OnStatusChanged(StatusCode statusCode) = 0;
    virtual void OnEvent(const EventData& eventData) = 0;
};

}  // namespace Platform::Net
