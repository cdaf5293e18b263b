// What the networking client makes of what its peer hands over: operation responses and events
// with any parameters, statuses, and requests sent in between, through the peer's callbacks and
// the main thread's frames, as PhotonClient decodes, queues and handles them on a sealed
// connection. Whatever the server sends, nothing may escape the client.
//
// Input: a flags byte (bit 0: authorized first), then records of a kind byte (response, event,
// status or request, modulo 4), a code byte, a return-code byte, a form byte (bit 0: the bytes are
// decoded into a dictionary (wire_decoder.h) and written as wire bytes; else they are the wire
// bytes themselves), a two-byte length and that many bytes.

#include <memory>
#include <string>
#include <vector>

#include "foundation/serializer/serializer.h"
#include "foundation/serializer/wire_bytes.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/wire_decoder.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "services/link/photon_client.h"
#include "services/link/server_request.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;
namespace Net = Platform::Net;

namespace {

constexpr Net::StatusCode kStatuses[] = {
    Net::StatusCode::Connected,        Net::StatusCode::EncryptionEstablished,
    Net::StatusCode::SendError,        Net::StatusCode::Disconnected,
    Net::StatusCode::Timeout,          Net::StatusCode::DisconnectedByServer,
    Net::StatusCode::EncryptionFailed, Net::StatusCode::QueueIncomingReliableWarning,
};

// Stands in for the socket: the target makes the callbacks itself.
class HandingPeer final : public Net::IPeer {
  public:
    explicit HandingPeer(Net::IPeerListener& listener) : listener(listener) {}
    bool Connect(const std::string&, const std::string&) override { return true; }
    bool EstablishEncryption() override { return true; }
    bool SendOperation(const Net::OperationRequest&, std::uint8_t) override { return true; }
    void Disconnect() override {}
    int PingInterval() const override { return 1000; }
    void Service() override {}

    Net::IPeerListener& listener;
};

// Writes back what it is given, so that every built message is walked whole.
class WalkingListener final : public IPhotonListener {
  public:
    void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) override { MessageCatalogue::WriteEvent(*e); }
    void OnServerResponse(const AbstractResponse& response) override { Serializer::ToData(response); }
    void OnPhotonStateChanged(PhotonClientState) override {}
};

class Reader {
  public:
    explicit Reader(Input input) : input_(input) {}
    bool More() const { return at_ < input_.size(); }
    std::uint8_t Byte() { return at_ < input_.size() ? input_[at_++] : 0; }
    Input Take(std::size_t n) {
        const std::size_t taken = std::min(n, input_.size() - at_);
        const Input part = input_.subspan(at_, taken);
        at_ += taken;
        return part;
    }

  private:
    Input input_;
    std::size_t at_ = 0;
};

Net::Bytes Parameters(std::uint8_t form, Input bytes) {
    if ((form & 1) != 0) {
        return WireBytes::Write(WireDecoder(bytes).Dictionary());
    }
    return Net::Bytes(bytes.begin(), bytes.end());
}

void Play(Input input) {
    WalkingListener listener;
    HandingPeer* peer = nullptr;
    PhotonClient client(
        listener,
        [&](Net::IPeerListener& callbacks, Net::Transport) {
            auto made = std::make_unique<HandingPeer>(callbacks);
            peer = made.get();
            return made;
        },
        false);
    Reader reader(input);
    const bool authorized = (reader.Byte() & 1) != 0;
    client.Connect("127.0.0.1:5055", true);
    peer->listener.OnStatusChanged(Net::StatusCode::Connected);
    peer->listener.OnStatusChanged(Net::StatusCode::EncryptionEstablished);
    client.Update();
    client.Update();
    if (authorized) {
        client.ExecuteRequest(AuthorizationRequest());
        peer->listener.OnOperationResponse({.code = static_cast<std::uint8_t>(OperationCodes::Authorize)});
        client.Update();
    }
    while (reader.More()) {
        const std::uint8_t kind = reader.Byte() % 4;
        const std::uint8_t code = reader.Byte();
        const auto returnCode = static_cast<std::int16_t>(static_cast<std::int8_t>(reader.Byte()));
        const std::uint8_t form = reader.Byte();
        const std::size_t length = reader.Byte() | (reader.Byte() << 8);
        const Input bytes = reader.Take(length);
        switch (kind) {
            case 0:
                peer->listener.OnOperationResponse(
                    {.code = code, .returnCode = returnCode, .parameters = Parameters(form, bytes)});
                break;
            case 1:
                peer->listener.OnEvent({.code = code, .parameters = Parameters(form, bytes)});
                break;
            case 2:
                peer->listener.OnStatusChanged(kStatuses[code % std::size(kStatuses)]);
                break;
            default:
                if ((code & 1) != 0) {
                    AuthorizationRequest authorization;
                    authorization.isRecconecting = (code & 2) != 0;
                    client.ExecuteRequest(authorization);
                } else {
                    client.ExecuteRequest(EndTurnRequest());
                }
                break;
        }
        // One frame per record: actions pile up when several records come between frames.
        if ((form & 2) == 0) {
            client.Update();
        }
    }
    for (std::size_t frames = client.QueuedActions(); frames > 0; --frames) {
        client.Update();
    }
}

}  // namespace

void FuzzNetClient(Input input) {
    UsePackagedTables();
    const PhotonClientHooks previous = PhotonClient::SetHooks({
        .loadedSceneName = [] { return std::string("Level"); },
        .loadConnectionScene = [] {},
        .loadScene = [](const std::string&) {},
        .lobbyGameReady = [](const GameReadyEvent& e) { return e.randomNumber % 2 == 0; },
        .canShowMessageBox = [] { return true; },
        .showMessageBox = [](const std::string&) {},
    });
    try {
        Play(input);
    } catch (...) {
        PhotonClient::SetHooks(previous);
        ServerRequest::ResetForTests();
        throw;
    }
    PhotonClient::SetHooks(previous);
    // The game-ready event writes the session; the next input starts from none.
    ServerRequest::ResetForTests();
}

}  // namespace BrasskeepFuzz
