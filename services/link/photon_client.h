#pragma once
// PhotonClient: the networking client behind the request facade. Design note.
//
// - One client per process, made by the facade's networking-client factory. It owns a peer (a
//   fresh one for each Connect; platform/net/peer.h) and the network thread that services it
//   whenever the peer's socket or a send wakes it, and at least every 50 ms.
// - Threads. The peer calls back on the network thread; each callback only queues an action
//   under the queue's lock. Update, on the main thread, runs at most one action per frame, in
//   arrival order: every state change, listener call, resend and scene load happens there. A
//   peer replaced by a later Connect may still call back once; what it queued is dropped.
// - Requests. The last request sent (other than a login or an authorization) is kept in its wire
//   form for a bounded resend after send errors; one request is held while the link is down and
//   sent again when a reconnect's authorization succeeds (the facade resending the held request
//   while the link is down is the same request, not a second one that gives the link up). A
//   reconnect answered with an outdated client is no reconnect: the listener hears that answer. Everything
//   goes out sealed: the peer encrypts every frame after its key exchange. Every request goes through the
//   login channel's converter, which records its id, so that a generic answer on the channel finds its code.
// - The login channel: an event whose parameters hold key 127 is read by the converter on the
//   network thread; an answer becomes an operation response handled like any other, what cannot
//   be read is logged and dropped there.
// - A disconnect asked for while the link is already broken is reported as Disconnected all the
//   same (the dead peer reports nothing), so the connection flow's reconnect goes on.
// - What the server sends is hostile: what waits for the main thread is bounded (MAX_QUEUED_BYTES);
//   past it the connection ends as after an unreadable response, and the rest it sends is dropped.
//   Parameters that do not decode, or a response the catalogue cannot build, are logged; a
//   response's failure fails like a refusal (every pending entry goes, the named request's held
//   account change is undone, the connection drops and the game returns to the connection scene),
//   an event's is dropped alone. A listener or callback that throws on an answer that was read is
//   logged; the link stays.
// - A response tells the facade whether its parameters held the server's time (key 249).
// - The client reaches the scenes, the lobby and the message box only through PhotonClientHooks,
//   which the app installs; a missing hook skips what needs it.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/net/peer.h"
#include "protocol/core/abstract_operation.h"
#include "protocol/core/network_messages.h"
#include "protocol/events/lobby_events.h"
#include "services/link/photon_listener.h"

namespace BrasskeepServer {

struct PhotonClientHooks {
    std::function<std::string()> loadedSceneName;
    std::function<void()> loadConnectionScene;
    // Loads a scene through the scene loader.
    std::function<void(const std::string& sceneName)> loadScene;
    // Hands a game-ready event to the lobby; false when there is no lobby.
    std::function<bool(const GameReadyEvent&)> lobbyGameReady;
    // True when a message box exists and none is showing.
    std::function<bool()> canShowMessageBox;
    // Shows the text unlocalized with one middle "button_ok" button and no actions.
    std::function<void(const std::string& text)> showMessageBox;
};

class PhotonClient final : public INetworkClient {
  public:
    using PeerFactory = std::function<std::unique_ptr<Platform::Net::IPeer>(
        Platform::Net::IPeerListener& listener, Platform::Net::Transport transport)>;

    static constexpr std::string_view TCP_APPLICATION = "BrasskeepLoginServer";
    static constexpr std::string_view UDP_APPLICATION = "BrasskeepServer";
    static constexpr std::string_view CONNECTION_SCENE = "ConnectionScene";
    static constexpr int MAX_SEND_REQUEST_ATTEMPTS = 2;
    static constexpr std::chrono::milliseconds SERVICE_PERIOD{50};
    static constexpr std::uint8_t LOGIN_CHANNEL_KEY = 127;
    // What the network thread's callbacks may hold for the main thread, counted by their bytes.
    static constexpr std::size_t MAX_QUEUED_BYTES = 16 * 1024 * 1024;

    // Real peers pinned to the server's signing key, with the disconnect timeout of 10 s.
    static PeerFactory RealPeers(const Platform::Net::PublicKey& serverKey);
    // The request facade's factory of real clients (ServerRequest::SetNetworkClientFactory).
    static std::function<std::unique_ptr<INetworkClient>(IPhotonListener& facade)> Factory(
        const Platform::Net::PublicKey& serverKey);

    // With `networkThread`, a thread services the peer when it wakes, at least every SERVICE_PERIOD,
    // until the client dies;
    // without, the owner calls Service.
    PhotonClient(IPhotonListener& listener, PeerFactory factory, bool networkThread = true);
    ~PhotonClient() override;
    PhotonClient(const PhotonClient&) = delete;
    PhotonClient& operator=(const PhotonClient&) = delete;

    // INetworkClient (main thread).
    void ExecuteRequest(const AbstractOperation& request) override;
    void Update() override;
    void Connect(std::string_view serverAdress, bool isTcp) override;
    void Disconnect() override;
    PhotonClientState GetState() const override { return _state; }
    bool IsAuthorized() const override { return _state == PhotonClientState::Authorized; }
    int GetPing() const override;
    bool IsConnected() const;

    // The network thread's step.
    void Service();

    // Copies a game-ready event into the session; the connection flow calls it too.
    static void HandleGameReadyEvent(const GameReadyEvent& gameReady);
    static PhotonClientHooks SetHooks(PhotonClientHooks hooks);

    std::size_t QueuedActions() const;

  private:
    class PeerCallbacks;
    struct Connection;
    using Action = std::function<void()>;

    // A status (`bytes` 0) is always queued; what the server sent only within the bound.
    void Queue(std::uint64_t generation, Action action, std::size_t bytes = 0);
    void SetState(PhotonClientState state);
    void Send(const OperationRequest& request);
    void HandleStatusChanged(int statusCode);
    void CommonEnd(int statusCode);
    // Reads a response's parameters (throws on bytes that do not decode).
    using ReadParameters = std::function<std::optional<DataDictionary>()>;
    void HandleRawResponse(const Platform::Net::OperationResponse& response);
    // A login channel answer, already converted.
    void HandleResponse(OperationResponse response);
    void HandleResponse(std::uint8_t code, std::int16_t returnCode, const ReadParameters& parameters);
    void HandleOperationResponse(std::uint8_t code, std::int16_t returnCode,
                                 const ReadParameters& parameters);
    // A reconnect's authorization answered with an outdated client; `read` keeps what was read.
    static bool IsOutdatedClientAnswer(std::uint8_t code, const ReadParameters& parameters,
                                       std::optional<DataDictionary>& read);
    // The request id (key 250) of a response's parameters; none without one.
    static std::optional<std::int64_t> RequestUIDOf(const std::optional<DataDictionary>& parameters);
    void DropConnection();
    void HandleEvent(DataDictionary parameters);
    void ShowServerMessage(std::shared_ptr<MessageFromServerEvent> e);
    void LoadConnectionSceneIfAway();
    std::shared_ptr<Connection> CurrentConnection() const;

    IPhotonListener& _listener;
    PeerFactory factory_;
    PhotonClientState _state = PhotonClientState::None;
    bool _disconnectedByRequest = false;
    bool _isReconnecting = false;
    bool _shouldLoadConnectionScene = false;
    std::optional<OperationRequest> _lastRequest;
    std::int32_t _sendRequestAttempts = 0;
    std::optional<OperationRequest> _failedRequest;
    // The request ids of the two, so that a resend of the held request is known as the same one.
    std::int64_t lastRequestUID_ = 0;
    std::int64_t failedRequestUID_ = 0;
    std::shared_ptr<MessageFromServerEvent> _messageFromServer;

    // The queue's lock also guards the current connection and its generation.
    mutable std::mutex actionsLock_;
    struct Queued {
        Action action;
        std::size_t bytes = 0;
    };
    std::deque<Queued> _actionsStack;
    std::size_t queuedBytes_ = 0;
    // The connection whose server sent past the bound.
    std::optional<std::uint64_t> overflowed_;
    std::shared_ptr<Connection> connection_;
    std::uint64_t generation_ = 0;
    std::jthread networkThread_;
};

}  // namespace BrasskeepServer
