#include "app/headless/online_link.h"

#include <algorithm>
#include <atomic>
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
#include "battle/logic/logic_processor.h"
#include "battle/views/i_unit.h"
#include "foundation/files/local_files.h"
#include "foundation/files/storage_paths.h"
#include "foundation/files/streams.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/io/binary_reader.h"
#include "platform/core/engine.h"
#include "platform/net/peer.h"
#include "presentation/level/level_scene_components.h"
#include "presentation/level/level_scene_setup.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/battle_responses.h"
#include "quests/quest_event_manager.h"
#include "rules/level/level_data.h"
#include "server/saved_game.h"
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
constexpr auto kLoginLimit = std::chrono::seconds(OnlineLink::LOGIN_LIMIT_SECONDS);
// A rated match against servers apart waits this long for its rival to come.
constexpr auto kPairingLimit = 120s;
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
    void OnServerResponse(const AbstractResponse& response) override {
        if (savedGameUID != 0 && response.requestUID == savedGameUID) {
            savedGameUID = 0;
            const auto* answer = dynamic_cast<const ReconnectGameResponse*>(&response);
            savedGame = answer != nullptr ? answer->savedGame : std::vector<std::uint8_t>{};
            return;  // the link's own question: the flow never sees it
        }
        facade->OnServerResponse(response);
    }
    void OnPhotonStateChanged(PhotonClientState state) override { facade->OnPhotonStateChanged(state); }

    IPhotonListener* facade = nullptr;
    // The link's question for the server's saved game, until answered, and the answer.
    std::int64_t savedGameUID = 0;
    std::vector<std::uint8_t> savedGame;
    EventHearing* hearing = nullptr;  // the battle's, while it lasts
    // Since the rated match's second client came.
    std::int64_t events = 0;
};

// A peer whose last status the link reads, so a failed way in can say why (a key that did not
// match ends the exchange with EncryptionFailed). The status comes from the network thread.
class WatchedPeer final : public Platform::Net::IPeer, private Platform::Net::IPeerListener {
  public:
    WatchedPeer(Platform::Net::IPeerListener& listener, std::atomic<int>& status,
                const PhotonClient::PeerFactory& real, Platform::Net::Transport transport)
        : listener_(listener), status_(status), peer_(real(*this, transport)) {}

    bool Connect(const std::string& address, const std::string& applicationName) override {
        return peer_->Connect(address, applicationName);
    }
    bool EstablishEncryption() override { return peer_->EstablishEncryption(); }
    bool SendOperation(const Platform::Net::OperationRequest& request, std::uint8_t channel) override {
        return peer_->SendOperation(request, channel);
    }
    void Disconnect() override { peer_->Disconnect(); }
    int PingInterval() const override { return peer_->PingInterval(); }
    void Service() override { peer_->Service(); }
    void Wait(std::chrono::milliseconds timeout) override { peer_->Wait(timeout); }
    void Wake() override { peer_->Wake(); }

  private:
    void DebugReturn(Platform::Net::DebugLevel level, const std::string& message) override {
        listener_.DebugReturn(level, message);
    }
    void OnOperationResponse(const Platform::Net::OperationResponse& response) override {
        listener_.OnOperationResponse(response);
    }
    void OnStatusChanged(Platform::Net::StatusCode statusCode) override {
        status_ = static_cast<int>(statusCode);
        listener_.OnStatusChanged(statusCode);
    }
    void OnEvent(const Platform::Net::EventData& eventData) override { listener_.OnEvent(eventData); }

    Platform::Net::IPeerListener& listener_;
    std::atomic<int>& status_;
    std::unique_ptr<Platform::Net::IPeer> peer_;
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
    explicit State(const std::optional<ServedServers>& served)
        : folder(MakeScratchDirectory("brasskeep-online")),
          engine(Platform::EngineConfig{
              .packagedDir = StoragePaths::PackagedPath(), .dataDir = folder / "client", .screen = {}}) {
        if (served) {
            loginAddress = served->loginAddress;
            key = served->key;
        } else {
            servers.emplace(Servers::ServersSettings{.dataFolder = folder / "servers"});
            servers->Start();
            loginAddress = servers->LoginAddress();
            key = servers->PublicKey();
        }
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
    void Service() {
        if (servers) {
            servers->Service();
        }
    }
    void RealFrame() {
        Service();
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
    bool Until(Done done, std::chrono::steady_clock::duration limit = kAnswerLimit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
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
    // A rated match's rival apart has the turn, and this copy has played all there is.
    bool RivalApartPlays() const {
        if (!ratedApart || driver == nullptr || !Delivered() || driver->HeldEventsCount() > 0 ||
            driver->IsMissionStarting() || driver->IsGameFinished() ||
            driver->GetLogicProcessor()->IsWorking()) {
            return false;
        }
        const BrasskeepClient::IUnit* current = driver->GetCurrentUnit();
        return current != nullptr && !driver->IsOurTeam(current->GetTeam());
    }
    // A battle's frame, once the networking client holds something to hand on or nothing is owed.
    void BattleFrame() {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        for (;;) {
            Service();
            if (rival != nullptr) {
                rival->Pump();
            }
            if (client->QueuedActions() > 0 || (!Owed() && !RivalApartPlays())) {
                break;
            }
            if (Broken(ServerRequest::GetConnectionState()) ||
                (rival != nullptr && Broken(rival->client.GetState()))) {
                throw std::runtime_error("The link to the game server broke during the battle");
            }
            if (std::chrono::steady_clock::now() > deadline) {
                if (!Owed()) {
                    throw std::runtime_error("The rival of the rated match stopped playing");
                }
                throw std::runtime_error(rival != nullptr && rival->listener.awaited == 0 &&
                                                 ServerRequest::PendingRequests() == 0
                                             ? "The two clients of the rated match heard different events"
                                             : "The game server stopped answering during the battle");
            }
            std::this_thread::sleep_for(servers ? 50us : 200us);
        }
        clock.Advance(FRAME_SECONDS);
        engine.Step(FRAME_SECONDS);
    }

    // The game server's level of the battle as its saved game tells it, asked between frames; none
    // when an event came before the answer (the copy has yet to play it).
    const LevelData* SavedLevel() {
        const std::int64_t eventsBefore = tee.events;
        const ReconnectGameRequest question;
        tee.savedGameUID = question.requestUID;
        tee.savedGame.clear();
        client->ExecuteRequest(question);
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        while (tee.savedGameUID != 0) {
            if (Broken(client->GetState()) || std::chrono::steady_clock::now() > deadline) {
                tee.savedGameUID = 0;
                throw std::runtime_error(
                    "The game server did not answer the check's question for its battle");
            }
            if (client->QueuedActions() > 0) {
                client->Update();
            } else {
                std::this_thread::sleep_for(100us);
            }
        }
        if (tee.events != eventsBefore || tee.savedGame.empty()) {
            return nullptr;
        }
        // Built as the battle driver builds a resumed battle's level.
        const std::unique_ptr<MemoryStream> levelStream = Utils::LoadBinary("/Export/" + levelScene);
        if (levelStream == nullptr) {
            return nullptr;
        }
        const std::vector<std::uint8_t> levelBytes = std::move(*levelStream).Take();
        auto level =
            std::make_unique<LevelData>(*ServerRequest::account, ServerRequest::missionData.get(), nullptr);
        level->SetTeamsHumanity(ServerRequest::recievedTeamsHumanity);
        QuestEvents::QuestEventManager::InstallOn(*level, ServerRequest::account.get());
        BinaryReader levelReader(levelBytes);
        level->Init(levelReader, true);
        BinaryReader savedReader(tee.savedGame);
        SavedGame::LoadSavedGame(savedReader, *level);
        savedLevel = std::move(level);
        return savedLevel.get();
    }

    std::filesystem::path folder;
    std::optional<Servers::Servers> servers;  // none against servers apart
    std::string loginAddress;
    Platform::Net::PublicKey key{};
    std::atomic<int> peerStatus{0};
    bool ratedApart = false;
    GameLogic* driver = nullptr;  // the battle's, while it lasts
    std::string levelScene;
    std::unique_ptr<LevelData> savedLevel;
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

OnlineLink::OnlineLink() : OnlineLink(std::nullopt) {}

OnlineLink::OnlineLink(const ServedServers& served) : OnlineLink(std::optional<ServedServers>(served)) {}

OnlineLink::OnlineLink(const std::optional<ServedServers>& served) : state_(std::make_unique<State>(served)) {
    State& s = *state_;
    s.previousFactory = ServerRequest::SetNetworkClientFactory(
        [&s](IPhotonListener& facade) -> std::unique_ptr<INetworkClient> {
            s.tee.facade = &facade;
            auto peers = [&s, real = PhotonClient::RealPeers(s.key)](Platform::Net::IPeerListener& listener,
                                                                     Platform::Net::Transport transport) {
                return std::make_unique<WatchedPeer>(listener, s.peerStatus, real, transport);
            };
            auto client = std::make_unique<PhotonClient>(s.tee, std::move(peers));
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
    ConnectionLogic::serverConnectionAdress = s.loginAddress;
    ConnectionLogic& flow = s.engine.CreateObject("Connection").AddComponent<ConnectionLogic>();
    const auto start = std::chrono::steady_clock::now();
    flow.OnReloginClick();
    std::optional<ConnectionDialog> failed;
    const bool reached = s.Until(
        [&] {
            const std::optional<ConnectionDialog> dialog = flow.CurrentDialog();
            if (dialog && *dialog != ConnectionDialog::Status) {
                failed = dialog;
                return true;
            }
            return s.scene == ConnectionLogic::LOBBY_SCENE && ServerRequest::account != nullptr;
        },
        kLoginLimit);
    if (reached && !failed) {
        return;
    }
    // Whatever ended the way in, the session goes before the link does.
    ServerRequest::Disconnect();
    s.Until([] { return Broken(ServerRequest::GetConnectionState()); }, 2s);
    const std::string where = " (login server " + s.loginAddress + ")";
    std::string why;
    if (s.peerStatus == static_cast<int>(Platform::Net::StatusCode::EncryptionFailed)) {
        why = "The servers' key is not the key given: the connection was refused" + where;
    } else if (failed == ConnectionDialog::ServersUnavailable || failed == ConnectionDialog::WrongBuild) {
        why = std::string("The log-in was refused: ") +
              (failed == ConnectionDialog::WrongBuild ? "the client is too old for the servers"
                                                      : "the servers are unavailable") +
              where;
    } else {
        const auto waited =
            std::chrono::ceil<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        why =
            "No answer from the servers" + where + ": given up after " + std::to_string(waited) + " seconds";
    }
    Release();
    throw std::runtime_error(why);
}

OnlineLink::~OnlineLink() {
    if (state_ == nullptr) {
        return;  // released by a failed way in
    }
    State& s = *state_;
    // Until the disconnect is reported, then the session and its networking client go with the
    // link: the client hands its messages to the link's tee, and its network thread must have
    // nothing left to say once the link is gone.
    ServerRequest::Disconnect();
    s.Until([] {
        const PhotonClientState state = ServerRequest::GetConnectionState();
        return state == PhotonClientState::Disconnected || state == PhotonClientState::ConnectionError;
    });
    Release();
}

void OnlineLink::Release() {
    State& s = *state_;
    ConnectionLogic::SetPhotonListener(nullptr);
    ServerRequest::ResetForTests();
    PhotonClient::SetHooks(std::move(s.previousPhotonHooks));
    ServerRequest::SetSceneHooks(std::move(s.previousScenes));
    ServerRequest::SetNetworkClientFactory(std::move(s.previousFactory));
    state_.reset();
}

const std::string& OnlineLink::Login() const {
    return ConnectionLogic::DeviceIdInUse();
}

Servers::Servers& OnlineLink::Servers() {
    if (!state_->servers) {
        throw std::logic_error("The link plays against servers that run apart");
    }
    return *state_->servers;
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
            s.driver = nullptr;
            s.savedLevel.reset();
            ServerRequest::opponentData.reset();
            s.engine.time().SetTimeScale(1.0f);
            s.engine.scenes().LoadScene(kBetweenBattles);
        }
    } end{s};
    s.tee.hearing = &hearing;
    s.ratedApart = options.ratedMatch && !s.servers;
    s.scene = std::string(ConnectionLogic::LOBBY_SCENE);

    const AccountData& account = *ServerRequest::account;
    ServerRequest::StartGame(mission->id, account.selectedMates, account.selectedArmor, options.ratedMatch,
                             {});
    s.AwaitAnswers("the start of mission " + std::to_string(mission->id));
    if (options.ratedMatch && s.servers) {
        s.rival = std::make_unique<Rival>(s.key);
        s.tee.events = 0;
        s.rival->client.Connect(s.servers->GameAddress(), true);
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
            s.Service();
            s.rival->Pump();
            std::this_thread::sleep_for(100us);
        }
        s.scene = std::string(ConnectionLogic::LOBBY_SCENE);
    }
    if (!s.Until([&] { return s.scene == mission->sceneName; },
                 s.ratedApart ? kPairingLimit : kAnswerLimit) ||
        ServerRequest::recievedTeamsHumanity == nullptr ||
        (s.servers && s.servers->Game()->BattleOf(Login()) == nullptr)) {
        throw std::runtime_error(
            s.ratedApart && s.scene != mission->sceneName
                ? "No rival came for the rated match of mission " + std::to_string(mission->id) + " within " +
                      std::to_string(
                          std::chrono::duration_cast<std::chrono::seconds>(kPairingLimit).count()) +
                      " seconds"
                : "The game server did not make the battle of mission " + std::to_string(mission->id));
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
    s.driver = &driver;
    s.levelScene = mission->sceneName;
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
                                               if (!s.servers) {
                                                   return s.SavedLevel();
                                               }
                                               const ServerGameLogic* battle =
                                                   s.servers->Game()->BattleOf(Login());
                                               return battle != nullptr ? battle->GetLevel() : nullptr;
                                           },
                                           .rival = std::move(rivalSeat),
                                       });
    if (options.ratedMatch && options.transcript != nullptr && s.servers) {
        const auto rating = [&s](const std::string& login) {
            const std::optional<AccountData> rated = s.servers->Game()->AccountOf(login);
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
