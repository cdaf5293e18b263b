#pragma once
// The client end of a connection to one server application. Design note.
//
// - Main thread: Connect, EstablishEncryption, SendOperation and Disconnect only record what to
//   do under the peer's lock (a send may leave at once); they never wait on the network, and they
//   wake the network thread. That thread waits (Wait) on the connection's socket, at most 50 ms,
//   then runs Service, which does the I/O, checks the timers and then calls the listener, outside
//   the lock, with everything that happened since the last call, in order.
// - Connection: the transport comes up (Connected), the owner starts the key exchange
//   (EncryptionEstablished, or EncryptionFailed when the server is not the one whose key is
//   configured). Operations sent before the exchange wait and go out sealed right after it;
//   nothing but the two hello frames ever travels in the clear.
// - Every send is reliable and ordered on the one channel. A send the peer cannot carry (no
//   connection, a frame above the cap) is reported as SendError and dropped.
// - Silence: while connected a ping goes out after each ping interval without a send; when
//   nothing arrives for the disconnect timeout the connection ends with Timeout.
// - A frame that fails to open ends the connection with EncryptionFailed and is never handed on;
//   a frame that opens but breaks its layout ends it with ReceiveException.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/links.h"
#include "platform/net/net_types.h"
#include "platform/net/secure_channel.h"
#include "platform/net/waker.h"

namespace Platform::Net {

struct Frame;

struct PeerSettings {
    Transport transport = Transport::Tcp;
    std::chrono::milliseconds disconnectTimeout{10000};
    std::chrono::milliseconds pingInterval{1000};
    std::uint8_t channelCount = 1;
    std::size_t maxFrameBytes = 512 * 1024;
    // The server's signing key, from configuration.
    PublicKey serverKey{};
};

struct Endpoint {
    std::string host;
    std::uint16_t port = 0;
};

// "host:port" (an IPv6 host in brackets); nullopt when it is not one.
std::optional<Endpoint> ParseEndpoint(const std::string& address);

// What a client of the network needs of a peer, so that a scripted one can stand in for it.
class IPeer {
  public:
    virtual ~IPeer() = default;
    virtual bool Connect(const std::string& address, const std::string& applicationName) = 0;
    virtual bool EstablishEncryption() = 0;
    virtual bool SendOperation(const OperationRequest& request, std::uint8_t channel = 0) = 0;
    virtual void Disconnect() = 0;
    virtual int PingInterval() const = 0;
    virtual void Service() = 0;
    // Until there is work for Service, or `timeout` passes; a peer without sockets only sleeps.
    virtual void Wait(std::chrono::milliseconds timeout) { std::this_thread::sleep_for(timeout); }
    // Makes a Wait return at once (its thread is to stop, or to wait on another peer).
    virtual void Wake() {}
};

class Peer final : public IPeer {
  public:
    enum class State : std::uint8_t { Idle, Connecting, Connected, Exchanging, Established, Closing, Closed };

    static constexpr std::size_t kMaxWaitingOperations = 256;

    Peer(IPeerListener& listener, PeerSettings settings);
    ~Peer() override;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // False (and nothing starts) for a malformed address or a peer already used.
    bool Connect(const std::string& address, const std::string& applicationName) override;
    // False unless the transport is up and no exchange has started.
    bool EstablishEncryption() override;
    // False when the request cannot be carried; SendError follows from the next Service.
    bool SendOperation(const OperationRequest& request, std::uint8_t channel = 0) override;
    // The server is told, and Disconnected follows from the next Service.
    void Disconnect() override;

    State GetState() const;
    int PingInterval() const override { return static_cast<int>(settings_.pingInterval.count()); }
    std::uint8_t ChannelCount() const { return settings_.channelCount; }
    std::chrono::milliseconds DisconnectTimeout() const { return settings_.disconnectTimeout; }

    void Service() override;
    // Until a socket of the connection is ready, a call above recorded work, or `timeout` passes.
    void Wait(std::chrono::milliseconds timeout) override;
    void Wake() override;

  private:
    struct Callback;
    using Clock = std::chrono::steady_clock;

    void HandleLinkEvent(LinkEvent& event, std::vector<Callback>& out);
    void HandleFrame(const Bytes& body, std::vector<Callback>& out);
    bool SendSealed(const Frame& frame);
    void End(StatusCode status, bool tellServer, std::vector<Callback>& out);
    // Outside the lock.
    void Deliver(std::vector<Callback>& out);
    // A status for the next service to report.
    void Record(StatusCode status);

    IPeerListener& listener_;
    const PeerSettings settings_;
    mutable std::mutex mutex_;
    State state_ = State::Idle;
    std::unique_ptr<ClientLink> link_;
    std::unique_ptr<ClientHandshake> handshake_;
    SecureChannel channel_;
    Waker waker_;
    bool sealed_ = false;
    std::vector<OperationRequest> waiting_;
    std::vector<Callback> reported_;
    Clock::time_point lastReceived_{};
    Clock::time_point lastSent_{};
};

}  // namespace Platform::Net
