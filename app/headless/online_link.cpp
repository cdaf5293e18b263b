#include "app/headless/online_link.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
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

  private:
    const BattleOptions& options_;
};

}  // namespace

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
            return !ServerRequest::IsAuthorized();
        });
        if (!came || answer == nullptr) {
            throw std::runtime_error("The game server did not answer request " + std::to_string(requestUID));
        }
        return answer;
    }
    std::unique_ptr<AbstractResponse> Send(CopyListener& listener, std::unique_ptr<AbstractOperation> request) {
        const std::int64_t uid = request->requestUID;
        ServerRequest::Execute(std::move(request));
        return AwaitAnswer(listener, uid);
    }

    std::filesystem::path folder;
    Servers::Servers servers;
    std::string scene = std::string(ConnectionLogic::SCENE_NAME);
    std::unique_ptr<ServerRequest::Hooks> hooks = std::make_unique<ServerRequest::Hooks>();
    SceneHooks previousScenes;
    PhotonClientHooks previousPhotonHooks;
    ServerRequest::NetworkClientFactory previousFactory;
    Platform::Engine engine;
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
    if (!s.Until([&s] { return s.scene == ConnectionLogic::LOBBY_SCENE && ServerRequest::account != nullptr; })) {
        throw std::runtime_error("The lobby was not reached through the servers on " + s.servers.LoginAddress());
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

const std::string& OnlineLink::Login() const { return ConnectionLogic::DeviceIdInUse(); }

BattleOutcome OnlineLink::Play(const std::shared_ptr<const GameData::MissionData>& mission,
                               const std::vector<std::uint8_t>& levelBytes, const std::vector<std::uint8_t>& questBytes,
                               const AccountData& clientAccount, const BattleOptions& options) {
    State& s = *state_;
    if (!ServerRequest::IsAuthorized()) {
        throw std::runtime_error("Not connected to the game server");
    }
    CopyListener listener(options);
    ConnectionLogic::SetPhotonListener(&listener);
    struct Unregister {
        ~Unregister() { ConnectionLogic::SetPhotonListener(nullptr); }
    } unregister;

    auto start = std::make_unique<StartGameRequest>();
    start->missionId = mission->id;
    start->selectedMates = clientAccount.selectedMates;
    start->selectedArmor = clientAccount.selectedArmor;
    s.Send(listener, std::move(start));
    if (!s.Until([&] { return s.scene == mission->sceneName; }) || ServerRequest::recievedTeamsHumanity == nullptr) {
        throw std::runtime_error("The game server did not make the battle of mission " + std::to_string(mission->id));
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

}  // namespace BrasskeepApp
