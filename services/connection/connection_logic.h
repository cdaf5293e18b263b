#pragma once
// ConnectionLogic: the way online, and the link's per-frame driver. Design note.
//
// - The way in: connect to the login server (UDP), log in once the link is sealed, take the game
//   server's address from the answer, disconnect, connect to the game server (TCP), authorize,
//   store what the authorization brings and load the lobby or the interrupted mission. Progress
//   and failures go to the connection scene's screen (connection_screen.h).
// - Identity: the login and the device id are this install's own random id (device_id.h), kept in
//   the settings store; nothing is built in.
// - Refusals end the attempt without a retry: a login refused for an outdated client, for
//   maintenance or for another reason, and an authorization refused for an outdated client, show
//   their dialog and disconnect; that disconnect is expected and shows nothing more. A reconnect
//   refused so during play returns to the connection scene. An answer that does not come within
//   `answerTimeout` is a failed connection.
// - During play (outside the connection scene) a broken link is rebuilt: three connections to the
//   game server, the second and third after RECONNECT_DELAY, each authorizing as a reconnect; the
//   next failure, or any failure in PvP, returns to the connection scene. Failures count until
//   the session is back (authorized), not merely until a connection is made.
// - Game data that arrives with the authorization is stored only as whole files, and loaded at
//   once: a file that does not load is dropped for the packaged tables (the loader's recovery).
// - Server events wait in a queue (its own lock) until a battle driver registers, and reach it in
//   arrival order: a new event never overtakes held ones. The battle driver sits above this layer
//   and registers as a plain IPhotonListener; it must unregister before it dies.
// - Lifetime: the flow calls the facade's per-frame step and forwards events, so online play needs
//   it beyond its scene. Its object is kept across scene loads (place it on a root object of its
//   own); a connection scene loaded again brings a fresh flow, which ends the kept one.
// - State: the address, identity, held events, driver registration and the interrupted battle's
//   saved game are static, for the process; the dialog shown and the flags are the instance's.
// Main thread only, except the event queue's lock.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/gamedata/campaign/mission_data.h"
#include "platform/scene/component.h"
#include "protocol/responses/account_responses.h"
#include "protocol/responses/battle_responses.h"
#include "services/connection/connection_screen.h"
#include "services/link/photon_listener.h"

namespace Platform {
class ComponentTypes;
}

namespace BrasskeepServer {

class ConnectionLogic final : public Platform::Component, public IPhotonListener {
  public:
    static constexpr std::string_view SCENE_NAME = "ConnectionScene";
    static constexpr std::string_view LOBBY_SCENE = "Lobby";
    static constexpr float RECONNECT_DELAY = 4.0f;
    static constexpr std::int32_t MAX_RECONNECTIONS = 3;
    static constexpr std::string_view CONNECTION_FAILED_TEXT = "Couldn't connect to server";

    // The login server's address: a setting of the build.
    static inline std::string serverConnectionAdress;
    // Seconds of scaled time a login or an authorization may wait for its answer.
    static inline float answerTimeout = 10.0f;
    // The interrupted battle's saved game from the reconnect answer, for the battle driver to take;
    // empty when there is none.
    static inline std::vector<std::uint8_t> savedGame;

    // Starts a login with this install's id; the argument has no effect.
    void AuthorizeSocial(bool skipSocialAuthorization);
    // The dialogs' buttons.
    void OnReloginClick() { AuthorizeSocial(false); }
    void ReconectClicked() { Connect(); }
    void OnReconnectClick();
    void Connect();
    void LoginOrAuthorize();

    // IPhotonListener, as the facade's listener.
    void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) override;
    void OnServerResponse(const AbstractResponse& response) override;
    void OnPhotonStateChanged(PhotonClientState state) override;

    // The battle driver that takes events and the responses the flow does not handle; nullptr
    // unregisters. Only looks: the driver unregisters before it dies.
    static void SetPhotonListener(IPhotonListener* gameLogic);
    static IPhotonListener* GetBattleListener();
    static void LoadLobbyOrGame();
    static bool IsTutorialPassed() { return true; }
    static void MarkTutorialPassed(bool /*value*/) {}

    // The screen the flow shows its dialogs on; nullptr goes back to the recorder. Returns the
    // previous one (nullptr for the recorder).
    static IConnectionScreen* SetScreen(IConnectionScreen* screen);
    static RecordedConnectionScreen& RecordedScreen();

    static std::size_t HeldEvents();
    // The held events, oldest first.
    static std::vector<std::shared_ptr<AbstractEvent>> HeldEventList();
    static const std::string& DeviceIdInUse() { return _deviceId; }
    bool IsReconnecting() const { return _isReconnecting; }
    std::int32_t ReconnectionAttempt() const { return _reconnectionAtempt; }
    std::optional<ConnectionDialog> CurrentDialog() const { return _currentDialog; }

    // Tests: the static state back to its start.
    static void ResetForTests();

    // Engine.
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void ActivateDialog(ConnectionDialog dialog);
    void AppendStatus(std::string_view line);
    void HandleConnectionError();
    void HandleDisconnected();
    void OnLoginResponse(const Operations::LoginResponse& response);
    void OnAuthorizationResponse(const AuthorizationResponse& response);
    void OnReconnectGameResponse(const ReconnectGameResponse& response);
    // Ends the attempt with the dialog; the coming disconnect is expected.
    void Refuse(ConnectionDialog dialog);
    static void StoreAuthorizationData(const AuthorizationResponse& response);
    void DeliverHeldEvents();
    static void Deliver(IPhotonListener& driver, const std::shared_ptr<AbstractEvent>& e);
    Platform::Routine ConnectToGameServer(bool waitDelay);
    Platform::Routine AwaitAnswer();
    void StopAwaitingAnswer();
    static bool InConnectionScene();
    static IConnectionScreen& Screen();

    static inline bool _isConnectingToGameServer = false;
    static inline std::string _login;
    static inline std::string _deviceId;
    static inline std::optional<std::string> _userName;
    static inline std::string _gameServerAdress;
    static inline std::mutex _eventsLock;
    // Under _eventsLock, with the queue.
    static inline IPhotonListener* _gameLogicListener = nullptr;
    static inline std::deque<std::shared_ptr<AbstractEvent>> _eventsStack;

    std::optional<ConnectionDialog> _currentDialog;
    bool _waitingForDisconnectToAuthorize = false;
    bool _isReconnecting = false;
    std::int32_t _reconnectionAtempt = 0;
    bool _isLoginFailed = false;
    Platform::RoutineHandle answerTimer_;
};

// The component types a connection scene names ("ConnectionLogic"); call once per engine before
// loading one.
void RegisterConnectionSceneTypes(Platform::ComponentTypes& types);

}  // namespace BrasskeepServer
