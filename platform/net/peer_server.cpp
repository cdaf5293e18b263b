/*
 * Turns link events into listener calls, and the listener's answers into sealed frames. Service
 * polls the links under mutex_ while the event handlers update clients_ and pending_ and queue
 * Callbacks in a local vector; Deliver makes those calls once the lock is released. A client
 * enters through Admit, can be sent to after HandleFrame has answered its hello, and leaves
 * through Drop. Poll, HandleFrame, SendSealed, Drop, Admit and EndPending take no lock themselves
 * and need the caller to hold mutex_.
 */
#include "platform/net/peer_server.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "platform/core/log_sink.h"
#include "platform/net/frame_codec.h"

namespace Platform::Net {

struct PeerServer::Client {
    // False until the hello is answered; the channel has no derived keys before that, so SendFrame
    // refuses the client.
    bool sealed = false;
    // Counted in pending_ until sealed.
    bool pending = false;
    // Copied from the link event, because EndPending must find the same pending_ entry later.
    std::string from;
    // Set once the listener was told of the client, so that it is told of the end too.
    bool announced = false;
    SecureChannel channel;
    // Starts at creation, so a connection that never sends a frame is still measured against the
    // timeouts.
    Clock::time_point lastReceived = Clock::now();
    Clock::time_point connectedAt = Clock::now();
};

// A listener call put off until mutex_ is released. request has meaning for Request alone, reason
// for Disconnected alone.
struct PeerServer::Callback {
    enum class Kind : std::uint8_t { Connected, Request, Disconnected };
    Kind kind;
    ClientId client;
    OperationRequest request{};
    StatusCode reason = StatusCode::Disconnected;
};

// The links are built from settings_, not from the parameter, which has been moved from by then;
// this relies on settings_ being declared before links_.
PeerServer::PeerServer(IPeerServerListener& listener, PeerServerSettings settings)
    : listener_(listener),
      settings_(std::move(settings)),
      links_(MakeServerLinks(settings_.transport, {.maxFrameBytes = settings_.maxFrameBytes,
                                                   .timeout = settings_.disconnectTimeout,
                                                   .maxClients = settings_.maxClients,
                                                   .maxUnsentBytes = settings_.maxUnsentBytes})) {
    port_ = links_->Listen(settings_.address, settings_.port);
}

// Defined here because the header only declares Client, and destroying clients_ needs its full
// type. Clients still connected get no OnClientDisconnected.
PeerServer::~PeerServer() = default;

bool PeerServer::SendResponse(ClientId client, const OperationResponse& response) {
    return SendFrame(client, {.kind = FrameKind::Response,
                              .code = response.code,
                              .returnCode = response.returnCode,
                              .debugMessage = response.debugMessage,
                              .parameters = response.parameters});
}

bool PeerServer::SendEvent(ClientId client, const EventData& eventData) {
    return SendFrame(client,
                     {.kind = FrameKind::Event, .code = eventData.code, .parameters = eventData.parameters});
}

bool PeerServer::SendFrame(ClientId client, const Frame& frame) {
    Bytes body;
    try {
        // Encoding needs no shared state, so it is done before the lock is taken.
        body = EncodeFrame(frame);
    } catch (const FrameError& e) {
        // A frame the wire cannot carry is the sender's fault, never the end of the service.
        LogOutput::Write(LogLevel::Error, std::string("A frame to a client was not sent: ") + e.what());
        return false;
    }
    const std::lock_guard lock(mutex_);
    const auto found = clients_.find(client);
    return found != clients_.end() && found->second.sealed && SendSealed(client, found->second, body);
}

void PeerServer::DisconnectClient(ClientId client, StatusCode reason) {
    std::vector<Callback> out;
    {
        const std::lock_guard lock(mutex_);
        const auto found = clients_.find(client);
        if (found == clients_.end()) {
            return;
        }
        // The goodbye must be sealed before Drop, which erases the channel and its keys. A client
        // still in its key exchange has no keys and is closed without one.
        if (found->second.sealed) {
            SendSealed(
                client, found->second,
                EncodeFrame({.kind = FrameKind::Goodbye, .status = static_cast<std::uint16_t>(reason)}));
        }
        Drop(client, reason, true, out);
    }
    // Called on the thread that asked for the disconnect, not through Deliver. The vector stays
    // empty if the client was never announced.
    for (const Callback& callback : out) {
        listener_.OnClientDisconnected(callback.client, callback.reason);
    }
}

// Counts connections still in their key exchange too, so it can exceed the number of clients the
// listener was told of.
std::size_t PeerServer::ClientCount() const {
    const std::lock_guard lock(mutex_);
    return clients_.size();
}

void PeerServer::Service() {
    std::vector<Callback> out;
    {
        const std::lock_guard lock(mutex_);
        Poll(out);
        // Read after Poll, so that clients heard from in this round are measured from their new
        // lastReceived.
        const Clock::time_point now = Clock::now();
        // A walk over every client, not at each service of a busy server: a twentieth of the
        // timeout late at most.
        if (now - lastSilenceCheck_ >=
            std::min(settings_.disconnectTimeout, settings_.handshakeTimeout) / 20) {
            // With the default settings the walk runs at most once per min(10000, 3000) / 20 = 150
            // ms.
            lastSilenceCheck_ = now;
            // Ids are gathered first because Drop erases from clients_, which would invalidate the
            // iterator of the loop above.
            std::vector<ClientId> silent;
            for (const auto& [id, client] : clients_) {
                if (now - client.lastReceived > settings_.disconnectTimeout ||
                    (!client.sealed && now - client.connectedAt > settings_.handshakeTimeout)) {
                    silent.push_back(id);
                }
            }
            for (const ClientId id : silent) {
                Drop(id, StatusCode::Timeout, false, out);
            }
        }
    }
    // mutex_ is not recursive: a listener that calls SendResponse or DisconnectClient from here
    // would lock it twice if it were still held.
    Deliver(out);
    // What the frames above and the listener sent leaves now, with the acknowledgements of what
    // arrived.
    const std::lock_guard lock(mutex_);
    links_->Flush();
    waker_.Serviced();
}

void PeerServer::Wait(std::chrono::milliseconds timeout) {
    std::vector<WaitHandle> handles;
    {
        const std::lock_guard lock(mutex_);
        // Arming and collecting the handles happen under one lock, so no send can slip in between
        // them.
        if (!waker_.Arm()) {
            return;
        }
        links_->WaitHandles(handles);
    }
    // Blocks without the lock; otherwise SendFrame and Wake, which both take mutex_, could not get
    // in to end the wait.
    waker_.Wait(handles, timeout);
}

bool PeerServer::PrepareWait(std::vector<WaitHandle>& handles) {
    const std::lock_guard lock(mutex_);
    if (!waker_.Arm()) {
        return false;
    }
    // The caller does the waiting here, so the waker's own handle must be in its list, or Wake
    // would go unnoticed.
    handles.push_back(waker_.Handle());
    links_->WaitHandles(handles);
    return true;
}

void PeerServer::FinishWait() {
    waker_.Disarm();
}

void PeerServer::Wake() {
    const std::lock_guard lock(mutex_);
    waker_.Wake();
}

// Keeps the queue's order, so a client's connect comes before its requests. A client may have gone
// since its call was queued; a send to it then returns false.
void PeerServer::Deliver(const std::vector<Callback>& out) {
    for (const Callback& callback : out) {
        switch (callback.kind) {
            case Callback::Kind::Connected:
                listener_.OnClientConnected(callback.client);
                break;
            case Callback::Kind::Request:
                listener_.OnOperationRequest(callback.client, callback.request);
                break;
            case Callback::Kind::Disconnected:
                listener_.OnClientDisconnected(callback.client, callback.reason);
                break;
        }
    }
}

void PeerServer::Poll(std::vector<Callback>& out) {
    std::vector<LinkEvent> events;
    links_->Poll(events);
    for (LinkEvent& event : events) {
        switch (event.type) {
            case LinkEvent::Type::Connected:
                Admit(event);
                break;
            case LinkEvent::Type::Closed:
                Drop(event.link, StatusCode::Disconnected, false, out);
                break;
            case LinkEvent::Type::Frame: {
                // An earlier event of the same batch may have dropped this client, and a link
                // turned away by Admit was never in the map; their frames are ignored.
                const auto found = clients_.find(event.link);
                if (found != clients_.end()) {
                    found->second.lastReceived = Clock::now();
                    // HandleFrame may erase the client, so found must not be used after this call.
                    HandleFrame(event.link, found->second, event.body, out);
                }
                break;
            }
        }
    }
}

void PeerServer::Run(std::stop_token stop, std::chrono::milliseconds period) {
    // Runs Wake on the thread that requests the stop, so Run need not sit out the rest of its
    // period. If stop was requested already, it runs right here and the loop is never entered.
    const std::stop_callback wake(stop, [this] { Wake(); });
    while (!stop.stop_requested()) {
        Service();
        Wait(period);
    }
}

// The first frame must be the hello; later ones are opened with the channel. Drop destroys the
// object behind client, so each branch that drops returns at once.
void PeerServer::HandleFrame(ClientId id, Client& client, const Bytes& body, std::vector<Callback>& out) {
    if (!client.sealed) {
        try {
            ServerHandshake::Result result = ServerHandshake::Answer(settings_.identity, body);
            // Checked before the reply is sent, so a client of another application gets no server
            // hello. It was not announced, so the listener hears nothing either.
            if (!settings_.applicationName.empty() && result.applicationName != settings_.applicationName) {
                Drop(id, StatusCode::DisconnectedByServerLogic, false, out);
                return;
            }
            // Goes straight to the link, unsealed: the client needs the exchange key inside it to
            // derive its own keys.
            links_->Send(id, std::move(result.reply));
            client.channel = result.channel;
            client.sealed = true;
            // Frees the address's slot now, not when the client leaves.
            EndPending(client);
            client.announced = true;
            out.push_back({.kind = Callback::Kind::Connected, .client = id});
        } catch (const HandshakeError&) {
            Drop(id, StatusCode::EncryptionFailed, false, out);
        }
        return;
    }
    Frame frame;
    try {
        frame = DecodeFrame(client.channel.Open(body));
    } catch (const HandshakeError&) {
        Drop(id, StatusCode::EncryptionFailed, false, out);
        return;
    } catch (const FrameError&) {
        Drop(id, StatusCode::ReceiveException, false, out);
        return;
    }
    switch (frame.kind) {
        case FrameKind::Request:
            out.push_back({.kind = Callback::Kind::Request,
                           .client = id,
                           .request = {.code = frame.code, .parameters = std::move(frame.parameters)}});
            return;
        case FrameKind::Ping:
            SendSealed(id, client, EncodeFrame({.kind = FrameKind::Pong}));
            return;
        // Nothing to do: Poll has already renewed lastReceived, which is what keeps the client
        // from timing out.
        case FrameKind::Pong:
            return;
        case FrameKind::Goodbye:
            Drop(id, StatusCode::Disconnected, false, out);
            return;
        // Kinds a client must not send at this stage, a second hello among them, end the
        // connection.
        case FrameKind::Response:
        case FrameKind::Event:
        case FrameKind::ClientHello:
        case FrameKind::ServerHello:
            Drop(id, StatusCode::ReceiveException, false, out);
            return;
    }
}

bool PeerServer::SendSealed(ClientId id, Client& client, const std::vector<std::uint8_t>& body) {
    // Tested before Seal, which uses up a nonce: a body sealed but not sent would make the client
    // fail on the next frame. With the default cap of 524288, a body of 524272 bytes still fits
    // and 524273 does not.
    if (body.size() + SecureChannel::kOverhead > settings_.maxFrameBytes) {
        return false;
    }
    // A send from another thread while Run waits is flushed by the service it wakes.
    waker_.Wake();
    // Sealing and queueing under the same lock keeps nonce order equal to sending order when
    // several threads send.
    return links_->Send(id, client.channel.Seal(body));
}

// The one place that erases from clients_. An unknown id is ignored, so a second drop of the same
// client reports nothing twice.
void PeerServer::Drop(ClientId id, StatusCode reason, bool flush, std::vector<Callback>& out) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) {
        return;
    }
    if (found->second.announced) {
        out.push_back({.kind = Callback::Kind::Disconnected, .client = id, .reason = reason});
    }
    // Must precede the erase, since it reads the client's address and pending flag.
    EndPending(found->second);
    clients_.erase(found);
    links_->Close(id, flush);
}

void PeerServer::Admit(const LinkEvent& event) {
    // Creates a count of 0 for a new address. The reference stays valid below, as inserting into
    // clients_ does not touch this map.
    std::size_t& pending = pending_[event.from];
    if (pending >= settings_.maxPendingPerAddress) {
        // Never announced: the listener hears nothing of it.
        LogOutput::Write(LogLevel::Warning, "A connection from an address with " + std::to_string(pending) +
                                                " key exchanges under way was turned away");
        links_->Close(event.link, false);
        return;
    }
    ++pending;
    // The link's id serves as the ClientId the listener sees.
    Client& client = clients_[event.link];
    client.pending = true;
    client.from = event.from;
}

void PeerServer::EndPending(Client& client) {
    // Called when the exchange ends and again from Drop; the flag keeps the count from being
    // lowered twice.
    if (!client.pending) {
        return;
    }
    client.pending = false;
    const auto found = pending_.find(client.from);
    // Two exchanges under way go from 2 to 1 and the entry stays; at 0 it is erased, so finished
    // addresses do not pile up.
    if (found != pending_.end() && --found->second == 0) {
        pending_.erase(found);
    }
}

}  // namespace Platform::Net
