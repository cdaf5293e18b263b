#pragma once
// The server end: accepts connections on one port, answers each client's key exchange with the
// server's signing key, then carries sealed requests in and responses and events out, with the
// same frames, cap and silence check as the client's peer (peer.h). Service does the I/O and
// calls the listener outside the lock; sends may come from any thread, and wake Run's wait.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/net/links.h"
#include "platform/net/net_types.h"
#include "platform/net/secure_channel.h"
#include "platform/net/waker.h"

namespace Platform::Net {

struct Frame;
using ClientId = std::uint32_t;

class IPeerServerListener {
  public:
    virtual ~IPeerServerListener() = default;
    // After the client's key exchange.
    virtual void OnClientConnected(ClientId client) = 0;
    virtual void OnOperationRequest(ClientId client, const OperationRequest& request) = 0;
    virtual void OnClientDisconnected(ClientId client, StatusCode reason) = 0;
};

struct PeerServerSettings {
    Transport transport = Transport::Tcp;
    std::string address = "127.0.0.1";
    // 0 lets the system choose; Port() tells which.
    std::uint16_t port = 0;
    ServerIdentity identity;
    // Clients naming another application are turned away; empty accepts any.
    std::string applicationName;
    std::chrono::milliseconds disconnectTimeout{10000};
    std::size_t maxFrameBytes = 512 * 1024;
    // UDP only (LinkSettings::maxClients).
    std::size_t maxClients = 64;
    // A client's answers its socket has not taken yet (LinkSettings::maxUnsentBytes).
    std::size_t maxUnsentBytes = 4 * 1024 * 1024;
    // A connection that has not finished its key exchange within this time ends; one address has
    // this many such connections at most, so that it cannot take every slot.
    std::chrono::milliseconds handshakeTimeout{3000};
    std::size_t maxPendingPerAddress = 256;
};

class PeerServer {
  public:
    PeerServer(IPeerServerListener& listener, PeerServerSettings settings);
    ~PeerServer();
    PeerServer(const PeerServer&) = delete;
    PeerServer& operator=(const PeerServer&) = delete;

    std::uint16_t Port() const { return port_; }

    // False when the client is gone or the frame is above the cap.
    bool SendResponse(ClientId client, const OperationResponse& response);
    bool SendEvent(ClientId client, const EventData& eventData);
    // The client reports `reason` (one of the disconnected-by-server statuses).
    void DisconnectClient(ClientId client, StatusCode reason = StatusCode::DisconnectedByServerLogic);
    std::size_t ClientCount() const;

    void Service();
    // Until a socket is ready, a send from another thread is waiting, or `timeout` passes.
    void Wait(std::chrono::milliseconds timeout);
    // Services whenever Wait returns, at least every `period`, until stop is requested.
    void Run(std::stop_token stop, std::chrono::milliseconds period = std::chrono::milliseconds(5));

    // One thread waiting on several servers (WaitOnAny): PrepareWait arms this server's wait and
    // adds what it waits on; false when work is waiting already, and the thread must not block.
    // FinishWait follows the wait either way.
    bool PrepareWait(std::vector<WaitHandle>& handles);
    void FinishWait();
    // Makes a wait return (a stop asked from another thread).
    void Wake();

  private:
    struct Client;
    struct Callback;
    using Clock = std::chrono::steady_clock;

    // One poll of the links, its events handled.
    void Poll(std::vector<Callback>& out);
    void HandleFrame(ClientId id, Client& client, const Bytes& body, std::vector<Callback>& out);
    bool SendFrame(ClientId client, const Frame& frame);
    bool SendSealed(ClientId id, Client& client, const std::vector<std::uint8_t>& body);
    void Drop(ClientId id, StatusCode reason, bool flush, std::vector<Callback>& out);
    void Admit(const LinkEvent& event);
    // The client's key exchange is over, or it is gone.
    void EndPending(Client& client);
    // Outside the lock.
    void Deliver(const std::vector<Callback>& out);

    IPeerServerListener& listener_;
    const PeerServerSettings settings_;
    mutable std::mutex mutex_;
    std::unique_ptr<ServerLinks> links_;
    std::uint16_t port_ = 0;
    std::map<ClientId, Client> clients_;
    // The connections of each address still in their key exchange.
    std::map<std::string, std::size_t> pending_;
    Clock::time_point lastSilenceCheck_{};
    Waker waker_;
};

}  // namespace Platform::Net
