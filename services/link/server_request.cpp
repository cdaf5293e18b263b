/*
 * Carries requests from the client to the rules and brings the answers back. Execute puts a
 * request into the delayed local queue when offline; online it registers a pending entry and hands
 * the request to the networking client. HandleServerResponse takes an answer, sets the server
 * clock, ends a matching wait and runs the entry's callback before the listener. UpdateLink, meant
 * to run repeatedly, pumps the client, undoes refused account changes and resends overdue
 * requests. All of this works on shared static state, and ConnectToServer needs an installed
 * factory and a live instance before it can create the client.
 */
#include "services/link/server_request.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "account/account_utils.h"
#include "foundation/core/enum_text.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "protocol/core/protocol_session.h"
#include "protocol/requests/account_requests.h"
#include "protocol/users/local_user.h"
#include "quests/quest_event_manager.h"
#include "server/battle_quest_manager.h"
#include "server/server_game_logic.h"
#include "services/link/local_executions.h"

namespace BrasskeepServer {

namespace {

// Every member starts empty, and its users decide what that means: the clock, frame time and
// device description fall back to a default, the wake-up flag is skipped, and a missing client
// factory or connection scene hook throws.
struct Seams {
    ServerRequest::NetworkClientFactory networkClientFactory;
    SceneHooks scene;
    ServerRequest::MonotonicClock monotonicClock;
    ServerRequest::FrameTimeSource frameTime;
    ServerRequest::DeviceDescriptionSource deviceDescription;
};

// Built on first use, so a setter called during static initialization already finds it
// constructed.
Seams& InstalledSeams() {
    static Seams seams;
    return seams;
}

// The steady clock never runs backwards, but its epoch is arbitrary, so only differences between
// two readings mean anything.
std::int64_t SteadyMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A log event is never answered, and a reconnect's authorization is answered to the networking
// client alone: an entry for either would never be matched.
bool GetsPendingEntry(const AbstractOperation& operation) {
    if (operation.operationCode == OperationCodes::LogEvent) {
        return false;
    }
    // The cast gives null for other request types, which therefore get an entry; only an
    // authorization marked as a reconnect is left out here.
    const auto* authorization = dynamic_cast<const AuthorizationRequest*>(&operation);
    return authorization == nullptr || !authorization->isRecconecting;
}

// An entry with one of these excluded codes has no countdown: it stays pending until it is
// answered or dropped.
bool IsResentCode(OperationCodes code) {
    return code != OperationCodes::ReconnectGame && code != OperationCodes::Authorize &&
           code != OperationCodes::Login && code != OperationCodes::LogEvent;
}

// The local user reaches the battle driver as the facade's current listener, so a driver that
// leaves with its scene (and unsets itself) is never reached afterwards.
class ListenerReceiver final : public IServerEventReceiver {
  public:
    // Has no null check of its own: the driver lookup that Hooks installs hands this receiver out
    // only while a listener is set.
    void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) override {
        ServerRequest::GetPhotonListener()->OnServerEvent(e);
    }
};

// The lookup returns a bare pointer to this object, so it must outlive its callers; it holds no
// state, and one serves the whole process.
ListenerReceiver& TheListenerReceiver() {
    static ListenerReceiver receiver;
    return receiver;
}

}  // namespace

// The table is indexed by the enum's numeric value, so its order must follow the enum's. Value 4
// gives "Authorized"; 8 or more, or a negative value turned huge by the cast, gives an empty text.
std::string_view EnumName(PhotonClientState value) {
    static constexpr std::string_view names[] = {
        "None",       "Connecting",       "Connected",       "EncryptionEstablished",
        "Authorized", "ConnectionFailed", "ConnectionError", "Disconnected"};
    const auto index = static_cast<std::size_t>(value);
    return index < std::size(names) ? names[index] : std::string_view{};
}

// ---- Pending requests

ServerRequest::RequestResponse::RequestResponse(std::unique_ptr<AbstractOperation> r, ResponseCallback c)
    : request(std::move(r)), callback(std::move(c)) {}

// The period is read at each reset, so a changed game parameter takes effect from the entry's next
// countdown.
void ServerRequest::RequestResponse::ResetTimer() {
    _time = GameData::GameParameters::serverRequestRepeatPeriod;
}

bool ServerRequest::RequestResponse::IsPeriodical() const {
    return request != nullptr && IsResentCode(request->operationCode);
}

// With 5000 ms left, two steps of 3000 leave 2000 and then -1000, and the second returns true. It
// goes on returning true until the caller resets the timer.
bool ServerRequest::RequestResponse::Update(std::int64_t elapsedMs) {
    if (!IsPeriodical()) {
        return false;
    }
    _time -= elapsedMs;
    return _time <= 0;
}

// Takes ownership of the request in every case. A null request throws before anything changes.
// Online without a networking client, the request and its listener are destroyed after the error
// is logged, and the listener is never called.
void ServerRequest::Execute(std::unique_ptr<AbstractOperation> operation, ResponseCallback listener) {
    if (operation == nullptr) {
        throw std::invalid_argument("ServerRequest::Execute: no request");
    }
    if (isOfflinePlay) {
        // Offline the listener is not kept: the response reaches only the current listener.
        QueueLocal(std::move(operation), LOCAL_REQUEST_DELAY);
        return;
    }
    if (_photonClient == nullptr) {
        Log::Error("ServerRequest: no networking client for " + EnumText(operation->operationCode));
        return;
    }
    // The entry takes the request; the pointer stays valid whoever keeps it.
    AbstractOperation* sent = operation.get();
    if (GetsPendingEntry(*operation)) {
        const std::int64_t uid = operation->requestUID;
        // Passed by reference because it may be left untaken: with id -1 or an id already pending,
        // the request stays in this function's pointer and lives until Execute returns.
        LocalSetOneTimeResponseListener(std::move(listener), uid, operation);
    }
    // Sent only after the entry exists, so even an immediate answer finds its callback.
    _photonClient->ExecuteRequest(*sent);
}

void ServerRequest::QueueLocal(std::unique_ptr<AbstractOperation> request, float delay) {
    if (request == nullptr) {
        throw std::invalid_argument("ServerRequest::QueueLocal: no request");
    }
    _delayedRequests.emplace_back(std::move(request), delay);
}

// The turn index is stamped now, not when the request is run, so a request waiting in the offline
// queue keeps the index of the moment it was made. No listener is passed on; the answer reaches
// the current listener alone.
void ServerRequest::ExecuteGameOperation(std::unique_ptr<AbstractGameOperation> request) {
    if (request == nullptr) {
        throw std::invalid_argument("ServerRequest::ExecuteGameOperation: no request");
    }
    request->unitTurnIndex = unitTurnIndex;
    Execute(std::move(request));
}

void ServerRequest::LocalSetOneTimeResponseListener(ResponseCallback callback, std::int64_t requestUID,
                                                    std::unique_ptr<AbstractOperation>& request) {
    if (requestUID == -1) {
        return;
    }
    std::lock_guard lock(_requestsMapLock);
    if (_requestsMap.contains(requestUID)) {
        return;  // a resend keeps the first send's callback and countdown
    }
    // The lookup above and this insertion share one lock, so the insertion succeeds and the moves
    // really take place.
    auto [entry, added] = _requestsMap.try_emplace(requestUID, std::move(request), std::move(callback));
    // A new entry starts with 0 ms left, which Update would report as due on the very next step;
    // the reset gives it a full period.
    entry->second.ResetTimer();
}

std::size_t ServerRequest::PendingRequests() {
    std::lock_guard lock(_requestsMapLock);
    return _requestsMap.size();
}

// Drops the entries without running their callbacks. Called without an id, it leaves all held
// account changes in place; an id that holds no change only drops the entries.
void ServerRequest::ClearOneTimeResponseListener(std::optional<std::int64_t> refusedRequestUID) {
    // Declared outside the locked block so that the requests and callbacks are destroyed after the
    // lock is released. The mutex is not recursive, and a destructor that came back to the pending
    // map would otherwise block.
    std::map<std::int64_t, RequestResponse> dropped;
    {
        std::lock_guard lock(_requestsMapLock);
        dropped.swap(_requestsMap);
        // Only the refused request's change is undone (on the main thread, which alone touches
        // the account); the others' requests may have been carried out, and stay held.
        if (refusedRequestUID) {
            if (auto found = _accountChanges.find(*refusedRequestUID); found != _accountChanges.end()) {
                // Only moved to another list here, since this may run on the network thread;
                // UpdateLink does the undoing.
                _refusedAccountChanges.push_back(std::move(found->second));
                _accountChanges.erase(found);
            }
        }
    }
}

void ServerRequest::HandleServerResponse(const AbstractResponse& response, bool carriesServerTime) {
    if (carriesServerTime) {
        // The server's word, earlier or later: it corrects a clock that ran ahead.
        _serverTimestampUTC = response.serverTimestampUTC;
        // Stored together with the timestamp: the clock is computed from the pair, so neither may
        // change alone.
        _serverTimeTakenAt = MonotonicNow();
    }
    // The match is by operation code, not by request id, so any answer with the awaited code ends
    // the wait. The sleeping watchdog then finds the flag down and does nothing.
    if (_isWaitingForResponse && response.code == _operationCode) {
        _isWaitingForResponse = false;
    }
    // Comes after the clock and the wait are handled, so a log event's answer still counts for
    // both but reaches neither a callback nor the listener.
    if (response.code == OperationCodes::LogEvent) {
        return;
    }
    std::optional<RequestResponse> entry;
    {
        std::lock_guard lock(_requestsMapLock);
        _accountChanges.erase(response.requestUID);  // answered: the builder's change stays
        if (auto found = _requestsMap.find(response.requestUID); found != _requestsMap.end()) {
            // Moved out and erased under the lock, then called without it, so a callback may send
            // a new request, which takes the same lock. A second answer with this id finds no
            // entry: its callback does not run again, but the listener still receives it.
            entry.emplace(std::move(found->second));
            _requestsMap.erase(found);
        }
    }
    if (entry && entry->callback) {
        entry->callback(response);
    }
    // Read after the callback has run, so if the callback replaces the listener, the new one gets
    // this response.
    if (_photonListener != nullptr) {
        _photonListener->OnServerResponse(response);
    }
}

std::int64_t ServerRequest::GetCurrentServerTimeInMillisUTC() {
    // Before any server time has arrived the stored timestamp is returned as it stands, starting
    // at 0. Afterwards, a time of 1000000 taken at monotonic 5000 reads as 1000250 when the
    // monotonic clock shows 5250.
    if (!_serverTimeTakenAt) {
        return _serverTimestampUTC;
    }
    return _serverTimestampUTC + (MonotonicNow() - *_serverTimeTakenAt);
}

// ---- The link

void ServerRequest::UpdateLink() {
    // The client goes first, so a request answered during this call has left the map before its
    // countdown is checked and is not sent again.
    if (_photonClient != nullptr) {
        _photonClient->Update();
    }
    PutBackRefusedAccountChanges();
    const std::int64_t now = MonotonicNow();
    // The first step has no earlier moment to measure from and counts as 0 ms.
    const std::int64_t elapsed = _lastUpdateAt ? now - *_lastUpdateAt : 0;
    _lastUpdateAt = now;
    // Only the main thread changes the map's membership, so the walk may look at the entries
    // outside the lock; a resend goes straight to the networking client and keeps the entry.
    std::vector<AbstractOperation*> due;
    {
        std::lock_guard lock(_requestsMapLock);
        for (auto& [uid, entry] : _requestsMap) {
            if (entry.Update(elapsed)) {
                // The next countdown starts at a full period and the overrun is not carried over,
                // so a long stall causes one resend per entry rather than a burst.
                entry.ResetTimer();
                due.push_back(entry.request.get());
            }
        }
    }
    for (AbstractOperation* request : due) {
        if (_photonClient != nullptr) {
            _photonClient->ExecuteRequest(*request);
        }
    }
}

void ServerRequest::ConnectToServer(const std::string& connectionString, IPhotonListener* listener,
                                    bool isTcp) {
    // The client is created once and reused by later calls, which replace only the listener and
    // the connection. It reports to the singleton instance, which forwards to the current
    // listener. Both checks throw before anything is stored.
    if (_photonClient == nullptr) {
        const NetworkClientFactory& factory = InstalledSeams().networkClientFactory;
        if (!factory) {
            throw std::logic_error("ServerRequest: no networking client is installed");
        }
        ServerRequest* instance = Instance();
        if (instance == nullptr) {
            throw std::logic_error("ServerRequest: no instance to listen to the networking client");
        }
        _photonClient = factory(*instance);
    }
    // Set before Connect, so state changes raised while connecting already reach the new listener.
    _photonListener = listener;
    _photonClient->Connect(connectionString, isTcp);
}

// Keeps the client object for a later ConnectToServer and leaves the pending entries alone.
void ServerRequest::Disconnect() {
    if (_photonClient != nullptr) {
        _photonClient->Disconnect();
    }
}

void ServerRequest::OnCriticalError() {
    Disconnect();
    LoadConnectionScene();
}

void ServerRequest::LoadConnectionScene() {
    const SceneHooks& scene = InstalledSeams().scene;
    if (!scene.loadConnectionScene) {
        throw std::logic_error("ServerRequest: no way back to the connection scene");
    }
    scene.loadConnectionScene();
}

// One wait is tracked at a time: a second call replaces the awaited code and raises the number,
// which makes the earlier watchdog stale.
void ServerRequest::WaitForResponse(OperationCodes operationCode, const std::string& logString) {
    _isWaitingForResponse = true;
    _operationCode = operationCode;
    ++_waitNumber;
    Log::Debug(logString + ":" + EnumText(operationCode) + ": waiting for response from server...");
    ServerRequest* instance = Instance();
    if (instance == nullptr) {
        throw std::logic_error("ServerRequest: no instance to wait for a response");
    }
    instance->StartRoutine(TryToReconnectGame(_waitNumber));
}

Platform::Routine ServerRequest::TryToReconnectGame(std::uint64_t waitNumber) {
    // The parameter is in milliseconds and the wait in seconds, so 30000 becomes 30.
    co_await Platform::WaitForSeconds{static_cast<float>(GameData::GameParameters::applicationBlockTime) /
                                      1000.0f};
    // A later wait has its own watchdog and its own block time.
    if (_isWaitingForResponse && waitNumber == _waitNumber) {
        _isWaitingForResponse = false;
        Disconnect();
        LoadConnectionScene();
    }
}

PhotonClientState ServerRequest::GetConnectionState() {
    return _photonClient != nullptr ? _photonClient->GetState() : PhotonClientState::None;
}

// The two states after Connected count as connected too, whereas Connecting does not.
bool ServerRequest::IsConnected() {
    const PhotonClientState state = GetConnectionState();
    return state == PhotonClientState::Connected || state == PhotonClientState::EncryptionEstablished ||
           state == PhotonClientState::Authorized;
}

bool ServerRequest::IsAuthorized() {
    return _photonClient != nullptr && _photonClient->IsAuthorized();
}

int ServerRequest::GetPing() {
    return _photonClient != nullptr ? _photonClient->GetPing() : 0;
}

bool ServerRequest::CanSendRequest() {
    return !_isPaused && IsConnected() && IsAuthorized();
}

void ServerRequest::HandlePause(bool paused) {
    // Recorded before the early return, so CanSendRequest respects a pause even in the tutorial or
    // without a client.
    _isPaused = paused;
    Log::Debug(std::string("ServerRequest: paused = ") + (paused ? "true" : "false"));
    if (_photonClient == nullptr || isTutorial) {
        return;
    }
    SetDeviceWakeupFromSleep(paused);
    if (ServerRequest* instance = Instance()) {
        // A pause ends the last resume's window (the flag stays up while paused); a resume
        // starts a fresh one.
        instance->StopRoutine(_wakeupTimer);
        _wakeupTimer = {};
        if (!paused) {
            // The call above has just lowered the flag for a resume. It is raised again only here,
            // where an instance exists to run the timer that lowers it; otherwise it would stay
            // up.
            SetDeviceWakeupFromSleep(true);
            _wakeupTimer = instance->StartRoutine(DeviceWakeupFromSleepTimer());
        }
    }
    if (paused && isPvp) {
        Execute(std::make_unique<ClientIsAFKRequest>());
    }
}

void ServerRequest::SetDeviceWakeupFromSleep(bool value) {
    if (const auto& set = InstalledSeams().scene.setDeviceWakeupFromSleep) {
        set(value);
    }
}

Platform::Routine ServerRequest::DeviceWakeupFromSleepTimer() {
    constexpr float WINDOW_SECONDS = 5.0f;
    float timer = 0.0f;
    while (true) {
        // Real time: a slowed or stopped game clock does not stretch the window.
        timer += Platform::Engine::Current().time().unscaledDeltaTime();
        co_await Platform::NextFrame{};
        if (timer >= WINDOW_SECONDS) {
            SetDeviceWakeupFromSleep(false);
            co_return;
        }
    }
}

void ServerRequest::OnServerEvent(const std::shared_ptr<AbstractEvent>& e) {
    if (_photonListener != nullptr) {
        _photonListener->OnServerEvent(e);
    }
}

void ServerRequest::OnPhotonStateChanged(PhotonClientState state) {
    Log::Debug("OnPhotonStateChanged: " + EnumText(state));
    if (_photonListener != nullptr) {
        _photonListener->OnPhotonStateChanged(state);
    } else {
        Log::Debug("No listener to handle status change");
    }
}

void ServerRequest::OnApplicationQuit() {
    // The link is closed before the base class handles the quit.
    Disconnect();
    SingletonCrossScene<ServerRequest>::OnApplicationQuit();
}

// ---- Session queries

int ServerRequest::GetDiscount(int id) {
    // No discount table and an id missing from it give the same answer, 0.
    if (!currentDiscounts) {
        return 0;
    }
    const std::int32_t* value = currentDiscounts->find(id);
    return value != nullptr ? *value : 0;
}

std::int32_t ServerRequest::GetLevelSpecialParameter(LevelData::SpecialParameters parameter) {
    switch (parameter) {
        case LevelData::SpecialParameters::Random:
            // Returns the stored number rather than drawing a new one, so repeated calls agree
            // until the session's number changes.
            return randomNumber;
        case LevelData::SpecialParameters::SkullsMultiplier:
            return account != nullptr
                       ? AccountUtils::GetAccountRating(
                             *account, static_cast<std::int32_t>(AccountData::PlayerRating::SkullsMultiplier))
                       : 0;
        default:
            return 0;
    }
}

// ---- Seams and hooks

std::int64_t ServerRequest::MonotonicNow() {
    // The server clock and the resend countdowns subtract moments read here, so a replacement
    // clock should be installed before the first of them is stored: readings of two clocks cannot
    // be compared.
    const MonotonicClock& clock = InstalledSeams().monotonicClock;
    return clock ? clock() : SteadyMillis();
}

float ServerRequest::InstalledFrameTime() {
    if (const FrameTimeSource& source = InstalledSeams().frameTime) {
        return source();
    }
    // Without a running engine the frame counts as 0 seconds, so no time passes.
    return Platform::Engine::HasCurrent() ? Platform::Engine::Current().time().unscaledDeltaTime() : 0.0f;
}

const SceneHooks& ServerRequest::InstalledSceneHooks() {
    return InstalledSeams().scene;
}

// Hands back the replaced function so that the caller can restore it later; an empty one
// uninstalls. The other setters work the same way.
ServerRequest::NetworkClientFactory ServerRequest::SetNetworkClientFactory(NetworkClientFactory factory) {
    return std::exchange(InstalledSeams().networkClientFactory, std::move(factory));
}

SceneHooks ServerRequest::SetSceneHooks(SceneHooks hooks) {
    // The set is replaced as a whole: a hook left empty in the new set is removed, not inherited
    // from the old one.
    return std::exchange(InstalledSeams().scene, std::move(hooks));
}

ServerRequest::MonotonicClock ServerRequest::SetMonotonicClock(MonotonicClock clock) {
    return std::exchange(InstalledSeams().monotonicClock, std::move(clock));
}

ServerRequest::FrameTimeSource ServerRequest::SetFrameTimeSource(FrameTimeSource source) {
    return std::exchange(InstalledSeams().frameTime, std::move(source));
}

ServerRequest::DeviceDescriptionSource ServerRequest::SetDeviceDescriptionSource(
    DeviceDescriptionSource source) {
    return std::exchange(InstalledSeams().deviceDescription, std::move(source));
}

ServerRequest::DeviceDescription ServerRequest::InstalledDeviceDescription() {
    const DeviceDescriptionSource& source = InstalledSeams().deviceDescription;
    return source ? source() : DeviceDescription{};
}

// The header only declares this type, and deleting it through the unique_ptr needs the full
// definition, so the destructor of Hooks must stay below it in this file.
struct ServerRequest::Hooks::Previous {
    ProtocolSession::AccountSource account;
    LocalUser::DriverLookup driver;
    QuestEvents::QuestEventManager::SpecialParameterSource parameters;
    QuestEvents::QuestEventManager::ClientChallengeRewardsSource challengeRewards;
    std::function<bool()> pvp;
    std::function<std::int64_t()> serverTime;
    AbstractOperation::LocalExecution localExecution;
    ServerGameLogic::QuestScriptFactory questScript;
};

// Each setter returns what it replaced, which is kept for the destructor. The lambdas capture
// nothing and read the static state when called, so they follow a later change of account,
// listener or rewards.
ServerRequest::Hooks::Hooks() : previous_(std::make_unique<Previous>()) {
    previous_->account = ProtocolSession::SetAccountSource([] { return account.get(); });
    previous_->driver = LocalUser::SetBattleDriverLookup([]() -> IServerEventReceiver* {
        return _photonListener != nullptr ? &TheListenerReceiver() : nullptr;
    });
    previous_->parameters = QuestEvents::QuestEventManager::SetClientSpecialParameterSource(
        [](LevelData::SpecialParameters p) { return GetLevelSpecialParameter(p); });
    // Without precalculated rewards the caller gets an empty collection.
    previous_->challengeRewards = QuestEvents::QuestEventManager::SetClientChallengeRewardsSource(
        [] { return precalculatedChallengeRewards.value_or(RewardsByKey{}); });
    previous_->pvp = LevelData::SetPvpSource([] { return isPvp; });
    previous_->serverTime = GameUtils::SetServerTimeSource([] { return GetCurrentServerTimeInMillisUTC(); });
    previous_->localExecution = AbstractOperation::SetLocalExecution(&LocalExecutions::Run);
    previous_->questScript = ServerGameLogic::SetQuestScriptFactory(BattleQuestManager::Factory());
}

// Restores in the reverse order of installation. Nested Hooks objects must also end innermost
// first: if the outer one ended earlier, the inner one would afterwards put the outer one's hooks
// back.
ServerRequest::Hooks::~Hooks() {
    ServerGameLogic::SetQuestScriptFactory(std::move(previous_->questScript));
    AbstractOperation::SetLocalExecution(std::move(previous_->localExecution));
    GameUtils::SetServerTimeSource(std::move(previous_->serverTime));
    LevelData::SetPvpSource(std::move(previous_->pvp));
    QuestEvents::QuestEventManager::SetClientChallengeRewardsSource(std::move(previous_->challengeRewards));
    QuestEvents::QuestEventManager::SetClientSpecialParameterSource(std::move(previous_->parameters));
    LocalUser::SetBattleDriverLookup(std::move(previous_->driver));
    ProtocolSession::SetAccountSource(std::move(previous_->account));
}

void ServerRequest::ResetForTests() {
    // The battle is aborted before anything else is cleared, while the session it belongs to is
    // still whole.
    if (_serverGameLogic != nullptr) {
        _serverGameLogic->AbortGame();
    }
    _serverGameLogic.reset();
    _retiredGameLogic.reset();
    _delayedRequests.clear();
    ClearOneTimeResponseListener();
    // Needed separately, because the call above was given no id and so keeps the held changes.
    _accountChanges.clear();
    _refusedAccountChanges.clear();
    _accountFileWrites = 0;
    // Destroyed while the listener pointer is still set; the pointer is cleared next.
    _photonClient.reset();
    _photonListener = nullptr;
    _serverTimestampUTC = 0;
    _serverTimeTakenAt.reset();
    _lastUpdateAt.reset();
    _lastAuthorizationTime = 0;
    _isPaused = false;
    _isWaitingForResponse = false;
    _waitNumber = 0;
    _wakeupTimer = {};
    isPlayingFromLobby = false;
    isTutorial = false;
    // Offline play is the starting state, so this flag goes back to true rather than false.
    isOfflinePlay = true;
    isAnalyticsEnabled = true;
    receivedTeam = 0;
    isPvp = false;
    randomNumber = 0;
    recievedTeamsHumanity.reset();
    account.reset();
    opponentData.reset();
    missionData.reset();
    unitTurnIndex = 0;
    currentDiscounts.reset();
    currentDiscountsEndDay = 0;
    precalculatedChallengeRewards.reset();
    calculatedCardActionRewards.reset();
    offlineBuild = Constants::IS_OFFLINE_BUILD;
}

}  // namespace BrasskeepServer
