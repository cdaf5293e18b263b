#pragma once
// The login server: over UDP on the peer's server end, it answers each login request with the
// game server's address, on the login channel (a typed JSON message under key 127 of an event),
// as the client's converter reads it. A request of any other code is answered with the channel's
// generic error message. One thread: Service polls the peer and sends the answers that are due.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/peer_server.h"
#include "protocol/login/messages.h"
#include "servers/server_faults.h"

namespace BrasskeepServer::Servers {

struct LoginServerSettings {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;  // 0: the system chooses
    Platform::Net::ServerIdentity identity;
    // The game server's address the answer names.
    std::function<std::string()> gameServerAddress{};
    // The faults in force, read at every request.
    std::function<ServerFaults()> faults{};
};

class LoginServer final : public Platform::Net::IPeerServerListener {
  public:
    // Logins connected at once.
    static constexpr std::size_t MAX_CLIENTS = 1024;

    explicit LoginServer(LoginServerSettings settings);
    ~LoginServer() override;
    LoginServer(const LoginServer&) = delete;
    LoginServer& operator=(const LoginServer&) = delete;

    std::uint16_t Port() const { return peer_.Port(); }
    std::size_t ClientCount() const { return peer_.ClientCount(); }
    // Logins received, answered or not.
    std::int32_t LoginsReceived() const;

    void Service();
    // What a thread waiting for this server's work needs (PeerServer::PrepareWait), and when the
    // next delayed answer is due.
    bool PrepareWait(std::vector<Platform::Net::WaitHandle>& handles) { return peer_.PrepareWait(handles); }
    void FinishWait() { peer_.FinishWait(); }
    void Wake() { peer_.Wake(); }
    std::chrono::steady_clock::time_point NextDue() const;

    // The event that carries a login-channel message.
    static Platform::Net::EventData ChannelEvent(const BrasskeepCommon::IMessage& message);

    void OnClientConnected(Platform::Net::ClientId client) override;
    void OnOperationRequest(Platform::Net::ClientId client,
                            const Platform::Net::OperationRequest& request) override;
    void OnClientDisconnected(Platform::Net::ClientId client, Platform::Net::StatusCode reason) override;

  private:
    struct Answer {
        std::chrono::steady_clock::time_point due;
        Platform::Net::ClientId client = 0;
        Platform::Net::EventData event;
    };

    LoginServerSettings settings_;
    Platform::Net::PeerServer peer_;
    mutable std::mutex mutex_;
    std::vector<Answer> answers_;
    std::int32_t logins_ = 0;
};

}  // namespace BrasskeepServer::Servers
