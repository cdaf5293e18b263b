#include "app/headless/online_link.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "app/headless/phone_battle.h"
#include "app/headless/phone_client.h"
#include "battle/driver/game_logic.h"
#include "foundation/files/storage_paths.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "platform/core/engine.h"
#include "presentation/level/level_scene_components.h"
#include "presentation/level/level_scene_setup.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "rules/level/level_data.h"
#include "server/server_game_logic.h"
#include "servers/servers.h"
#include "services/connection/connection_logic.h"
#include "services/link/photon_client.h"
#include "services/link/server_request.h"

namespace BrasskeepApp {

using namespace BrasskeepServer;
using namespace std::chrono_literals;
using BrasskeepClient::GameLogic;

namespace {

constexpr float kMinFrameSeconds = 0.001f;
constexpr float kMaxFrameSeconds = 0.1f;
constexpr auto kAnswerLimit = 20s;
// The scene the client goes back to between battles: nothing but the connection flow.
constexpr const char* kBetweenBattles = "Lobby";

bool Broken(PhotonClientState state) {
    return state == PhotonClientState::ConnectionError || state == PhotonClientState::Disconnected;
}

// Between the networking client and the facade: counts the events the client hands on, and lets the
// battle under way hear each one and wrap its delivery.
class LinkTee final : public IPhotonListener {
  public:
    void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) override {
        ++events;
        if (hearing != nullptr) {
            hearing->Deliver(e, [this, &e] { facade->OnServerEvent(e); });
        } else {
            facade->OnServerEvent(e);
        }
    }
    void OnServerResponse(const AbstractResponse& response) override { facade->OnServerResponse(response); }
    void OnPhotonStateChanged(PhotonClientState state) override { facade->OnPhotonStateChanged(state); }

    IPhotonListener* facade = nullptr;
    EventHearing* hearing = nullptr;  // the battle's, while it lasts
    // Since the rated match's second client came.
    std::int64_t events = 0;
};

// The rated match's second client: what it heard, and the request it still waits on.
class RivalListener final : public IPhotonListener {
  public:
    void OnServerEvent(const std::shared_ptr<AbstractEvent>&) override { ++events; }
    void OnServerResponse(const AbstractResponse& response) override {
        if (response.requestUID == awaited) {
            awaited = 0;
        }
    }
    void OnPhotonStateChanged(PhotonClientState) override {}

    std::int64_t events = 0;
    std::int64_t awaited = 0;
};

}  // namespace

struct Rival {
    explicit Rival(const Platform::Net::PublicKey& key) : client(listener, PhotonClient::RealPeers(key)) {}

    void Send(const AbstractOperation& request) {
        listener.awaited = request.requestUID;
        client.ExecuteRequest(request);
    }
    // Everything it has received, handed on at once: it has no frames of its own.
    void Pump() {
        while (client.QueuedActions() > 0) {
            client.Update();
        }
    }

    RivalListener listener;
    PhotonClient client;
};

struct OnlineLink::State {
    State()
        : folder(MakeScratchDirectory("brasskeep-online")),
          servers(Servers::ServersSettings{.dataFolder = folder / "servers"}),
          engine(Platform::EngineConfig{
              .packagedDir = StoragePaths::PackagedPath(), .dataDir = folder / "client", .screen = {}}) {
        std::filesystem::create_directories(folder / "client");
        BrasskeepClient::RegisterLevelSceneTypes(engine);
        engine.scenes().RegisterScene(kBetweenBattles, [](Platform::Scene&) {});
    }
    ~State() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A frame outside the battles takes the real time since the last one, so the flow's timeouts
    // are seconds of the clock.
    void RealFrame() {
        servers.Service();
        if (rival != nullptr) {
            rival->Pump();
        }
        const auto now = std::chrono::steady_clock::now();
        const float seconds = std::clamp(std::chrono::duration<float>(now - lastFrame).count(),
                                         kMinFrameSeconds, kMaxFrameSeconds);
        lastFrame = now;
        clock.Advance(seconds);
        engine.Step(seconds);
        std::this_thread::sleep_for(1ms);
    }
    template <class Done>
    bool Until(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            RealFrame();
            if (done()) {
                return true;
            }
        }
        return false;
    }
    void AwaitAnswers(const std::string& what) {
        if (!Until([] { return ServerRequest::PendingRequests() == 0; })) {
            throw std::runtime_error("The game server did not answer " + what);
        }
    }
    // The rival's request of that id answered, its frames not the battle's.
    void AwaitRival(const AbstractOperation& request) {
        rival->Send(request);
        if (!Until([this] { return rival->listener.awaited == 0 || Broken(rival->client.GetState()); }) ||
            rival->listener.awaited != 0) {
            throw std::runtime_error("The game server did not answer the second client");
        }
    }

    // The server still owes the client something: an answer to the facade or to the rival, or the
    // events the rival has heard and the first client not yet.
    bool Owed() const {
        return ServerRequest::PendingRequests() > 0 ||
               (rival != nullptr && (rival->listener.awaited != 0 || rival->listener.events != tee.events));
    }
    // Everything the server sent has reached the driver.
    bool Delivered() const {
        return !Owed() && client != nullptr && client->QueuedActions() == 0 &&
               ConnectionLogic::HeldEvents() == 0;
    }
    // A battle's frame, once the networking client holds something to hand on or nothing is owed.
    void BattleFrame() {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        for (;;) {
            servers.Service();
            if (rival != nullptr) {
                rival->Pump();
            }
            if (!Owed() || client->QueuedActions() > 0) {
                break;
            }
            if (Broken(ServerRequest::GetConnectionState()) ||
                (rival != nullptr && Broken(rival->client.GetState()))) {
                throw std::runtime_error("The link to the game server broke during the battle");
            }
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error(rival != nullptr && rival->listener.awaited == 0 &&
                                                 ServerRequest::PendingRequests() == 0
                                             ? "The two clients of the rated match heard different events"
                                             : "The game server stopped answering during the battle");
            }
            std::this_thread::sleep_for(50us);
        }
        clock.Advance(FRAME_SECONDS);
        engine.Step(FRAME_SECONDS);
    }

    std::filesystem::path folder;
    Servers::Servers servers;
    std::unique_ptr<ServerRequest::Hooks> hooks = std::make_unique<ServerRequest::Hooks>();
    FacadeClockScope clock;
    LinkTee tee;
    PhotonClient* client = nullptr;  // the facade's, which owns it
    std::string scene = std::string(ConnectionLogic::SCENE_NAME);
    std::set<std::string> levelScenes;
    SceneHooks previousScenes;
    PhotonClientHooks previousPhotonHooks;
    ServerRequest::NetworkClientFactory previousFactory;
    Platform::Engine engine;
    std::unique_ptr<Rival> rival;
    std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();
};

OnlineLink::OnlineLink() : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.servers.Start();
    s.previousFactory = ServerRequest::SetNetworkClientFactory(
        [&s, key = s.servers.PublicKey()](IPhotonListener& facade) -> std::unique_ptr<INetworkClient> {
            s.tee.facade = &facade;
            auto client = std::make_unique<PhotonClient>(s.tee, PhotonClient::RealPeers(key));
            s.client = client.get();
            return client;
        });
    // The scene changes the flow and the networking client ask for are noted; the link loads the
    // level scenes itself.
    s.previousScenes = ServerRequest::SetSceneHooks(SceneHooks{
        .loadedLevelName = [&s] { return s.scene; },
        .missionParams = {},
        .loadScene = [&s](const std::string& scene) { s.scene = scene; },
        .loadConnectionScene = [&s] { s.scene = std::string(ConnectionLogic::SCENE_NAME); },
        .setDeviceWakeupFromSleep = {},
    });
    s.previousPhotonHooks = PhotonClient::SetHooks(PhotonClientHooks{
        .loadedSceneName = [&s] { return s.scene; },
        .loadConnectionScene = [&s] { s.scene = std::string(ConnectionLogic::SCENE_NAME); },
        .loadScene = [&s](const std::string& scene) { s.scene = scene; },
        .lobbyGameReady = {},
        .canShowMessageBox = {},
        .showMessageBox = {},
    });
    ConnectionLogic::serverConnectionAdress = s.servers.LoginAddress();
    ConnectionLogic& flow = s.engine.CreateObject("Connection").AddComponent<ConnectionLogic>();
    flow.OnReloginClick();
    if (!s.Until(
            [&s] { return s.scene == ConnectionLogic::LOBBY_SCENE && ServerRequest::account != nullptr; })) {
        throw std::runtime_error("The lobby was not reached through the servers on " +
                                 s.servers.LoginAddress());
    }
}

OnlineLink::~OnlineLink() {
    State& s = *state_;
    // Until the disconnect is reported, then the session and its networking client go with the
    // link: the client hands its messages to the link's tee, and its network thread must have
    // nothing left to say once the link is gone.
    ServerRequest::Disconnect();
    s.Until([] {
        const PhotonClientState state = ServerRequest::GetConnectionState();
        return state == PhotonClientState::Disconnected || state == PhotonClientState::ConnectionError;
    });
    ConnectionLogic::SetPhotonListener(nullptr);
    ServerRequest::ResetForTests();
    PhotonClient::SetHooks(std::move(s.previousPhotonHooks));
    ServerRequest::SetSceneHooks(std::move(s.previousScenes));
    ServerRequest::SetNetworkClientFactory(std::move(s.previousFactory));
}

const std::string& OnlineLink::Login() const {
    return ConnectionLogic::DeviceIdInUse();
}

Servers::Servers& OnlineLink::Servers() {
    return state_->servers;
}

BattleOutcome OnlineLink::Play(const BattleOptions& options) {
    RequireMission(options.missionId);
    if (!ServerRequest::IsAuthorized() || ServerRequest::account == nullptr) {
        throw std::runtime_error("Not connected to the game server");
    }
    State& s = *state_;
    const GameData::MissionsDB::Record mission = GameData::MissionsDB::GetShared(options.missionId);
    const SeededScope seeded(options.seed);
    EventHearing hearing(options);
    // However the battle ends: no hearing, no rival, no opponent, and no level scene left. The
    // PvP flag is the next game-ready event's to set.
    struct End {
        State& s;
        ~End() {
            s.tee.hearing = nullptr;
            s.rival.reset();
            ServerRequest::opponentData.reset();
            s.engine.time().SetTimeScale(1.0f);
            s.engine.scenes().LoadScene(kBetweenBattles);
        }
    } end{s};
    s.tee.hearing = &hearing;
    s.scene = std::string(ConnectionLogic::LOBBY_SCENE);

    const AccountData& account = *ServerRequest::account;
    ServerRequest::StartGame(mission->id, account.selectedMates, account.selectedArmor, options.ratedMatch,
                             {});
    s.AwaitAnswers("the start of mission " + std::to_string(mission->id));
    if (options.ratedMatch) {
        s.rival = std::make_unique<Rival>(s.servers.PublicKey());
        s.tee.events = 0;
        s.rival->client.Connect(s.servers.GameAddress(), true);
        if (!s.Until(
                [&s] { return s.rival->client.GetState() == PhotonClientState::EncryptionEstablished; })) {
            throw std::runtime_error("The second client did not reach the game server");
        }
        AuthorizationRequest authorize;
        authorize.login = RIVAL_LOGIN;
        s.AwaitRival(authorize);
        // Paired in arrival order: the first client plays team 0. The second client's game-ready
        // event (before its answer) writes the session and asks for the scene too, so it is handed
        // on, without a frame, before the first client's frames hand on the first's.
        StartGameRequest start;
        start.missionId = mission->id;
        start.isPvp = true;
        start.selectedMates = account.selectedMates;
        start.selectedArmor = account.selectedArmor;
        s.rival->Send(start);
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        while (s.rival->listener.awaited != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("The game server did not pair the rated match of mission " +
                                         std::to_string(mission->id));
            }
            s.servers.Service();
            s.rival->Pump();
            std::this_thread::sleep_for(100us);
        }
        s.scene = std::string(ConnectionLogic::LOBBY_SCENE);
    }
    if (!s.Until([&] { return s.scene == mission->sceneName; }) ||
        ServerRequest::recievedTeamsHumanity == nullptr || s.servers.Game()->BattleOf(Login()) == nullptr) {
        throw std::runtime_error("The game server did not make the battle of mission " +
                                 std::to_string(mission->id));
    }

    if (s.levelScenes.insert(mission->sceneName).second) {
        s.engine.scenes().RegisterSceneFile(mission->sceneName, "Scenes/" + mission->sceneName + ".json");
    }
    s.engine.scenes().LoadScene(mission->sceneName);
    s.engine.time().SetTimeScale(TOP_SPEED);
    GameLogic& driver = BrasskeepClient::AddBattleDriver(s.engine);
    if (driver.FindLevel() == nullptr) {
        throw std::runtime_error("The level scene " + mission->sceneName + " built no battle");
    }
    std::optional<PhonePlayer::Seat> rivalSeat;
    if (s.rival != nullptr) {
        const ClientReadyRequest ready;
        s.rival->Send(ready);
        rivalSeat = PhonePlayer::Seat{
            .team = 1,
            .send = [&s](std::unique_ptr<AbstractGameOperation> request) { s.rival->Send(*request); },
            .busy = [&s] { return s.rival->listener.awaited != 0; },
        };
    }
    BattleOutcome outcome = PlayFrames(driver, *mission, options, hearing,
                                       PhoneFrames{
                                           .step = [&s] { s.BattleFrame(); },
                                           .delivered = [&s] { return s.Delivered(); },
                                           .level = [&s, this]() -> const LevelData* {
                                               const ServerGameLogic* battle =
                                                   s.servers.Game()->BattleOf(Login());
                                               return battle != nullptr ? battle->GetLevel() : nullptr;
                                           },
                                           .rival = std::move(rivalSeat),
                                       });
    if (options.ratedMatch && options.transcript != nullptr) {
        const auto rating = [&s](const std::string& login) {
            const std::optional<AccountData> rated = s.servers.Game()->AccountOf(login);
            return rated ? std::to_string(rated->pvpRating) : std::string("?");
        };
        *options.transcript << "Ratings: team 0 " << rating(Login()) << ", team 1 " << rating(RIVAL_LOGIN)
                            << '\n';
    }
    ServerRequest::AbortGame();
    s.AwaitAnswers("the end of mission " + std::to_string(mission->id));
    return outcome;
}

}  // namespace BrasskeepApp
