/*
 * Runs the login server and the game server as a pair, either stepped by the host through Service
 * and Wait or by one thread of its own. Both modes share ServiceBoth and WaitForWork, which
 * service the two servers and then sleep until a socket, a wake-up or a due time needs them. The
 * mutex guards the faults, the advertised address and the stored game port, which the servers read
 * back through callbacks. The server pointers have no lock, so they change only while the service
 * thread is stopped.
 */
#include "servers/servers.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace BrasskeepServer::Servers {

namespace {

std::string AddressOf(const std::string& host, std::uint16_t port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

Servers::Servers(ServersSettings settings)
    : settings_(std::move(settings)),
      identity_(settings_.identity ? *settings_.identity : Platform::Net::ServerIdentity::Generate()),
      advertised_(settings_.advertisedGameAddress) {
    if (settings_.dataFolder.empty()) {
        throw std::invalid_argument("Servers: no data folder");
    }
}

Servers::~Servers() {
    Stop();
}

void Servers::Start() {
    if (IsRunning()) {
        return;
    }
    // The address is asked for through a callback, not passed as a value: with port 0 the game
    // port is unknown until StartGame has run.
    login_ = std::make_unique<LoginServer>(LoginServerSettings{
        .address = settings_.address,
        .port = settings_.loginPort,
        .identity = identity_,
        .gameServerAddress =
            [this] {
                const std::lock_guard lock(mutex_);
                return advertised_ ? *advertised_ : AddressOf(settings_.address, settings_.gamePort);
            },
        .faults = [this] { return Faults(); },
    });
    try {
        StartGame(settings_.gamePort);
    } catch (...) {
        // IsRunning looks at game_ alone, so a login server left behind here would keep listening
        // while the pair counts as stopped.
        login_.reset();
        throw;
    }
    StartThreads();
}

void Servers::StartGame(std::uint16_t port) {
    game_ = std::make_unique<GameServer>(GameServerSettings{
        .address = settings_.address,
        .port = port,
        .identity = identity_,
        .dataFolder = settings_.dataFolder,
        .faults = [this] { return Faults(); },
        .authorizationData = settings_.authorizationData,
        .releaseAfter = settings_.releaseAfter,
    });
    // The port the system chose replaces the 0 in the settings, so the login callback can name it
    // and a later Start asks for the same one.
    const std::lock_guard lock(mutex_);
    settings_.gamePort = game_->Port();
}

void Servers::Stop() {
    // The service thread uses both pointers without a lock, so it must have ended before either
    // server is destroyed.
    StopThreads();
    game_.reset();
    login_.reset();
}

void Servers::RestartGameServer() {
    if (!IsRunning()) {
        throw std::logic_error("Servers: not running");
    }
    StopThreads();
    // Read before the reset, since the port is asked of the server about to be destroyed.
    const std::uint16_t port = game_->Port();
    game_.reset();
    StartGame(port);
    StartThreads();
}

void Servers::Service() {
    if (settings_.threaded) {
        throw std::logic_error("Servers: threaded servers service themselves");
    }
    ServiceBoth();
}

void Servers::Wait(std::chrono::milliseconds timeout) {
    if (settings_.threaded) {
        throw std::logic_error("Servers: threaded servers service themselves");
    }
    WaitForWork(timeout);
}

void Servers::ServiceBoth() {
    if (login_ != nullptr) {
        login_->Service();
    }
    if (game_ != nullptr) {
        game_->Service();
    }
}

void Servers::WaitForWork(std::chrono::milliseconds timeout) {
    if (login_ == nullptr || game_ == nullptr) {
        std::this_thread::sleep_for(timeout);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto due = std::min(login_->NextDue(), game_->NextDue());
    if (due <= now) {
        return;
    }
    // Rounded up, so the wait does not end just short of the due time and spin: with 12.3 ms left
    // and a timeout of 50 ms it waits 13 ms.
    if (due - now < timeout) {
        timeout = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    }
    std::vector<Platform::Net::WaitHandle> handles;
    // Both armed, or neither waits: a server with work waiting must not be kept from it.
    const bool loginIdle = login_->PrepareWait(handles);
    const bool gameIdle = game_->PrepareWait(handles);
    if (loginIdle && gameIdle) {
        Platform::Net::WaitOnAny(handles, timeout);
    }
    login_->FinishWait();
    game_->FinishWait();
}

void Servers::StartThreads() {
    if (!settings_.threaded) {
        return;
    }
    serviceThread_ = std::jthread([this](std::stop_token stop) {
        // Without the wake-up, a stop request would sit out the rest of the current wait.
        const std::stop_callback wake(stop, [this] {
            login_->Wake();
            game_->Wake();
        });
        while (!stop.stop_requested()) {
            ServiceBoth();
            WaitForWork(SERVICE_PERIOD);
        }
    });
}

void Servers::StopThreads() {
    // Assigning an empty jthread requests stop on the old thread and joins it, so the thread has
    // ended when this returns; with no thread running it does nothing.
    serviceThread_ = {};
}

std::string Servers::LoginAddress() const {
    return login_ != nullptr ? AddressOf(settings_.address, login_->Port()) : std::string{};
}

std::string Servers::GameAddress() const {
    return game_ != nullptr ? AddressOf(settings_.address, game_->Port()) : std::string{};
}

void Servers::SetFaults(ServerFaults faults) {
    const std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
}

ServerFaults Servers::Faults() const {
    const std::lock_guard lock(mutex_);
    return faults_;
}

void Servers::AdvertiseGameAddress(std::string address) {
    const std::lock_guard lock(mutex_);
    advertised_ = std::move(address);
}

}  // namespace BrasskeepServer::Servers
