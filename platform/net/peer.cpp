/*
 * Drives the client side of a connection as a state machine from Idle to Closed, guarded by one
 * mutex. Calls from the owner change the state, queue requests or send at once, then wake the
 * waiting thread. Service polls the link under the lock and passes link events through
 * HandleLinkEvent and HandleFrame, which gather callbacks in a local list that is delivered after
 * the lock is released. Requests made before the key exchange completes wait in a queue and are
 * sealed once it does. The state never returns to Idle, so a Peer serves one connection.
 */
#include "platform/net/peer.h"

#include <charconv>
#include <utility>
#include <variant>

#include "platform/net/frame_codec.h"

namespace Platform::Net {

// One listener call held as data, so it can be gathered under the lock and made later. A single
// list of variants keeps statuses, responses, events and messages in the order they arose.
struct Peer::Callback {
    std::variant<StatusCode, OperationResponse, EventData, std::pair<DebugLevel, std::string>> what;
};

std::optional<Endpoint> ParseEndpoint(const std::string& address) {
    // The last colon separates the port, so "[::1]:5055" gives host "::1" and port 5055. An
    // unbracketed "::1:5055" is refused below, because its host part still contains colons.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) {
        return std::nullopt;
    }
    std::string host = address.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') {
            return std::nullopt;
        }
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt;
    }
    unsigned port = 0;
    const char* begin = address.data() + colon + 1;
    const char* end = address.data() + address.size();
    const auto [stop, error] = std::from_chars(begin, end, port);
    // The stop check refuses trailing text such as "80x". Parsing into a wider type lets 70000
    // fail the range test instead of wrapping to 4464.
    if (error != std::errc() || stop != end || port == 0 || port > 65535) {
        return std::nullopt;
    }
    return Endpoint{std::move(host), static_cast<std::uint16_t>(port)};
}

Peer::Peer(IPeerListener& listener, PeerSettings settings)
    : listener_(listener), settings_(std::move(settings)) {}

// Defined here because the header only declares Callback, and destroying the vector of them needs
// the complete type.
Peer::~Peer() = default;

bool Peer::Connect(const std::string& address, const std::string& applicationName) {
    const std::optional<Endpoint> endpoint = ParseEndpoint(address);
    const std::lock_guard lock(mutex_);
    if (!endpoint || state_ != State::Idle) {
        return false;
    }
    handshake_ = std::make_unique<ClientHandshake>(settings_.serverKey, applicationName);
    link_ = MakeClientLink(settings_.transport, {.maxFrameBytes = settings_.maxFrameBytes,
                                                 .timeout = settings_.disconnectTimeout});
    link_->Connect(endpoint->host, endpoint->port);
    state_ = State::Connecting;
    lastReceived_ = Clock::now();
    waker_.Wake();
    return true;
}

bool Peer::EstablishEncryption() {
    const std::lock_guard lock(mutex_);
    // The state test must come first: link_ is null while Idle, and handshake_ is released once
    // the exchange succeeds. If the link refuses the hello, the state stays Connected.
    if (state_ != State::Connected || !link_->Send(handshake_->Hello())) {
        return false;
    }
    state_ = State::Exchanging;
    lastSent_ = Clock::now();
    waker_.Wake();
    return true;
}

bool Peer::SendOperation(const OperationRequest& request, std::uint8_t channel) {
    const std::lock_guard lock(mutex_);
    const bool carried = [&] {
        // The 2 covers the kind and code bytes EncodeFrame writes before the parameters. Checking
        // here means an oversized request is refused now rather than queued and refused after the
        // exchange. The channel is only checked against the count; it does not travel with the
        // request.
        if (channel >= settings_.channelCount ||
            request.parameters.size() + 2 + SecureChannel::kOverhead > settings_.maxFrameBytes) {
            return false;
        }
        switch (state_) {
            case State::Connecting:
            case State::Connected:
            case State::Exchanging:
                if (waiting_.size() >= kMaxWaitingOperations) {
                    return false;
                }
                waiting_.push_back(request);
                return true;
            case State::Established:
                return SendSealed(
                    {.kind = FrameKind::Request, .code = request.code, .parameters = request.parameters});
            case State::Idle:
            case State::Closing:
            case State::Closed:
                return false;
        }
        return false;
    }();
    if (!carried) {
        Record(StatusCode::SendError);
    }
    waker_.Wake();
    return carried;
}

void Peer::Disconnect() {
    const std::lock_guard lock(mutex_);
    if (state_ != State::Idle && state_ != State::Closed) {
        // Only marks the intent; the next Service says goodbye, closes the link and reports
        // Disconnected on its own thread. An unused peer stays Idle.
        state_ = State::Closing;
        waker_.Wake();
    }
}

Peer::State Peer::GetState() const {
    const std::lock_guard lock(mutex_);
    return state_;
}

void Peer::Service() {
    std::vector<Callback> out;
    {
        const std::lock_guard lock(mutex_);
        // Statuses recorded since the last call go first, ahead of whatever this poll brings.
        out = std::exchange(reported_, {});
        if (state_ == State::Closing) {
            End(StatusCode::Disconnected, true, out);
        }
        if (link_ && state_ != State::Closed) {
            std::vector<LinkEvent> events;
            link_->Poll(events);
            for (LinkEvent& event : events) {
                // An earlier event of the batch may have ended the connection. If a Goodbye and a
                // Closed arrive together, the second is skipped, so a single final status is
                // reported.
                if (state_ == State::Closed) {
                    break;
                }
                HandleLinkEvent(event, out);
            }
        }
        const Clock::time_point now = Clock::now();
        // Checked after the poll, so a frame that has just arrived counts. While connecting, the
        // time runs from Connect, hence ConnectFailed instead of Timeout.
        if (state_ != State::Idle && state_ != State::Closed &&
            now - lastReceived_ > settings_.disconnectTimeout) {
            End(state_ == State::Connecting ? StatusCode::ConnectFailed : StatusCode::Timeout, false, out);
        }
        if (state_ == State::Established && now - lastSent_ >= settings_.pingInterval) {
            SendSealed({.kind = FrameKind::Ping});
        }
    }
    // The mutex is not recursive, so the listener could not call SendOperation or Disconnect from
    // a callback if it were still held.
    Deliver(out);
    // What the frames above and the listener sent leaves now, with the acknowledgements of what
    // arrived, rather than at the next service.
    const std::lock_guard lock(mutex_);
    if (link_) {
        link_->Flush();
    }
    waker_.Serviced();
}

void Peer::Wait(std::chrono::milliseconds timeout) {
    std::vector<WaitHandle> handles;
    {
        const std::lock_guard lock(mutex_);
        if (!reported_.empty() || state_ == State::Closing) {
            return;
        }
        // Calls that record work take this same lock, so they fall either before the checks above
        // or after the waker is armed, not in between.
        if (!waker_.Arm()) {
            return;
        }
        if (link_ && state_ != State::Closed) {
            link_->WaitHandles(handles);
        }
    }
    // Waits without the lock, or SendOperation and the other calls would block for as long as the
    // wait lasts.
    waker_.Wait(handles, timeout);
}

void Peer::Wake() {
    const std::lock_guard lock(mutex_);
    waker_.Wake();
}

void Peer::Deliver(std::vector<Callback>& out) {
    for (Callback& callback : out) {
        std::visit(
            [&](auto& what) {
                using T = std::decay_t<decltype(what)>;
                if constexpr (std::is_same_v<T, StatusCode>) {
                    listener_.OnStatusChanged(what);
                } else if constexpr (std::is_same_v<T, OperationResponse>) {
                    listener_.OnOperationResponse(what);
                } else if constexpr (std::is_same_v<T, EventData>) {
                    listener_.OnEvent(what);
                } else {
                    listener_.DebugReturn(what.first, what.second);
                }
            },
            callback.what);
    }
}

void Peer::HandleLinkEvent(LinkEvent& event, std::vector<Callback>& out) {
    switch (event.type) {
        case LinkEvent::Type::Connected:
            if (state_ == State::Connecting) {
                state_ = State::Connected;
                // Restarts the silence timer, so time spent connecting does not count against the
                // open connection.
                lastReceived_ = Clock::now();
                out.push_back({StatusCode::Connected});
            }
            return;
        case LinkEvent::Type::Closed:
            End(event.status, false, out);
            return;
        case LinkEvent::Type::Frame:
            lastReceived_ = Clock::now();
            HandleFrame(event.body, out);
            return;
    }
}

void Peer::HandleFrame(const Bytes& body, std::vector<Callback>& out) {
    if (state_ != State::Established) {
        if (state_ != State::Exchanging) {
            out.push_back({std::pair{DebugLevel::Error, std::string("Frame before the key exchange")}});
            End(StatusCode::ReceiveException, false, out);
            return;
        }
        try {
            // While Exchanging, the first frame is taken as the server's hello and goes to the
            // handshake whole, without DecodeFrame.
            channel_ = handshake_->Finish(body);
        } catch (const HandshakeError& e) {
            out.push_back({std::pair{DebugLevel::Error, std::string(e.what())}});
            End(StatusCode::EncryptionFailed, false, out);
            return;
        }
        handshake_.reset();
        state_ = State::Established;
        // Stays true when Disconnect later replaces Established with Closing, which is how End
        // knows that a Goodbye can still be sealed.
        sealed_ = true;
        out.push_back({StatusCode::EncryptionEstablished});
        // The lock is held throughout, so a new SendOperation cannot overtake the requests that
        // were waiting.
        for (const OperationRequest& request : std::exchange(waiting_, {})) {
            if (!SendSealed(
                    {.kind = FrameKind::Request, .code = request.code, .parameters = request.parameters})) {
                out.push_back({StatusCode::SendError});
            }
        }
        return;
    }
    Frame frame;
    try {
        frame = DecodeFrame(channel_.Open(body));
    } catch (const HandshakeError& e) {
        out.push_back({std::pair{DebugLevel::Error, std::string(e.what())}});
        End(StatusCode::EncryptionFailed, false, out);
        return;
    } catch (const FrameError& e) {
        out.push_back({std::pair{DebugLevel::Error, std::string(e.what())}});
        End(StatusCode::ReceiveException, false, out);
        return;
    }
    switch (frame.kind) {
        case FrameKind::Response:
            out.push_back({OperationResponse{.code = frame.code,
                                             .returnCode = frame.returnCode,
                                             .debugMessage = std::move(frame.debugMessage),
                                             .parameters = std::move(frame.parameters)}});
            return;
        case FrameKind::Event:
            out.push_back({EventData{.code = frame.code, .parameters = std::move(frame.parameters)}});
            return;
        case FrameKind::Ping:
            SendSealed({.kind = FrameKind::Pong});
            return;
        // Needs no action: its arrival has already reset lastReceived_ in HandleLinkEvent.
        case FrameKind::Pong:
            return;
        case FrameKind::Goodbye: {
            const auto status = static_cast<StatusCode>(frame.status);
            // Only these two reasons pass through unchanged. Any other value is reported as
            // DisconnectedByServer, so 1042 stays 1042 while 1040 becomes 1041.
            const bool known = status == StatusCode::DisconnectedByServerUserLimit ||
                               status == StatusCode::DisconnectedByServerLogic;
            End(known ? status : StatusCode::DisconnectedByServer, false, out);
            return;
        }
        case FrameKind::Request:
        case FrameKind::ClientHello:
        case FrameKind::ServerHello:
            out.push_back({std::pair{DebugLevel::Error, std::string("Unexpected frame from the server")}});
            End(StatusCode::ReceiveException, false, out);
            return;
    }
}

// Expects the lock to be held and the key exchange finished. Any frame sent here, a Pong included,
// postpones the next ping, because lastSent_ moves even if the link then refuses the body.
bool Peer::SendSealed(const Frame& frame) {
    const Bytes body = EncodeFrame(frame);
    if (body.size() + SecureChannel::kOverhead > settings_.maxFrameBytes) {
        return false;
    }
    lastSent_ = Clock::now();
    return link_->Send(channel_.Seal(body));
}

void Peer::End(StatusCode status, bool tellServer, std::vector<Callback>& out) {
    if (link_) {
        if (tellServer && sealed_) {
            SendSealed(
                {.kind = FrameKind::Goodbye, .status = static_cast<std::uint16_t>(StatusCode::Disconnected)});
        }
        // Comes after the Goodbye and flushes only when there was a wish to tell the server. The
        // link object is kept, so Service can still call Flush on it.
        link_->Close(tellServer);
    }
    state_ = State::Closed;
    // Requests still waiting are dropped without a SendError of their own; the final status stands
    // for them.
    waiting_.clear();
    out.push_back({status});
}

void Peer::Record(StatusCode status) {
    reported_.push_back({status});
}

}  // namespace Platform::Net
