/*
 * Takes the client through login server, game server and lobby or saved battle, and reconnects
 * when the link fails during play. A login answer brings the game server's address; the flow then
 * disconnects, connects there and authorizes. State changes and responses drive each step, while a
 * handful of flags tell what the next connection or disconnect means, so they are set before the
 * call that causes it. One timer covers the login or authorization answer being awaited. Battle
 * events go to the battle listener, or wait in a locked queue that Update empties.
 */
#include "services/connection/connection_logic.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "foundation/core/enum_text.h"
#include "foundation/core/log.h"
#include "foundation/files/account_files.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "platform/core/engine.h"
#include "platform/scene/component_types.h"
#include "protocol/core/abstract_event.h"
#include "services/connection/device_id.h"
#include "services/link/photon_client.h"
#include "services/link/server_request.h"

namespace BrasskeepServer {

namespace {

// The installed screen is a plain pointer that is not owned here, so whoever installs one must
// take it out before destroying it. Null selects the recorded screen.
IConnectionScreen*& InstalledScreen() {
    static IConnectionScreen* screen = nullptr;
    return screen;
}

}  // namespace

// ---- Screen

IConnectionScreen* ConnectionLogic::SetScreen(IConnectionScreen* screen) {
    // Hands back the previous screen, so a caller can put it back afterwards.
    return std::exchange(InstalledScreen(), screen);
}

RecordedConnectionScreen& ConnectionLogic::RecordedScreen() {
    static RecordedConnectionScreen recorded;
    return recorded;
}

IConnectionScreen& ConnectionLogic::Screen() {
    IConnectionScreen* screen = InstalledScreen();
    return screen != nullptr ? *screen : RecordedScreen();
}

// The old dialog is switched off before the new one is switched on; in the other order, showing
// the current dialog again would leave it hidden.
void ConnectionLogic::ActivateDialog(ConnectionDialog dialog) {
    IConnectionScreen& screen = Screen();
    if (_currentDialog) {
        screen.SetDialogActive(*_currentDialog, false);
    }
    screen.SetDialogActive(dialog, true);
    _currentDialog = dialog;
    if (dialog == ConnectionDialog::ConnectionFailed || dialog == ConnectionDialog::DisconnectedFromServer) {
        // The retry starts again at the login server.
        _gameServerAdress.clear();
    }
}

void ConnectionLogic::AppendStatus(std::string_view line) {
    IConnectionScreen& screen = Screen();
    // A screen without a status text gets nothing appended; the line is dropped.
    if (std::optional<std::string> text = screen.StatusText()) {
        *text += '\n';
        *text += line;
        screen.SetStatusText(std::move(*text));
    }
}

bool ConnectionLogic::InConnectionScene() {
    return ServerRequest::LoadedLevelName() == SCENE_NAME;
}

// ---- Starting

void ConnectionLogic::AuthorizeSocial(bool /*skipSocialAuthorization*/) {
    // The device id serves as the login too, and with no user name set Authorize sends an empty
    // one.
    _userName.reset();
    _deviceId = DeviceId::OfThisInstall(engine().settings());
    _login = _deviceId;
    Connect();
}

void ConnectionLogic::OnReconnectClick() {
    // A link that is up but not yet authorized only needs its request repeated. When it is down,
    // or already authorized, the flow starts again from the login server.
    if (!ServerRequest::IsConnected() || ServerRequest::IsAuthorized()) {
        Connect();
    } else {
        LoginOrAuthorize();
    }
}

void ConnectionLogic::Connect() {
    ActivateDialog(ConnectionDialog::Status);
    // Read once encryption is up, when LoginOrAuthorize picks the request: false means log in,
    // true means authorize.
    _isConnectingToGameServer = false;
    ServerRequest::ConnectToServer(serverConnectionAdress, this, false);
}

void ConnectionLogic::LoginOrAuthorize() {
    ServerRequest::isOfflinePlay = false;
    if (!_isConnectingToGameServer) {
        Log::Debug("Logging in");
        ServerRequest::Login(_login, _deviceId, false);
    } else {
        Log::Debug("Authorizing");
        ServerRequest::Authorize(_login, _deviceId, _userName.value_or(""), _isReconnecting);
    }
    // The timer of an earlier request must go before its handle is overwritten; otherwise it could
    // no longer be stopped and would fire although the newer request was answered.
    StopAwaitingAnswer();
    answerTimer_ = StartRoutine(AwaitAnswer());
}

Platform::Routine ConnectionLogic::AwaitAnswer() {
    co_await Platform::WaitForSeconds{answerTimeout};
    // Cleared before anything else, because the disconnect below can lead to StopAwaitingAnswer,
    // which must not stop the routine that is still running.
    answerTimer_ = {};
    Log::Error(std::string("ConnectionLogic: no answer to the ") +
               (_isConnectingToGameServer ? "authorization" : "login") + " within " +
               std::to_string(answerTimeout) + " s");
    if (InConnectionScene()) {
        // The silent server is left; its disconnect is expected.
        Screen().SetStatusText(std::string(CONNECTION_FAILED_TEXT));
        ActivateDialog(ConnectionDialog::ConnectionFailed);
        // Set before the disconnect, so that HandleDisconnected leaves the failure dialog up and
        // does not replace it with the one for a lost connection.
        _isLoginFailed = true;
        ServerRequest::Disconnect();
    } else {
        HandleConnectionError();
    }
}

void ConnectionLogic::StopAwaitingAnswer() {
    if (answerTimer_) {
        StopRoutine(answerTimer_);
        answerTimer_ = {};
    }
}

// ---- States

void ConnectionLogic::OnPhotonStateChanged(PhotonClientState state) {
    AppendStatus(EnumText(state));
    switch (state) {
        case PhotonClientState::Connected:
            // While reconnecting only a session that is back counts: a server that takes the
            // connection and then fails it would otherwise be retried for ever.
            if (!_isReconnecting) {
                _reconnectionAtempt = 0;
            }
            return;
        case PhotonClientState::EncryptionEstablished:
            LoginOrAuthorize();
            return;
        case PhotonClientState::Authorized:
            // A reconnect's answer stays with the networking client; this is its end.
            StopAwaitingAnswer();
            _reconnectionAtempt = 0;
            return;
        case PhotonClientState::ConnectionError:
            StopAwaitingAnswer();
            HandleConnectionError();
            return;
        case PhotonClientState::Disconnected:
            StopAwaitingAnswer();
            HandleDisconnected();
            return;
        default:
            return;
    }
}

void ConnectionLogic::HandleConnectionError() {
    if (InConnectionScene()) {
        Screen().SetStatusText(std::string(CONNECTION_FAILED_TEXT));
        ActivateDialog(ConnectionDialog::ConnectionFailed);
        return;
    }
    // Outside the connection scene, the first error counts 1 and starts a reconnect, and each
    // failed retry adds one. The error that brings the count to MAX_RECONNECTIONS + 1 gives up and
    // loads the connection scene. A PvP battle gives up at the first error.
    ++_reconnectionAtempt;
    if ((_reconnectionAtempt > MAX_RECONNECTIONS && _isReconnecting) || ServerRequest::isPvp) {
        _isReconnecting = false;
        _reconnectionAtempt = 0;
        // A PvP battle is over once its link broke; the next battle may be rebuilt again.
        ServerRequest::isPvp = false;
        ServerRequest::LoadConnectionScene();
        return;
    }
    // Both flags must stand before Disconnect, since HandleDisconnected reads them to turn the
    // coming disconnect into a new connection to the game server.
    _waitingForDisconnectToAuthorize = true;
    _isReconnecting = true;
    ServerRequest::Disconnect();
}

void ConnectionLogic::HandleDisconnected() {
    // Checked first and used up at once: it excuses a single disconnect, the one that follows a
    // refusal or a timeout, and the next is judged normally.
    if (_isLoginFailed) {
        // The refusal's dialog already shows.
        _isLoginFailed = false;
        return;
    }
    // Nothing here asked for this disconnect, so there is no next step to take; the dialog also
    // clears the game server's address, and the player starts again at login.
    if (!_waitingForDisconnectToAuthorize) {
        ActivateDialog(ConnectionDialog::DisconnectedFromServer);
        return;
    }
    _waitingForDisconnectToAuthorize = false;
    if (ServerRequest::isPvp) {
        ServerRequest::isPvp = false;
        _isReconnecting = false;
        ServerRequest::LoadConnectionScene();
        return;
    }
    // Only repeated failures wait: the step from login to game server and the first reconnect
    // (count 1) go at once, and from count 2 on RECONNECT_DELAY comes first.
    StartRoutine(ConnectToGameServer(_isReconnecting && _reconnectionAtempt > 1));
}

Platform::Routine ConnectionLogic::ConnectToGameServer(bool waitDelay) {
    if (_gameServerAdress.empty()) {
        Log::Error("ConnectionLogic.ConnectToGameServer(): No game server adress!");
    }
    if (waitDelay) {
        co_await Platform::WaitForSeconds{RECONNECT_DELAY};
    }
    // Set only now, right before connecting, so that the encryption state of this connection leads
    // to Authorize and not to another Login.
    _isConnectingToGameServer = true;
    ServerRequest::ConnectToServer(_gameServerAdress, this, true);
}

// ---- Responses

void ConnectionLogic::OnServerResponse(const AbstractResponse& response) {
    // The casts trust the code to match the response's real type. Codes not handled here belong to
    // the battle; without a battle listener they are dropped, not held as events are.
    switch (response.code) {
        case OperationCodes::Login:
            StopAwaitingAnswer();
            OnLoginResponse(static_cast<const Operations::LoginResponse&>(response));
            return;
        case OperationCodes::Authorize:
            StopAwaitingAnswer();
            OnAuthorizationResponse(static_cast<const AuthorizationResponse&>(response));
            return;
        case OperationCodes::ReconnectGame:
            OnReconnectGameResponse(static_cast<const ReconnectGameResponse&>(response));
            return;
        default:
            if (IPhotonListener* driver = GetBattleListener()) {
                driver->OnServerResponse(response);
            }
            return;
    }
}

void ConnectionLogic::Refuse(ConnectionDialog dialog) {
    ActivateDialog(dialog);
    // Must precede Disconnect, or the disconnect would be taken for a lost connection and cover
    // the refusal's dialog.
    _isLoginFailed = true;
    ServerRequest::Disconnect();
    if (!InConnectionScene()) {
        // A reconnect refused during play: the dialog is the connection scene's.
        _isReconnecting = false;
        _reconnectionAtempt = 0;
        ServerRequest::LoadConnectionScene();
    }
}

void ConnectionLogic::OnLoginResponse(const Operations::LoginResponse& response) {
    using LoginError = Operations::LoginResponse::LoginError;
    switch (response.error) {
        case LoginError::None:
            // The disconnect below is a planned step: with this flag and the address in place,
            // HandleDisconnected goes on to the game server. Both are set first in case the state
            // change arrives during the call.
            _waitingForDisconnectToAuthorize = true;
            _gameServerAdress = response.gameServerAdress.value_or("");
            ServerRequest::Disconnect();
            return;
        case LoginError::Maintenance:
            Refuse(ConnectionDialog::ServersUnavailable);
            return;
        case LoginError::ClientOutdated:
            Refuse(ConnectionDialog::WrongBuild);
            return;
        // An error code this build does not know is treated like unavailable servers, so the
        // player still gets a dialog and the link is closed.
        default:
            Log::Error("Unknown authorization error: " +
                       std::to_string(static_cast<std::int32_t>(response.error)));
            Refuse(ConnectionDialog::ServersUnavailable);
            return;
    }
}

void ConnectionLogic::OnAuthorizationResponse(const AuthorizationResponse& response) {
    if (response.error == AuthorizationResponse::AuthorizationError::ClientOutdated) {
        // The game server is newer than this build: nothing it sent is taken, nothing is retried.
        Refuse(ConnectionDialog::WrongBuild);
        return;
    }
    // Checked before anything is stored, so an answer without an account leaves the saved data and
    // the current account as they were.
    if (response.account == nullptr) {
        Log::Error("ConnectionLogic: the authorization brought no account");
        Refuse(ConnectionDialog::ServersUnavailable);
        return;
    }
    StoreAuthorizationData(response);
    LoadLobbyOrGame();
}

void ConnectionLogic::StoreAuthorizationData(const AuthorizationResponse& response) {
    GameData::GameDataManager::SaveData(response.dataBytes);
    if (response.dataBytes && !response.dataBytes->empty()) {
        // Loaded now, so a stored file that does not load is dropped for the packaged tables
        // before anything reads them.
        GameData::GameDataManager::CheckDataIsLoaded();
    }
    ServerRequest::isPlayingFromLobby = true;
    // A copy, because the response is only borrowed for this call while the account is used long
    // after it.
    ServerRequest::account = std::make_unique<AccountData>(*response.account);
    ServerRequest::isAnalyticsEnabled = response.enableAnalytics;
    Log::Warning(std::string("ENABLE ANALYTICS = ") + (response.enableAnalytics ? "True" : "False"));
    Utils::SaveAccount(*ServerRequest::account, false, ServerRequest::offlineBuild);
    // Handled last, when the game data and the account from the same answer are already in place.
    if (response.gameReadyEvent) {
        PhotonClient::HandleGameReadyEvent(*response.gameReadyEvent);
    }
}

void ConnectionLogic::LoadLobbyOrGame() {
    // A mission id of 0 means no battle to resume. Otherwise the saved battle is requested and no
    // scene is loaded yet; OnReconnectGameResponse loads the mission's scene when the answer
    // comes.
    if (ServerRequest::account && ServerRequest::account->savedMissionId != 0) {
        ServerRequest::ReconnectGame();
    } else {
        ServerRequest::LoadScene(std::string(LOBBY_SCENE));
    }
}

void ConnectionLogic::OnReconnectGameResponse(const ReconnectGameResponse& response) {
    AppendStatus("Loading saved game");
    // Tested before any state is changed, so the throw leaves savedGame, isPvp and the turn index
    // untouched.
    if (ServerRequest::missionData == nullptr) {
        throw std::logic_error("ConnectionLogic: a reconnect answer without a mission to load");
    }
    savedGame = response.savedGame;
    ServerRequest::isPvp = response.isPvp;
    ServerRequest::unitTurnIndex = response.turnIndex;
    ServerRequest::LoadScene(ServerRequest::missionData->sceneName);
}

// ---- Events

void ConnectionLogic::SetPhotonListener(IPhotonListener* gameLogic) {
    // Setting a listener delivers nothing by itself: events already held go out at the next
    // Update. Passing null makes new events queue again.
    const std::lock_guard lock(_eventsLock);
    _gameLogicListener = gameLogic;
}

IPhotonListener* ConnectionLogic::GetBattleListener() {
    const std::lock_guard lock(_eventsLock);
    return _gameLogicListener;
}

std::size_t ConnectionLogic::HeldEvents() {
    const std::lock_guard lock(_eventsLock);
    return _eventsStack.size();
}

std::vector<std::shared_ptr<AbstractEvent>> ConnectionLogic::HeldEventList() {
    const std::lock_guard lock(_eventsLock);
    // Returns a snapshot taken under the lock; the events themselves are shared with the queue,
    // not copied.
    return {_eventsStack.begin(), _eventsStack.end()};
}

// A standard exception from the driver is logged and ends here, so the event counts as delivered
// and one bad event cannot block those queued behind it.
void ConnectionLogic::Deliver(IPhotonListener& driver, const std::shared_ptr<AbstractEvent>& e) {
    try {
        driver.OnServerEvent(e);
    } catch (const std::exception& error) {
        Log::Error("ConnectionLogic: the battle driver failed on event " + EnumText(e->id), &error);
    }
}

void ConnectionLogic::OnServerEvent(const std::shared_ptr<AbstractEvent>& e) {
    IPhotonListener* driver = nullptr;
    {
        const std::lock_guard lock(_eventsLock);
        // Having a listener is not enough: while older events are held, a new one must queue
        // behind them. If A is waiting and B arrives, delivering B directly would put it ahead of
        // A.
        if (_gameLogicListener == nullptr || !_eventsStack.empty()) {
            _eventsStack.push_back(e);
            return;
        }
        driver = _gameLogicListener;
    }
    // Called with the lock released, so the driver may itself call functions here that take it,
    // such as SetPhotonListener.
    Deliver(*driver, e);
}

void ConnectionLogic::DeliverHeldEvents() {
    // Each event leaves the queue only once delivered, so one arriving meanwhile queues behind
    // it; what arrives during the hand-over waits for the next frame.
    std::size_t count = 0;
    {
        const std::lock_guard lock(_eventsLock);
        count = _eventsStack.size();
    }
    // The count is fixed beforehand: with three events held and two more arriving during the
    // hand-over, three go out now and two stay for the next frame.
    for (; count > 0; --count) {
        std::shared_ptr<AbstractEvent> e;
        IPhotonListener* driver = nullptr;
        {
            const std::lock_guard lock(_eventsLock);
            // Looked up again for every event, because handling the previous one may have removed
            // or replaced the listener. What is left then stays queued.
            if (_eventsStack.empty() || _gameLogicListener == nullptr) {
                return;
            }
            e = _eventsStack.front();
            driver = _gameLogicListener;
        }
        Deliver(*driver, e);
        const std::lock_guard lock(_eventsLock);
        // The queue was unlocked during delivery and may have been emptied meanwhile, so the front
        // is removed only if it is still the event just delivered.
        if (!_eventsStack.empty() && _eventsStack.front() == e) {
            _eventsStack.pop_front();
        }
    }
}

// ---- Engine

void ConnectionLogic::Awake() {
    // A connection scene loaded again brings its own flow: the one kept from the last visit ends.
    for (ConnectionLogic* other : engine().FindObjectsOfType<ConnectionLogic>(true)) {
        if (other != this) {
            engine().Destroy(other->gameObject());
        }
    }
    // The object must outlive scene changes, since it goes on servicing the link and holding
    // events while the lobby or a battle loads.
    engine().DontDestroyOnLoad(gameObject());
}

void ConnectionLogic::Update() {
    // The link is serviced first, so events it queues can still reach the driver in the same
    // frame.
    ServerRequest::UpdateLink();
    DeliverHeldEvents();
}

void ConnectionLogic::OnDestroy() {
    // A newer flow may already have registered itself as the listener; clearing it unconditionally
    // would cut that one off from the link.
    if (ServerRequest::GetPhotonListener() == this) {
        ServerRequest::SetPhotonListener(nullptr);
    }
}

void ConnectionLogic::ResetForTests() {
    serverConnectionAdress.clear();
    answerTimeout = 10.0f;
    savedGame.clear();
    _isConnectingToGameServer = false;
    _login.clear();
    _deviceId.clear();
    _userName.reset();
    _gameServerAdress.clear();
    // The lock covers the listener and the event queue, the two members that are read under it
    // everywhere else.
    const std::lock_guard lock(_eventsLock);
    _gameLogicListener = nullptr;
    _eventsStack.clear();
}

void RegisterConnectionSceneTypes(Platform::ComponentTypes& types) {
    // The dialogs reach the flow through its screen (connection_screen.h), not as fields.
    types.Register<ConnectionLogic>("ConnectionLogic", {});
}

}  // namespace BrasskeepServer
