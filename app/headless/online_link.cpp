#include "app/headless/online_link.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "app/headless/battle_turns.h"
#include "foundation/serializer/serializer.h"
#include "platform/core/engine.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"
#include "servers/servers.h"
#include "services/connection/connection_logic.h"
#include "services/link/photon_client.h"
#include "services/link/server_request.h"

namespace BrasskeepApp {

using namespace BrasskeepServer;
using namespace std::chrono_literals;

namespace {

constexpr float kMinFrameSeconds = 0.001f;
constexpr float kMaxFrameSeconds = 0.1f;
constexpr auto kAnswerLimit = 20s;

// The battle driver's place at the connection flow: events go to the copy, answers are kept.
class CopyListener final : public IPhotonListener {
  public:
    explicit CopyListener(const BattleOptions& options) : options_(options) {}

    void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) override {
        ++events;
        if (game != nullptr) {
            DeliverToCopy(*game, e, options_);
        }
    }
    void OnServerResponse(const AbstractResponse& response) override {
        // Kept as a copy: the answer lives only as long as the call.
        answers.push_back(MessageCatalogue::ReadResponse(static_cast<std::uint8_t>(response.code),
                                                         Serializer::ToData(response)));
    }
    void OnPhotonStateChanged(PhotonClientState) override {}

    BrasskeepClient::HeadlessGameLogic* game = nullptr;
    std::deque<std::unique_ptr<AbstractResponse>> answers;
    std::int64_t events = 0;

  private:
    const BattleOptions& options_;
};

// The start of the mission with the account's squad.
std::unique_ptr<StartGameRequest> StartOf(const GameData::MissionData& mission, const AccountData& account,
                                          bool pvp) {
    auto start = std::make_unique<StartGameRequest>();
    start->missionId = mission.id;
    start->isPvp = pvp;
    start->selectedMates = account.selectedMates;
    start->selectedArmor = account.selectedArmor;
    return start;
}

bool Broken(PhotonClientState state) {
    return state == PhotonClientState::ConnectionError || state == PhotonClientState::Disconnected;
}

}  // namespace

// The second player of a rated match: a networking client of its own, straight to the game
// server, beside the facade's.
struct Rival {
    Rival(const Platform::Net::PublicKey& key, const BattleOptions& options)
        : listener(options), client(listener, PhotonClient::RealPeers(key)) {}

    CopyListener listener;
    PhotonClient client;
};

struct OnlineLink::State {
    State()
        : folder(MakeScratchDirectory("brasskeep-online")),
          servers(Servers::ServersSettings{.dataFolder = folder / "servers"}),
          engine(Platform::EngineConfig{.packagedDir = {}, .dataDir = folder / "client", .screen = {}}) {
        std::filesystem::create_directories(folder / "client");
    }
    ~State() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The engine's frame takes the real time since the last one, so the flow's timeouts are
    // seconds of the clock.
    void Frame() {
        servers.Service();
        if (rival != nullptr) {
            rival->client.Update();
        }
        const auto now = std::chrono::steady_clock::now();
        const float seconds = std::chrono::duration<float>(now - lastFrame).count();
        lastFrame = now;
        engine.Step(std::clamp(seconds, kMinFrameSeconds, kMaxFrameSeconds));
        std::this_thread::sleep_for(1ms);
    }
    template <class Done>
    bool Until(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            Frame();
            if (done()) {
                return true;
            }
        }
        return false;
    }
    // The answer to the request of that id, once it has come.
    std::unique_ptr<AbstractResponse> AwaitAnswer(CopyListener& listener, std::int64_t requestUID) {
        std::unique_ptr<AbstractResponse> answer;
        const bool came = Until([&] {
            while (!listener.answers.empty()) {
                std::unique_ptr<AbstractResponse> next = std::move(listener.answers.front());
                listener.answers.pop_front();
                if (next->requestUID == requestUID) {
                    answer = std::move(next);
                    return true;
                }
            }
            return Broken(ServerRequest::GetConnectionState()) ||
                   (rival != nullptr && Broken(rival->client.GetState()));
        });
        if (!came || answer == nullptr) {
            throw std::runtime_error("The game server did not answer request " + std::to_string(requestUID));
        }
        return answer;
    }
    std::unique_ptr<AbstractResponse> Send(CopyListener& listener,
                                           std::unique_ptr<AbstractOperation> request) {
        const std::int64_t uid = request->requestUID;
        if (rival != nullptr && &listener == &rival->listener) {
            rival->client.ExecuteRequest(*request);
        } else {
            ServerRequest::Execute(std::move(request));
        }
        return AwaitAnswer(listener, uid);
    }
    // Both clients have heard every event the server has sent so far: the one that sent the last
    // request has, since its answer came after its events.
    void CatchUp(const CopyListener& first) {
        if (!Until([&] { return rival->listener.events == first.events; })) {
            throw std::runtime_error("The two clients of the rated match heard different events");
        }
    }

    std::filesystem::path folder;
    Servers::Servers servers;
    std::string scene = std::string(ConnectionLogic::SCENE_NAME);
    std::unique_ptr<ServerRequest::Hooks> hooks = std::make_unique<ServerRequest::Hooks>();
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
    s.previousFactory = ServerRequest::SetNetworkClientFactory(PhotonClient::Factory(s.servers.PublicKey()));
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
    // Until the disconnect is reported: the networking client outlives the link (it is the
    // process's), and its network thread must have nothing left to say once the process ends.
    ServerRequest::Disconnect();
    s.Until([] {
        const PhotonClientState state = ServerRequest::GetConnectionState();
        return state == PhotonClientState::Disconnected || state == PhotonClientState::ConnectionError;
    });
    ConnectionLogic::SetPhotonListener(nullptr);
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

BattleOutcome OnlineLink::Play(const std::shared_ptr<const GameData::MissionData>& mission,
                               const std::vector<std::uint8_t>& levelBytes,
                               const std::vector<std::uint8_t>& questBytes, const AccountData& clientAccount,
                               const BattleOptions& options) {
    if (!ServerRequest::IsAuthorized()) {
        throw std::runtime_error("Not connected to the game server");
    }
    if (options.ratedMatch) {
        return PlayRated(mission, levelBytes, questBytes, clientAccount, options);
    }
    State& s = *state_;
    CopyListener listener(options);
    ConnectionLogic::SetPhotonListener(&listener);
    struct Unregister {
        ~Unregister() { ConnectionLogic::SetPhotonListener(nullptr); }
    } unregister;

    s.Send(listener, StartOf(*mission, clientAccount, false));
    if (!s.Until([&] { return s.scene == mission->sceneName; }) ||
        ServerRequest::recievedTeamsHumanity == nullptr) {
        throw std::runtime_error("The game server did not make the battle of mission " +
                                 std::to_string(mission->id));
    }
    ServerGameLogic* driver = s.servers.Game()->BattleOf(Login());

    std::unique_ptr<BrasskeepClient::HeadlessGameLogic> game =
        MakeClientCopy(*mission, levelBytes, questBytes, clientAccount, ServerRequest::recievedTeamsHumanity);
    listener.game = game.get();
    struct Detach {
        CopyListener& listener;
        ~Detach() { listener.game = nullptr; }
    } detach{listener};
    const BattleAuthority authority{
        .start = [&] { s.Send(listener, std::make_unique<ClientReadyRequest>()); },
        .send = [&](const AbstractGameOperation& request) -> std::unique_ptr<AbstractResponse> {
            return s.Send(listener, request.CopyThroughWire());
        },
        .level = [driver]() -> const LevelData* { return driver != nullptr ? driver->GetLevel() : nullptr; },
    };
    const BattleOutcome outcome = PlayTurns(*game, *mission, options, authority);
    listener.game = nullptr;
    s.Send(listener, std::make_unique<AbortGameRequest>());
    return outcome;
}

BattleOutcome OnlineLink::PlayRated(const std::shared_ptr<const GameData::MissionData>& mission,
                                    const std::vector<std::uint8_t>& levelBytes,
                                    const std::vector<std::uint8_t>& questBytes,
                                    const AccountData& clientAccount, const BattleOptions& options) {
    State& s = *state_;
    CopyListener listener(options);
    ConnectionLogic::SetPhotonListener(&listener);
    struct Unregister {
        State& s;
        ~Unregister() {
            ConnectionLogic::SetPhotonListener(nullptr);
            s.rival.reset();
        }
    } unregister{s};
    // The rival hears its events quietly: the options' hearers are the first client's.
    const BattleOptions rivalOptions;
    s.rival = std::make_unique<Rival>(s.servers.PublicKey(), rivalOptions);
    s.rival->client.Connect(s.servers.GameAddress(), true);
    if (!s.Until([&s] { return s.rival->client.GetState() == PhotonClientState::EncryptionEstablished; })) {
        throw std::runtime_error("The second client did not reach the game server");
    }
    auto authorize = std::make_unique<AuthorizationRequest>();
    authorize->login = RIVAL_LOGIN;
    s.Send(s.rival->listener, std::move(authorize));

    // Paired in arrival order: the first client plays team 0.
    for (CopyListener* side : {&listener, &s.rival->listener}) {
        s.Send(*side, StartOf(*mission, clientAccount, true));
    }
    ServerGameLogic* driver = s.servers.Game()->BattleOf(Login());
    if (driver == nullptr || !s.Until([&] { return s.scene == mission->sceneName; }) ||
        ServerRequest::recievedTeamsHumanity == nullptr) {
        throw std::runtime_error("The game server did not pair the rated match of mission " +
                                 std::to_string(mission->id));
    }
    std::unique_ptr<BrasskeepClient::HeadlessGameLogic> game =
        MakeClientCopy(*mission, levelBytes, questBytes, clientAccount, ServerRequest::recievedTeamsHumanity);
    std::unique_ptr<BrasskeepClient::HeadlessGameLogic> rivalGame =
        MakeClientCopy(*mission, levelBytes, questBytes, clientAccount, ServerRequest::recievedTeamsHumanity);
    listener.game = game.get();
    s.rival->listener.game = rivalGame.get();
    struct Detach {
        CopyListener& listener;
        CopyListener& rival;
        ~Detach() {
            listener.game = nullptr;
            rival.game = nullptr;
        }
    } detach{listener, s.rival->listener};
    // A request goes from the client of the team whose unit it names; the other client has heard
    // the same events before anyone thinks again.
    const auto sideOf = [&](const AbstractGameOperation& request) -> CopyListener& {
        std::int32_t unitId = -1;
        if (const auto* use = dynamic_cast<const UseCardRequest*>(&request)) {
            unitId = use->unitId;
        } else if (const auto* end = dynamic_cast<const EndTurnRequest*>(&request)) {
            unitId = end->unitId;
        }
        const ServerUnit* unit = unitId >= 0 ? game->GetLevel().FindUnit(unitId) : nullptr;
        return unit != nullptr && unit->team == 1 ? s.rival->listener : listener;
    };
    const BattleAuthority authority{
        .start =
            [&] {
                s.Send(listener, std::make_unique<ClientReadyRequest>());
                s.Send(s.rival->listener, std::make_unique<ClientReadyRequest>());
                s.CatchUp(listener);
            },
        .send = [&](const AbstractGameOperation& request) -> std::unique_ptr<AbstractResponse> {
            CopyListener& side = sideOf(request);
            std::unique_ptr<AbstractResponse> answer = s.Send(side, request.CopyThroughWire());
            s.CatchUp(listener);
            return answer;
        },
        .level = [driver]() -> const LevelData* { return driver->GetLevel(); },
    };
    const BattleOutcome outcome = PlayTurns(*game, *mission, options, authority);
    if (options.transcript != nullptr) {
        const auto rating = [&s](const std::string& login) {
            const std::optional<AccountData> account = s.servers.Game()->AccountOf(login);
            return account ? std::to_string(account->pvpRating) : std::string("?");
        };
        *options.transcript << "Ratings: team 0 " << rating(Login()) << ", team 1 " << rating(RIVAL_LOGIN)
                            << '\n';
    }
    s.Send(listener, std::make_unique<AbortGameRequest>());
    return outcome;
}

}  // namespace BrasskeepApp
