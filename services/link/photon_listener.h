#pragma once
// Who owns the connection hears it through this listener: the connection flow, or the battle
// driver of a level scene. The request facade forwards to one listener at a time; every call is
// made on the main thread.

#include <cstdint>
#include <memory>
#include <string_view>

namespace BrasskeepServer {

class AbstractEvent;
class AbstractResponse;

enum class PhotonClientState : std::int32_t {
    None = 0,
    Connecting = 1,
    Connected = 2,
    EncryptionEstablished = 3,
    Authorized = 4,
    ConnectionFailed = 5,
    ConnectionError = 6,
    Disconnected = 7,
};

std::string_view EnumName(PhotonClientState value);

class IPhotonListener {
  public:
    virtual ~IPhotonListener() = default;
    virtual void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) = 0;
    // The response is only valid during the call.
    virtual void OnServerResponse(const AbstractResponse& response) = 0;
    // A response read from the network; carriesServerTime: its parameters held the server's time
    // (key 249). Only the request facade minds.
    virtual void OnNetworkResponse(const AbstractResponse& response, bool /*carriesServerTime*/) {
        OnServerResponse(response);
    }
    virtual void OnPhotonStateChanged(PhotonClientState state) = 0;

  protected:
    IPhotonListener() = default;
    IPhotonListener(const IPhotonListener&) = default;
    IPhotonListener& operator=(const IPhotonListener&) = default;
};

// The networking client as the facade drives it. The real-time client fills this seam; until one
// is installed the facade is offline only and every online query answers "not connected".
class INetworkClient {
  public:
    virtual ~INetworkClient() = default;
    // Sends the request's wire form; a request sent while the link is down is the client's to
    // hold or drop.
    virtual void ExecuteRequest(const class AbstractOperation& request) = 0;
    // The per-frame step on the main thread: at most one queued network callback.
    virtual void Update() = 0;
    virtual void Connect(std::string_view connectionString, bool isTcp) = 0;
    virtual void Disconnect() = 0;
    virtual PhotonClientState GetState() const = 0;
    virtual bool IsAuthorized() const = 0;
    virtual int GetPing() const = 0;

  protected:
    INetworkClient() = default;
    INetworkClient(const INetworkClient&) = default;
    INetworkClient& operator=(const INetworkClient&) = default;
};

}  // namespace BrasskeepServer
