// Load: the game server holds many concurrent clients on loopback.
// - The server side is brasskeep_serve, a child process listening on 127.0.0.1 on ports the system
//   chooses, so its resident memory (/proc/<pid>/status) is the servers' alone.
// - The client side is the real networking client: one PhotonClient per player, each with its own
//   network thread, driven from this thread as the game's main thread drives its one client (the
//   request facade is process-wide, so the players' requests are built and sent here directly).
// - Each player logs in over UDP, authorizes over TCP, starts a campaign battle, and plays its
//   turns at a human pace sped up 100 times: a request 10 to 30 ms after the previous answer. Once
//   done it stays connected until every player is done, so that all of them are held at once.
// - Every response is matched to its request by id: a request unanswered at the end is lost, an
//   answer to a request already answered (or never sent) is duplicated. Round trips run from the
//   send to the answer's handling on this thread.
// Every wait is bounded; the run ends by itself, and the server is stopped (killed when it does
// not stop) on the way out.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/gamedata/loader/game_data_manager.h"
#include "platform/core/log_sink.h"
#include "platform/net/secure_channel.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/account_responses.h"
#include "servers/serve_process.h"
#include "services/link/photon_client.h"

namespace BrasskeepServer::Bench {

namespace {

namespace Net = Platform::Net;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kClients = 500;
// Turns played by each player, two requests each (ready for the turn, end of the turn).
constexpr int kTurns = 30;
constexpr std::int32_t kMission = 1;
// The whole run, and one answer, at most.
constexpr auto kRunLimit = 180s;
constexpr auto kPatience = 10s;
// Players arrive one after another over this time.
constexpr auto kRamp = 1000ms;
// The sweep over the players' queued callbacks sleeps this long between passes.
constexpr auto kSweepPause = 100us;
// Descriptors one player uses at most (a socket, the client's event loop and its wake-ups),
// beside the process's own.
constexpr rlim_t kDescriptorsPerClient = 8;

// A human's pause, 100 times shorter: 10 to 30 ms, spread over the players and their steps.
std::chrono::milliseconds Think(int client, int step) {
    return std::chrono::milliseconds(10 + (client * 31 + step * 17) % 21);
}

// Counts what the clients log; keeps the first errors to show.
class CountingSink final : public Platform::LogSink {
  public:
    void Write(Platform::LogLevel level, std::string_view text) override {
        if (level == Platform::LogLevel::Error) {
            if (errors.size() < 10) {
                errors.emplace_back(text);
            }
            ++errorCount;
        }
    }
    std::vector<std::string> errors;
    std::int64_t errorCount = 0;
};

// The soft descriptor limit raised to the hard one; false when even that cannot hold `needed`.
bool EnoughDescriptors(rlim_t needed, std::string& why) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        why = "getrlimit failed";
        return false;
    }
    if (limit.rlim_cur < needed && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < needed) {
        why = "the descriptor limit is " + std::to_string(limit.rlim_cur) + ", the run needs " +
              std::to_string(needed);
        return false;
    }
    return true;
}

using ServerProcess = Servers::ServeProcess;

// What all players add up to.
struct Tally {
    std::vector<std::int64_t> roundTrips;  // in-battle requests, nanoseconds
    std::vector<std::int64_t> setUpTrips;  // login, authorization, start, ready
    // In-battle requests sent once every player's battle was under way: the steady play, after
    // the arrivals.
    std::vector<std::int64_t> heldTrips;
    bool allHeld = false;
    std::int64_t sent = 0;
    std::int64_t answered = 0;
    std::int64_t duplicated = 0;
    std::int64_t lost = 0;
    std::int64_t refusedOrDropped = 0;
};

// One player: its networking client and the battle it plays.
class Player final : public IPhotonListener {
  public:
    enum class Phase : std::uint8_t {
        Waiting,
        ToLogin,
        LoggingIn,
        LeavingLogin,
        ToGame,
        Authorizing,
        Playing,
        Done,
        Failed
    };

    Player(int index, const ServerProcess& server, Clock::time_point start, Tally& tally)
        : index_(index),
          server_(server),
          start_(start),
          tally_(tally),
          client_(*this, PhotonClient::RealPeers(server.key)) {}

    Phase GetPhase() const { return phase_; }
    bool Held() const { return phase_ == Phase::Playing || phase_ == Phase::Done; }
    // Its battle under way: the start and the ready answered.
    bool InBattle() const { return Held() && step_ > 0; }

    // One pass of this thread: the client's queued callbacks, then whatever is due.
    void Step(Clock::time_point now) {
        for (int i = 0; i < 64 && client_.QueuedActions() > 0; ++i) {
            client_.Update();
        }
        if (phase_ == Phase::Waiting && now >= start_) {
            phase_ = Phase::ToLogin;
            client_.Connect(server_.loginAddress, false);
        }
        if (phase_ == Phase::Playing && !outstanding_ && now >= nextSend_) {
            SendNext();
        }
        if (outstanding_ && now - outstanding_->sentAt > kPatience) {
            Fail();
        }
    }

    void Leave() {
        if (phase_ != Phase::Failed) {
            client_.Disconnect();
        }
    }
    // At the end: what is still unanswered is lost.
    void Close() {
        if (outstanding_) {
            ++tally_.lost;
            outstanding_.reset();
        }
    }

    void OnServerEvent(const std::shared_ptr<AbstractEvent>& /*e*/) override {}

    void OnServerResponse(const AbstractResponse& response) override {
        const Clock::time_point now = Clock::now();
        if (!outstanding_ || outstanding_->uid != response.requestUID) {
            // An answer to nothing waiting: one already answered, or never sent.
            ++tally_.duplicated;
            return;
        }
        ++tally_.answered;
        const std::int64_t trip =
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - outstanding_->sentAt).count();
        (outstanding_->inBattle ? tally_.roundTrips : tally_.setUpTrips).push_back(trip);
        if (outstanding_->inBattle && outstanding_->sentWhileAllHeld) {
            tally_.heldTrips.push_back(trip);
        }
        outstanding_.reset();
        nextSend_ = now + Think(index_, step_);
        switch (response.code) {
            case OperationCodes::Login: {
                const auto* login = dynamic_cast<const Operations::LoginResponse*>(&response);
                if (login == nullptr || !login->gameServerAdress) {
                    Fail();
                    return;
                }
                gameAddress_ = *login->gameServerAdress;
                phase_ = Phase::LeavingLogin;
                client_.Disconnect();
                return;
            }
            case OperationCodes::Authorize: {
                phase_ = Phase::Playing;
                auto start = std::make_unique<StartGameRequest>();
                start->missionId = kMission;
                start->isPvp = false;
                start->selectedArmor = AccountData::ArmorType::PowerArmor;
                queued_ = std::move(start);
                return;
            }
            default:
                return;
        }
    }

    void OnPhotonStateChanged(PhotonClientState state) override {
        switch (state) {
            case PhotonClientState::EncryptionEstablished:
                if (phase_ == Phase::ToLogin) {
                    phase_ = Phase::LoggingIn;
                    auto login = std::make_unique<LoginRequest>();
                    login->login = "load-" + std::to_string(index_);
                    login->deviceId = "device-" + std::to_string(index_);
                    Send(std::move(login), false);
                } else if (phase_ == Phase::ToGame) {
                    phase_ = Phase::Authorizing;
                    auto authorization = std::make_unique<AuthorizationRequest>();
                    authorization->login = "load-" + std::to_string(index_);
                    authorization->deviceId = "device-" + std::to_string(index_);
                    Send(std::move(authorization), false);
                }
                return;
            case PhotonClientState::Disconnected:
                if (phase_ == Phase::LeavingLogin) {
                    phase_ = Phase::ToGame;
                    client_.Connect(gameAddress_, true);
                    return;
                }
                if (phase_ != Phase::Done) {
                    Fail();
                }
                return;
            case PhotonClientState::ConnectionError:
            case PhotonClientState::ConnectionFailed:
                Fail();
                return;
            default:
                return;
        }
    }

  private:
    struct Outstanding {
        std::int64_t uid = 0;
        Clock::time_point sentAt;
        bool inBattle = false;
        bool sentWhileAllHeld = false;
    };

    // The battle's next request: the start and the ready first, then each turn's two.
    void SendNext() {
        if (queued_) {
            Send(std::move(queued_), false);
            return;
        }
        if (!ready_) {
            ready_ = true;
            Send(std::make_unique<ClientReadyRequest>(), false);
            return;
        }
        if (step_ >= 2 * kTurns) {
            phase_ = Phase::Done;
            return;
        }
        if (step_ % 2 == 0) {
            Send(std::make_unique<PlayerReadyForTurn>(step_), true);
        } else {
            // 0 names the unit whose turn it is; the client plays the computer's team too.
            Send(std::make_unique<EndTurnRequest>(), true);
        }
        ++step_;
    }

    void Send(std::unique_ptr<AbstractOperation> request, bool inBattle) {
        outstanding_ = Outstanding{.uid = request->requestUID,
                                   .sentAt = Clock::now(),
                                   .inBattle = inBattle,
                                   .sentWhileAllHeld = tally_.allHeld};
        ++tally_.sent;
        client_.ExecuteRequest(*request);
    }

    void Fail() {
        if (phase_ != Phase::Failed) {
            ++tally_.refusedOrDropped;
            phase_ = Phase::Failed;
        }
    }

    int index_;
    const ServerProcess& server_;
    Clock::time_point start_;
    Tally& tally_;
    Phase phase_ = Phase::Waiting;
    std::string gameAddress_;
    std::optional<Outstanding> outstanding_;
    std::unique_ptr<AbstractOperation> queued_;
    bool ready_ = false;
    int step_ = 0;
    Clock::time_point nextSend_{};
    PhotonClient client_;
};

double Percentile(std::vector<std::int64_t> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return static_cast<double>(values[std::min(at, values.size() - 1)]);
}

// The players' side needs the tables (the answers name missions and cards), read as the server
// reads them.
class ClientData {
  public:
    explicit ClientData(const std::filesystem::path& folder) : store_(folder / "settings") {
        GameData::GameDataManager::SetSettingsStore(&store_);
        GameData::GameDataManager::SetLocalizationTable(&table_);
        GameData::GameDataManager::CheckDataIsLoaded();
    }
    ~ClientData() {
        GameData::GameDataManager::SetSettingsStore(nullptr);
        GameData::GameDataManager::SetLocalizationTable(nullptr);
    }
    ClientData(const ClientData&) = delete;
    ClientData& operator=(const ClientData&) = delete;

  private:
    Platform::SettingsStore store_;
    Platform::LocalizationTable table_;
};

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bk-load-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("load_bench: no temporary folder");
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void Load(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    std::string why;
    if (!EnoughDescriptors(static_cast<rlim_t>(clients) * kDescriptorsPerClient + 64, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    setenv("BRASSKEEP_PACKAGED_DIR", BK_PACKAGED_DIR, 0);
    auto counting = std::make_unique<CountingSink>();
    const CountingSink& sink = *counting;
    std::unique_ptr<Platform::LogSink> previousSink = Platform::LogOutput::SetSink(std::move(counting));
    for (auto _ : state) {
        TempFolder folder;
        std::filesystem::create_directories(folder.Path() / "server");
        std::filesystem::create_directories(folder.Path() / "client");
        const ClientData data(folder.Path() / "client");
        ServerProcess server(BK_SERVE_EXE, folder.Path() / "server");
        Tally tally;
        const Clock::time_point begin = Clock::now();
        std::vector<std::unique_ptr<Player>> players;
        players.reserve(static_cast<std::size_t>(clients));
        for (int i = 0; i < clients; ++i) {
            players.push_back(std::make_unique<Player>(i, server, begin + kRamp * i / clients, tally));
        }
        std::int64_t peakRss = 0;
        std::int64_t heldRss = 0;
        int mostHeld = 0;
        Clock::time_point nextSample = begin;
        const Clock::time_point deadline = begin + kRunLimit;
        Clock::time_point ended{};
        while (Clock::now() < deadline) {
            const Clock::time_point now = Clock::now();
            int held = 0;
            int inBattle = 0;
            int finished = 0;
            for (const auto& player : players) {
                player->Step(now);
                held += player->Held() ? 1 : 0;
                inBattle += player->InBattle() ? 1 : 0;
                const Player::Phase phase = player->GetPhase();
                finished += phase == Player::Phase::Done || phase == Player::Phase::Failed ? 1 : 0;
            }
            mostHeld = std::max(mostHeld, held);
            tally.allHeld = tally.allHeld || inBattle == clients;
            if (now >= nextSample) {
                peakRss = std::max(peakRss, server.Memory("VmRSS"));
                nextSample = now + 100ms;
            }
            if (finished == clients) {
                ended = now;
                heldRss = server.Memory("VmRSS");
                break;
            }
            std::this_thread::sleep_for(kSweepPause);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        const std::int64_t serverPeak = server.Memory("VmHWM");
        const double serverCpu = server.CpuSeconds();
        for (const auto& player : players) {
            player->Close();
            player->Leave();
        }
        const Clock::time_point leaving = Clock::now();
        while (Clock::now() - leaving < 500ms) {
            for (const auto& player : players) {
                player->Step(Clock::now());
            }
            std::this_thread::sleep_for(1ms);
        }
        players.clear();
        state.SetIterationTime(seconds);
        state.counters["clients"] = clients;
        state.counters["held_at_once"] = mostHeld;
        state.counters["requests"] = static_cast<double>(tally.sent);
        state.counters["answered"] = static_cast<double>(tally.answered);
        state.counters["lost"] = static_cast<double>(tally.lost);
        state.counters["duplicated"] = static_cast<double>(tally.duplicated);
        state.counters["dropped_clients"] = static_cast<double>(tally.refusedOrDropped);
        state.counters["battle_p50_us"] = Percentile(tally.roundTrips, 0.5) / 1e3;
        state.counters["battle_p99_us"] = Percentile(tally.roundTrips, 0.99) / 1e3;
        state.counters["held_p50_us"] = Percentile(tally.heldTrips, 0.5) / 1e3;
        state.counters["held_p99_us"] = Percentile(tally.heldTrips, 0.99) / 1e3;
        state.counters["setup_p50_us"] = Percentile(tally.setUpTrips, 0.5) / 1e3;
        state.counters["setup_p99_us"] = Percentile(tally.setUpTrips, 0.99) / 1e3;
        state.counters["server_rss_held_MiB"] = static_cast<double>(heldRss) / 1024;
        state.counters["server_rss_peak_MiB"] = static_cast<double>(std::max(peakRss, serverPeak)) / 1024;
        state.counters["server_cpu_s"] = serverCpu;
        state.counters["client_errors"] = static_cast<double>(sink.errorCount);
        state.counters["run_s"] = seconds;
        if (ended == Clock::time_point{}) {
            state.SkipWithError("load_bench: the run did not end within its limit");
        }
    }
    for (const std::string& line : sink.errors) {
        std::fprintf(stderr, "load_bench: client error: %s\n", line.c_str());
    }
    Platform::LogOutput::SetSink(std::move(previousSink));
}

const int kClientCount = [] {
    const char* text = std::getenv("BRASSKEEP_LOAD_CLIENTS");
    return text != nullptr ? std::max(1, std::atoi(text)) : kClients;
}();

BENCHMARK(Load)
    ->Name("Load/clients")
    ->Arg(kClientCount)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace BrasskeepServer::Bench
