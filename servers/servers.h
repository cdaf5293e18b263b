#pragma once
// Both servers in one process, on one identity and one data folder: what the executable runs and
// what tests start on 127.0.0.1 with ports the system chooses. Design note.
//
// - Pumped (the default) nothing runs on its own: the host calls Service from its own thread,
//   between the client's frames, and may Wait between them for either server's work. That is the
//   form for a host that also runs the client, since the rules state is process-wide and meant
//   for one thread (game_server.h).
// - Threaded, one thread services both servers whenever either has work (a socket ready, a send
//   from another thread, a delayed answer due), and at least every SERVICE_PERIOD, for a process
//   that runs nothing else. One thread, not one each: reading a login request reads the rules
//   state the game server's requests set.
// - Faults are set at any moment from any thread and read by the servers at every message.
// - RestartGameServer stops the game server, dropping every connection and battle, and starts a
//   new one on the same port and data folder: the accounts remain, the battles do not.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/net/secure_channel.h"
#include "servers/game_server.h"
#include "servers/login_server.h"
#include "servers/server_faults.h"

namespace BrasskeepServer::Servers {

struct ServersSettings {
    std::string address = "127.0.0.1";
    std::uint16_t loginPort = 0;  // 0: the system chooses
    std::uint16_t gamePort = 0;
    std::filesystem::path dataFolder{};  // required
    // Generated when absent.
    std::optional<Platform::Net::ServerIdentity> identity{};
    bool threaded = false;
    // The game-server address the login answer names, when clients reach it through something
    // else (a faulty link); the game server's own address otherwise.
    std::optional<std::string> advertisedGameAddress{};
    std::optional<OrderedMap<std::string, std::vector<std::uint8_t>>> authorizationData{};
    // GameServerSettings::releaseAfter.
    std::chrono::milliseconds releaseAfter{30000};
};

class Servers {
  public:
    // The longest wait between services: the silence checks need no finer step.
    static constexpr std::chrono::milliseconds SERVICE_PERIOD{50};

    explicit Servers(ServersSettings settings);
    ~Servers();
    Servers(const Servers&) = delete;
    Servers& operator=(const Servers&) = delete;

    // Both listening when it returns; throws when a port cannot be taken.
    void Start();
    void Stop();
    bool IsRunning() const { return game_ != nullptr; }
    void RestartGameServer();
    // Pumped: one step of both servers.
    void Service();
    // Pumped: until either server has work, or `timeout` passes.
    void Wait(std::chrono::milliseconds timeout);

    std::string LoginAddress() const;
    std::string GameAddress() const;
    const Platform::Net::PublicKey& PublicKey() const { return identity_.publicKey; }
    const Platform::Net::ServerIdentity& Identity() const { return identity_; }

    void SetFaults(ServerFaults faults);
    ServerFaults Faults() const;
    // Changes the advertised address (a faulty link started after the servers).
    void AdvertiseGameAddress(std::string address);

    // Null while stopped. Pumped only, or while the threads are stopped: they are not thread-safe.
    GameServer* Game() { return game_.get(); }
    LoginServer* Login() { return login_.get(); }

  private:
    void StartGame(std::uint16_t port);
    void ServiceBoth();
    void WaitForWork(std::chrono::milliseconds timeout);
    void StartThreads();
    void StopThreads();

    ServersSettings settings_;
    Platform::Net::ServerIdentity identity_;
    mutable std::mutex mutex_;  // the faults and the advertised address
    ServerFaults faults_;
    std::optional<std::string> advertised_;
    std::unique_ptr<LoginServer> login_;
    std::unique_ptr<GameServer> game_;
    std::jthread serviceThread_;
};

}  // namespace BrasskeepServer::Servers
