/*
 * Carries the client's requests to the server over a replaceable network peer and brings answers,
 * events and status changes back to the main thread. A peer's callbacks turn what arrives into
 * actions in a queue guarded by a lock, and Update takes one action per call and runs it, which is
 * where the connection state, the held requests and the fields of ServerRequest change. A
 * connection has a generation number, so a replaced peer can no longer add to the queue. A request
 * cut off by a broken link is kept and sent again once a reconnecting authorization succeeds.
 * Refused or unreadable answers end the link and lead back to the connection scene.
 */
#include "services/link/photon_client.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "foundation/core/enum_text.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/serializer/serializer.h"
#include "foundation/serializer/wire_bytes.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/account_requests.h"
#include "protocol/responses/account_responses.h"
#include "services/link/server_request.h"
#include "services/login/protocol_converter.h"

namespace BrasskeepServer {

namespace {

using Platform::Net::StatusCode;

// One set of hooks for the process, shared by the clients in it. Being a function-local static, it
// is built at the first call and depends on no initialization order between files.
PhotonClientHooks& InstalledHooks() {
    static PhotonClientHooks hooks;
    return hooks;
}

// These statuses report a long queue on a link that still works. HandleStatusChanged logs them and
// returns; without this test they would reach CommonEnd and be taken for a broken link.
bool IsQueueWarning(int statusCode) {
    switch (static_cast<StatusCode>(statusCode)) {
        case StatusCode::QueueOutgoingReliableWarning:
        case StatusCode::QueueOutgoingUnreliableWarning:
        case StatusCode::QueueOutgoingAcksWarning:
        case StatusCode::QueueIncomingReliableWarning:
        case StatusCode::QueueIncomingUnreliableWarning:
        case StatusCode::QueueSentWarning:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The peer's listener for one connection: queues what arrives, tagged with the connection.
class PhotonClient::PeerCallbacks final : public Platform::Net::IPeerListener {
  public:
    PeerCallbacks(PhotonClient& owner, std::uint64_t generation) : owner_(owner), generation_(generation) {}

    void DebugReturn(Platform::Net::DebugLevel, const std::string& message) override {
        Log::Warning("DebugReturn: " + message);
    }
    // The action owns a copy of the response, because it runs in a later Update when the peer's
    // own object may be gone. The bytes are decoded there too, so a failed read is handled as a
    // refused answer.
    void OnOperationResponse(const Platform::Net::OperationResponse& response) override {
        owner_.Queue(
            generation_, [owner = &owner_, response] { owner->HandleRawResponse(response); },
            Size(response.parameters) + response.debugMessage.size());
    }
    // Queued without a size, so it counts as 0 bytes and Queue takes it even after an overflow.
    // The end of an overflowing connection can therefore still be reported.
    void OnStatusChanged(StatusCode statusCode) override {
        const int code = static_cast<int>(statusCode);
        Log::Debug("PhotonClient.OnStatusChanged: " + std::to_string(code));
        owner_.Queue(generation_, [owner = &owner_, code] { owner->HandleStatusChanged(code); });
    }
    // Events are decoded here, before the queue, unlike raw responses, because the dictionary has
    // to be searched for the login channel's key. A login answer goes on to HandleResponse; a
    // login event is converted and then takes the same path as an ordinary event.
    void OnEvent(const Platform::Net::EventData& eventData) override {
        DataDictionary parameters;
        try {
            parameters = WireBytes::Read(eventData.parameters);
        } catch (const SerializationException& e) {
            Log::Error("PhotonClient: undecodable event " + std::to_string(eventData.code) +
                       " dropped: " + e.what());
            return;
        }
        if (parameters.Contains(LOGIN_CHANNEL_KEY)) {
            // The login channel: the converter is safe on this thread, and what it cannot read is
            // logged and dropped there.
            const EventData data{.code = eventData.code, .parameters = std::move(parameters)};
            const std::unique_ptr<BrasskeepCommon::IMessage> message = ProtocolConverter::GetMessage(data);
            if (const auto* answer = dynamic_cast<const BrasskeepCommon::IResponse*>(message.get())) {
                if (std::optional<OperationResponse> converted = ProtocolConverter::ConvertResponse(answer)) {
                    owner_.Queue(
                        generation_,
                        [owner = &owner_, r = std::move(*converted)]() mutable {
                            owner->HandleResponse(std::move(r));
                        },
                        Size(eventData.parameters));
                }
                return;
            }
            // A null message gives a null event here as well, so one that could not be read leaves
            // quietly, while a message of another kind is logged first.
            const auto* event = dynamic_cast<const BrasskeepCommon::IEvent*>(message.get());
            if (event == nullptr) {
                if (message != nullptr) {
                    Log::Error("PhotonClient: a login channel message that is no answer or event dropped");
                }
                return;
            }
            // The dictionary was moved into the login message's data above, so it is filled again
            // from the converted event before it is queued.
            parameters = ProtocolConverter::ConvertEvent(*event).parameters;
        }
        // The size is that of the bytes received, not of the decoded dictionary, which has been
        // moved into the action.
        owner_.Queue(
            generation_,
            [owner = &owner_, p = std::move(parameters)]() mutable { owner->HandleEvent(std::move(p)); },
            Size(eventData.parameters));
    }

  private:
    // What a callback holds, with the action's own keep.
    static std::size_t Size(const Platform::Net::Bytes& bytes) { return bytes.size() + 64; }

    // A plain reference, also captured as a pointer by the queued actions: the client must outlive
    // both its peers and its queue.
    PhotonClient& owner_;
    // Fixed for the life of the connection. Queue compares it with the client's current number and
    // drops the action when they differ.
    std::uint64_t generation_;
};

// The peer is given a reference to the callbacks. Members are destroyed in reverse order, so the
// peer goes first while its listener still exists; swapping these two declarations would break
// that.
struct PhotonClient::Connection {
    Connection(PhotonClient& owner, std::uint64_t generation) : callbacks(owner, generation) {}
    PeerCallbacks callbacks;
    std::unique_ptr<Platform::Net::IPeer> peer;
};

// The key is captured by value, so the factory can be kept and called for later connections after
// the caller's key is gone. The single channel is the channel 0 that Send uses.
PhotonClient::PeerFactory PhotonClient::RealPeers(const Platform::Net::PublicKey& serverKey) {
    return [serverKey](Platform::Net::IPeerListener& listener, Platform::Net::Transport transport) {
        return std::make_unique<Platform::Net::Peer>(
            listener, Platform::Net::PeerSettings{.transport = transport,
                                                  .disconnectTimeout = std::chrono::milliseconds(10000),
                                                  .channelCount = 1,
                                                  .serverKey = serverKey});
    };
}

std::function<std::unique_ptr<INetworkClient>(IPhotonListener& facade)> PhotonClient::Factory(
    const Platform::Net::PublicKey& serverKey) {
    return [serverKey](IPhotonListener& facade) {
        return std::make_unique<PhotonClient>(facade, RealPeers(serverKey));
    };
}

// A first peer is made at once, before an address is known. The connection is stored before the
// thread starts, so the thread finds it on its first pass.
PhotonClient::PhotonClient(IPhotonListener& listener, PeerFactory factory, bool networkThread)
    : _listener(listener), factory_(std::move(factory)) {
    auto first = std::make_shared<Connection>(*this, generation_);
    first->peer = factory_(first->callbacks, Platform::Net::Transport::Tcp);
    connection_ = std::move(first);
    if (networkThread) {
        // The destructor of std::jthread requests a stop and joins. The stop callback wakes the
        // peer out of its wait, and the loop then sees the request and ends.
        networkThread_ = std::jthread([this](std::stop_token stop) {
            // The client's end does not wait out the period.
            const std::stop_callback wake(stop, [this] {
                if (const std::shared_ptr<Connection> connection = CurrentConnection();
                    connection && connection->peer) {
                    connection->peer->Wake();
                }
            });
            while (!stop.stop_requested()) {
                // Wakes for what arrives and what the main thread sends, so a response waits for
                // no timer; the period still bounds the gap between services.
                if (const std::shared_ptr<Connection> connection = CurrentConnection();
                    connection && connection->peer) {
                    connection->peer->Wait(SERVICE_PERIOD);
                } else {
                    std::this_thread::sleep_for(SERVICE_PERIOD);
                }
                Service();
            }
        });
    }
}

PhotonClient::~PhotonClient() = default;

// Returns the hooks that were installed before, so a caller can put them back.
PhotonClientHooks PhotonClient::SetHooks(PhotonClientHooks hooks) {
    return std::exchange(InstalledHooks(), std::move(hooks));
}

// The returned pointer keeps the connection alive while Connect replaces it on another thread.
// Callers use the peer after the lock is released, because a peer that calls back into Queue needs
// the same lock.
std::shared_ptr<PhotonClient::Connection> PhotonClient::CurrentConnection() const {
    const std::lock_guard lock(actionsLock_);
    return connection_;
}

void PhotonClient::Service() {
    // The current peer at each call: Connect may replace it meanwhile on the main thread.
    const std::shared_ptr<Connection> connection = CurrentConnection();
    if (connection && connection->peer) {
        connection->peer->Service();
    }
}

// Sized actions are limited to MAX_QUEUED_BYTES in total; a sum equal to the limit still fits. The
// first one beyond it is replaced by an action that drops the connection, and later sized ones of
// that generation are discarded. With a limit of 1000 and 900 waiting, an answer of 100 is taken
// and one of 101 ends the link. What was already waiting still runs before the drop.
void PhotonClient::Queue(std::uint64_t generation, Action action, std::size_t bytes) {
    const std::lock_guard lock(actionsLock_);
    if (generation != generation_) {
        return;
    }
    if (bytes > 0 && overflowed_ == generation) {
        return;
    }
    if (bytes > 0 && queuedBytes_ + bytes > MAX_QUEUED_BYTES) {
        overflowed_ = generation;
        const std::size_t waiting = queuedBytes_;
        // This entry carries no bytes of its own, so queuedBytes_ stays the sum over the waiting
        // entries when Update subtracts them.
        _actionsStack.push_back({.action = [this, waiting] {
            Log::Error("PhotonClient: the server sent more than the client takes in (" +
                       std::to_string(waiting) + " bytes waiting); the connection ends");
            DropConnection();
        }});
        return;
    }
    queuedBytes_ += bytes;
    _actionsStack.push_back({.action = std::move(action), .bytes = bytes});
}

std::size_t PhotonClient::QueuedActions() const {
    const std::lock_guard lock(actionsLock_);
    return _actionsStack.size();
}

// Runs at most one action per call, in order of arrival. The action is moved out and its bytes are
// given back under the lock, but it runs after the lock is released, since it may call Connect or
// Queue, which take it again. An action that throws has already left the queue.
void PhotonClient::Update() {
    Action action;
    {
        const std::lock_guard lock(actionsLock_);
        if (!_actionsStack.empty()) {
            action = std::move(_actionsStack.front().action);
            queuedBytes_ -= _actionsStack.front().bytes;
            _actionsStack.pop_front();
        }
    }
    if (action) {
        action();
    }
    // A message that could not be shown earlier is tried again at each call until the message box
    // is available.
    if (_messageFromServer) {
        ShowServerMessage(_messageFromServer);
    }
}

// The new state is stored before the listener hears of it, so a listener that asks sees the new
// one. Setting the current state again notifies nobody.
void PhotonClient::SetState(PhotonClientState state) {
    if (state == _state) {
        return;
    }
    _state = state;
    _listener.OnPhotonStateChanged(state);
}

bool PhotonClient::IsConnected() const {
    return _state == PhotonClientState::Connected || _state == PhotonClientState::EncryptionEstablished ||
           _state == PhotonClientState::Authorized;
}

int PhotonClient::GetPing() const {
    const std::shared_ptr<Connection> connection = CurrentConnection();
    return connection && connection->peer ? connection->peer->PingInterval() : 0;
}

void PhotonClient::Connect(std::string_view serverAdress, bool isTcp) {
    // In the other states, Connecting and EncryptionEstablished among them, the call goes on and
    // replaces the link.
    if (_state == PhotonClientState::Connected || _state == PhotonClientState::Authorized) {
        return;
    }
    const std::string address(serverAdress);
    if (address.empty()) {
        Log::Error("Invalid server adress: " + address);
        SetState(PhotonClientState::ConnectionError);
        return;
    }
    // A reconnect still under way belongs to the connection being replaced, and so does a
    // disconnect asked for on it: the new link's first break is a real one.
    _isReconnecting = false;
    _disconnectedByRequest = false;
    try {
        SetState(PhotonClientState::Connecting);
        Log::Debug("Server adress: " + address + ", isTCP:" + (isTcp ? "True" : "False"));
        std::shared_ptr<Connection> next;
        {
            // Queue compares the generation under this lock on the network thread. From here on
            // the replaced peer's callbacks are dropped, while those of the new peer are accepted
            // even before it becomes the current one.
            const std::lock_guard lock(actionsLock_);
            next = std::make_shared<Connection>(*this, ++generation_);
        }
        next->peer =
            factory_(next->callbacks, isTcp ? Platform::Net::Transport::Tcp : Platform::Net::Transport::Udp);
        const std::string application(isTcp ? TCP_APPLICATION : UDP_APPLICATION);
        // The new peer has to accept the address before it replaces the old one. When it refuses,
        // the exception leaves connection_ as it was and the state becomes ConnectionError.
        if (!next->peer->Connect(address, application)) {
            throw std::invalid_argument("Invalid server adress: " + address);
        }
        // Declared outside the locked block so that, if this is the last reference, the old peer
        // is destroyed after the lock is released.
        std::shared_ptr<Connection> previous;
        {
            const std::lock_guard lock(actionsLock_);
            previous = std::exchange(connection_, std::move(next));
        }
        // The network thread may be waiting on the replaced peer: it moves to the new one now, so
        // the connection starts without waiting out the period.
        if (previous && previous->peer) {
            previous->peer->Wake();
        }
    } catch (const std::exception& e) {
        Log::Error(e);
        SetState(PhotonClientState::ConnectionError);
    }
}

// The flag makes CommonEnd report the coming break as Disconnected instead of ConnectionError. The
// state itself changes later, when the peer's status comes through the queue.
void PhotonClient::Disconnect() {
    _disconnectedByRequest = true;
    const std::shared_ptr<Connection> connection = CurrentConnection();
    if (connection && connection->peer) {
        connection->peer->Disconnect();
    }
    if (_state == PhotonClientState::ConnectionError && connection) {
        // A broken link has nothing left to close and its peer reports nothing more; the disconnect
        // asked for is reported all the same, so whoever waits for it goes on.
        std::uint64_t generation = 0;
        {
            // The client's current number is read rather than the connection's own: after a failed
            // Connect the number has moved on while the old connection is still in place, and
            // Queue would drop an action with the older one.
            const std::lock_guard lock(actionsLock_);
            generation = generation_;
        }
        constexpr int code = static_cast<int>(StatusCode::Disconnected);
        Queue(generation, [this] { HandleStatusChanged(code); });
    }
}

// While the link is down or reconnecting, one request is held for later. If request 7 is held, 7
// sent again changes nothing, but a different request 8 gives the link up with a disconnect. On a
// working link a reconnecting authorization makes the requests after it wait for its answer, and a
// plain one starts a new session and forgets the held and last requests.
void PhotonClient::ExecuteRequest(const AbstractOperation& request) {
    const bool isAuthorization = request.operationCode == OperationCodes::Authorize;
    if (_isReconnecting || !IsConnected()) {
        if (_failedRequest && request.requestUID == failedRequestUID_) {
            // The facade resending the held request: still one request, still held.
            return;
        }
        if (_failedRequest) {
            _disconnectedByRequest = true;
            _isReconnecting = false;
            if (const std::shared_ptr<Connection> connection = CurrentConnection();
                connection && connection->peer) {
                connection->peer->Disconnect();
            }
        } else if (!isAuthorization) {
            // An authorization is never held: a later one would find it and give the link up.
            _failedRequest = ProtocolConverter::BeforeSendRequest(request);
            failedRequestUID_ = request.requestUID;
        }
        return;
    }
    if (isAuthorization) {
        if (static_cast<const AuthorizationRequest&>(request).isRecconecting) {
            _isReconnecting = true;
        } else {
            _failedRequest.reset();
            _lastRequest.reset();
        }
    }
    OperationRequest wire = ProtocolConverter::BeforeSendRequest(request);
    Send(wire);
    // Kept in its wire form so a send error or a reconnect can send it again without converting it
    // twice. Recording it after the send is early enough, because a SendError comes through the
    // queue and is handled in a later Update. Authorize and Login are left out, so they are not
    // repeated on a new link.
    if (!isAuthorization && request.operationCode != OperationCodes::Login) {
        _lastRequest = std::move(wire);
        lastRequestUID_ = request.requestUID;
    }
}

void PhotonClient::Send(const OperationRequest& request) {
    const std::shared_ptr<Connection> connection = CurrentConnection();
    if (!connection || !connection->peer) {
        return;
    }
    Platform::Net::OperationRequest frame{.code = request.operationCode};
    if (request.parameters) {
        frame.parameters = WireBytes::Write(*request.parameters);
    }
    connection->peer->SendOperation(frame, 0);
}

// Statuses that return early leave the link standing. The rest, including a SendError with nothing
// to repeat or its attempts used up, fall through to the end of the connection.
void PhotonClient::HandleStatusChanged(int statusCode) {
    Log::Debug("PhotonClient status changed: " + std::to_string(statusCode));
    switch (static_cast<StatusCode>(statusCode)) {
        case StatusCode::Connected:
            SetState(PhotonClientState::Connected);
            if (const std::shared_ptr<Connection> connection = CurrentConnection();
                connection && connection->peer) {
                connection->peer->EstablishEncryption();
            }
            return;
        case StatusCode::EncryptionEstablished:
            SetState(PhotonClientState::EncryptionEstablished);
            return;
        case StatusCode::SendError:
            if (_lastRequest && _sendRequestAttempts <= MAX_SEND_REQUEST_ATTEMPTS) {
                Log::Error("SendRequestAttempts = " + std::to_string(_sendRequestAttempts));
                ++_sendRequestAttempts;
                Send(*_lastRequest);
                return;
            }
            break;
        default:
            if (IsQueueWarning(statusCode)) {
                Log::Warning("PhotonClient: a network queue grows long, status " +
                             std::to_string(statusCode));
                return;
            }
            break;
    }
    // The unanswered request becomes the held one, replacing one held before. Its UID moves along
    // so ExecuteRequest recognizes the facade sending it again. The reset is needed because a
    // moved-from optional still counts as holding a value.
    if (_lastRequest) {
        _failedRequest = std::move(_lastRequest);
        failedRequestUID_ = lastRequestUID_;
        _lastRequest.reset();
    }
    CommonEnd(statusCode);
}

// The status for a disconnect that was asked for uses up the flag, so a later break on the same
// client counts as an error again.
void PhotonClient::CommonEnd(int statusCode) {
    if (_disconnectedByRequest) {
        SetState(PhotonClientState::Disconnected);
        _disconnectedByRequest = false;
    } else if (!(statusCode == static_cast<int>(StatusCode::Disconnected) &&
                 _state == PhotonClientState::ConnectionError)) {
        SetState(PhotonClientState::ConnectionError);
    }
    LoadConnectionSceneIfAway();
}

void PhotonClient::LoadConnectionSceneIfAway() {
    if (!_shouldLoadConnectionScene) {
        return;
    }
    // Used up either way: a failure met in the connection scene must not throw a later break
    // elsewhere back to it.
    _shouldLoadConnectionScene = false;
    const PhotonClientHooks& hooks = InstalledHooks();
    // Without a hook that names the loaded scene, the client counts as being elsewhere and the
    // connection scene is loaded.
    if (hooks.loadedSceneName && hooks.loadedSceneName() == CONNECTION_SCENE) {
        return;
    }
    if (hooks.loadConnectionScene) {
        hooks.loadConnectionScene();
    }
}

// Decoding is left to the reader function, so an exception from malformed bytes is raised inside
// the try blocks of the code that calls it. An answer without bytes gives no dictionary at all,
// not an empty one.
void PhotonClient::HandleRawResponse(const Platform::Net::OperationResponse& response) {
    HandleResponse(response.code, response.returnCode, [&response]() -> std::optional<DataDictionary> {
        if (response.parameters.empty()) {
            return std::nullopt;
        }
        return WireBytes::Read(response.parameters);
    });
}

// This reader moves the parameters out, so it gives them once. Code that needs them twice must
// keep the first result, as the reconnect path does.
void PhotonClient::HandleResponse(OperationResponse response) {
    HandleResponse(response.operationCode, response.returnCode,
                   [&response] { return std::move(response.parameters); });
}

// An answer clears the last request and the count of send attempts before it is looked at. The
// answer to a reconnecting authorization is settled here and, unless the client is outdated, does
// not reach the listener as a response; other answers go on to HandleOperationResponse.
void PhotonClient::HandleResponse(std::uint8_t code, std::int16_t returnCode,
                                  const ReadParameters& parameters) {
    _lastRequest.reset();
    _sendRequestAttempts = 0;
    if (_isReconnecting && code == static_cast<std::uint8_t>(OperationCodes::Authorize)) {
        _isReconnecting = false;
        // Code 2 also gives up the held request. After another refusal it stays held, and a later
        // successful reconnect can still send it.
        if (returnCode == 2) {
            _failedRequest.reset();
        }
        if (returnCode != 0) {
            // A refused reconnect is a failed response: the session is not back.
            ServerRequest::ClearOneTimeResponseListener();
            DropConnection();
            return;
        }
        std::optional<DataDictionary> read;
        if (IsOutdatedClientAnswer(code, parameters, read)) {
            // The servers are newer than this build: the session is not back, nothing held is
            // sent, and the listener hears the answer as a first authorization's.
            _failedRequest.reset();
            // Passes on the dictionary already read, since the original reader may have been
            // emptied by its first call.
            HandleOperationResponse(code, returnCode, [&read] { return read; });
            return;
        }
        // The held request goes out before the state changes, ahead of whatever the listener sends
        // on hearing Authorized.
        if (_failedRequest) {
            const OperationRequest held = std::move(*_failedRequest);
            _failedRequest.reset();
            Send(held);
        }
        SetState(PhotonClientState::Authorized);
        return;
    }
    HandleOperationResponse(code, returnCode, parameters);
}

// Leaves the decoded dictionary in read for the caller. An answer of another class counts as not
// outdated.
bool PhotonClient::IsOutdatedClientAnswer(std::uint8_t code, const ReadParameters& parameters,
                                          std::optional<DataDictionary>& read) {
    try {
        read = parameters();
        const std::unique_ptr<AbstractResponse> built = MessageCatalogue::ReadResponse(code, read);
        const auto* authorization = dynamic_cast<const AuthorizationResponse*>(built.get());
        return authorization != nullptr &&
               authorization->error == AuthorizationResponse::AuthorizationError::ClientOutdated;
    } catch (const std::exception& e) {
        // Read no further than before: the reconnect completes on its return code alone.
        Log::Error("PhotonClient: unreadable reconnect answer", &e);
        return false;
    }
}

void PhotonClient::HandleOperationResponse(std::uint8_t code, std::int16_t returnCode,
                                           const ReadParameters& parameters) {
    std::optional<DataDictionary> read;
    std::unique_ptr<AbstractResponse> built;
    // The parameters are read even for a refusal, because they may name the refused request. If
    // the dictionary is read but building the response throws, a return code of 0 becomes
    // ERROR_RETURN_CODE and the UID can still be found; a code that was already nonzero is kept.
    try {
        read = parameters();
        if (returnCode == 0) {
            built = MessageCatalogue::ReadResponse(code, read);
        }
    } catch (const std::exception& e) {
        // What cannot be read fails like a refusal.
        Log::Error(e);
        returnCode = returnCode != 0 ? returnCode : ProtocolConverter::ERROR_RETURN_CODE;
    }
    if (returnCode != 0) {
        const std::optional<std::int64_t> refused = RequestUIDOf(read);
        if (refused) {
            ProtocolConverter::RequestAnswered(*refused);
        }
        ServerRequest::ClearOneTimeResponseListener(refused);
        DropConnection();
        return;
    }
    ProtocolConverter::RequestAnswered(built->requestUID);
    // Set before the listener is called, so code that handles the answer already sees the client
    // as authorized.
    if (code == static_cast<std::uint8_t>(OperationCodes::Authorize)) {
        SetState(PhotonClientState::Authorized);
    }
    const bool carriesServerTime = read && read->Contains(AbstractOperation::KEY_SERVER_TIMESTAMP_UTC);
    try {
        _listener.OnNetworkResponse(*built, carriesServerTime);
    } catch (const std::exception& e) {
        // The answer was read: a listener's or a callback's failure is theirs, not the link's.
        Log::Error(
            "PhotonClient: the answer to " + EnumText(static_cast<OperationCodes>(code)) + " was not handled",
            &e);
    }
}

// A missing key and a value that is not a 64-bit integer both give no UID instead of an exception.
std::optional<std::int64_t> PhotonClient::RequestUIDOf(const std::optional<DataDictionary>& parameters) {
    if (!parameters) {
        return std::nullopt;
    }
    const DataValue* value = parameters->Find(AbstractOperation::KEY_REQUEST_UID);
    const auto* uid = value != nullptr ? std::get_if<std::int64_t>(value) : nullptr;
    return uid != nullptr ? std::optional<std::int64_t>(*uid) : std::nullopt;
}

// Only asks for the end. When the peer's status comes through the queue, CommonEnd reports
// Disconnected because of the first flag and loads the connection scene because of the second.
// Both are set before the peer is told.
void PhotonClient::DropConnection() {
    _disconnectedByRequest = true;
    _shouldLoadConnectionScene = true;
    if (const std::shared_ptr<Connection> connection = CurrentConnection(); connection && connection->peer) {
        connection->peer->Disconnect();
    }
}

void PhotonClient::HandleEvent(DataDictionary parameters) {
    std::shared_ptr<AbstractEvent> e;
    try {
        e = MessageCatalogue::ReadEvent(std::move(parameters));
    } catch (const std::exception& error) {
        Log::Error("PhotonClient: unreadable event dropped", &error);
        return;
    }
    // The class comes from key 255 and the id from key 254: a server may send them apart, and the
    // cases below take the event as its id's class.
    const bool ofItsClass = [&] {
        // The static casts in the switch below rely on this check; an id that is not cast there
        // needs none. A new case that casts to its event's class needs its own line here.
        switch (e->id) {
            case EventId::GameReady:
                return dynamic_cast<const GameReadyEvent*>(e.get()) != nullptr;
            case EventId::MessageFromServer:
                return dynamic_cast<const MessageFromServerEvent*>(e.get()) != nullptr;
            default:
                return true;
        }
    }();
    if (!ofItsClass) {
        Log::Error("PhotonClient: event " + EnumText(e->id) + " of another class dropped");
        return;
    }
    const PhotonClientHooks& hooks = InstalledHooks();
    switch (e->id) {
        // The state is assigned directly instead of through SetState, so the listener gets no
        // state change for it.
        case EventId::Deauthorized:
            // The session is gone but the sealed link stays; the connection flow starts over.
            _state = PhotonClientState::EncryptionEstablished;
            if (hooks.loadConnectionScene) {
                hooks.loadConnectionScene();
            }
            return;
        case EventId::GameReady: {
            const auto& gameReady = static_cast<const GameReadyEvent&>(*e);
            try {
                // Must come first: the lobby hook and the scene loader depend on the battle's
                // fields in ServerRequest, and the scene name is read from the mission set here. A
                // lobby hook that returns true has taken the battle over, and no scene is loaded.
                HandleGameReadyEvent(gameReady);
                if (!(hooks.lobbyGameReady && hooks.lobbyGameReady(gameReady)) && hooks.loadScene) {
                    hooks.loadScene(ServerRequest::missionData->sceneName);
                }
            } catch (const std::exception& error) {
                Log::Error("PhotonClient: game ready event not handled", &error);
            }
            return;
        }
        case EventId::MessageFromServer: {
            auto message = std::static_pointer_cast<MessageFromServerEvent>(e);
            Log::Debug("MessageFromServer received: type=" + EnumText(message->messageType) +
                       ", data=" + std::to_string(message->data));
            // The listener hears of the message at once, even when the box has to wait for a later
            // Update.
            ShowServerMessage(message);
            _listener.OnServerEvent(e);
            return;
        }
        case EventId::AchievementEvent:
            return;
        default:
            _listener.OnServerEvent(e);
            return;
    }
}

// The pointer is taken by value because Update passes _messageFromServer itself: with a reference,
// the reset below would empty e before its text is read. There is one waiting place, so a newer
// message replaces an older one that has not been shown.
void PhotonClient::ShowServerMessage(std::shared_ptr<MessageFromServerEvent> e) {
    const PhotonClientHooks& hooks = InstalledHooks();
    if (!hooks.canShowMessageBox || !hooks.showMessageBox || !hooks.canShowMessageBox()) {
        _messageFromServer = e;
        return;
    }
    _messageFromServer.reset();
    const std::string type = EnumText(e->messageType);
    std::string text;
    switch (e->messageType) {
        case MessageFromServerEvent::MessageType::ServerMaintenance:
            break;
        case MessageFromServerEvent::MessageType::SystemMessage:
            text = e->systemMessage.value_or("");
            break;
        default:
            text = "Unhandled server message: " + type + ", data=" + std::to_string(e->data) +
                   ", systemMessage=" + e->systemMessage.value_or("");
            Log::Error(text);
            break;
    }
    hooks.showMessageBox(text);
    Log::Debug("ServerMessage: type=" + type + ", data=" + std::to_string(e->data));
}

// Copies the server's description of the battle into the static fields of ServerRequest. The
// humanity map is built as a new object and published when complete, so holders of the previous
// battle's map keep theirs unchanged.
void PhotonClient::HandleGameReadyEvent(const GameReadyEvent& gameReady) {
    ServerRequest::receivedTeam = gameReady.team;
    auto humanity = std::make_shared<TeamsHumanity>();
    for (const auto& [team, human] : gameReady.teamsHumanity) {
        (*humanity)[team] = human;
    }
    ServerRequest::recievedTeamsHumanity = std::move(humanity);
    ServerRequest::missionData = GameData::MissionsDB::GetShared(gameReady.missionId);
    ServerRequest::opponentData = gameReady.opponentData;
    ServerRequest::randomNumber = gameReady.randomNumber;
    ServerRequest::precalculatedChallengeRewards = gameReady.precalculatedChallengeRewards;
    ServerRequest::calculatedCardActionRewards = gameReady.calculatedCardActionRewards;
    // Each battle's own: a campaign battle after a rated one is no rated battle.
    ServerRequest::isPvp = gameReady.opponentData.has_value();
    Log::Warning("HandleGameReadyEvent. ServerRequest.opponentData=" +
                 (gameReady.opponentData ? Serializer::SerializableObjectToString(*gameReady.opponentData)
                                         : std::string("null")));
}

}  // namespace BrasskeepServer
