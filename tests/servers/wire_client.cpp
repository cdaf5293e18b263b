/*
 * Plays a client directly on the platform's peer, with no thread of its own. Connect, Authorize
 * and StepUntil all advance through Step, which runs the beside_ callback, services the peer and
 * sleeps briefly. What the peer reports is appended to responses_, events_ and statuses_, and the
 * waits look for their outcome there. Connect has to succeed before requests are sent.
 */
#include "tests/servers/wire_client.h"

#include <algorithm>
#include <thread>

#include "foundation/serializer/wire_bytes.h"
#include "protocol/requests/account_requests.h"
#include "services/link/photon_client.h"

namespace BrasskeepTest {

using namespace BrasskeepServer;
namespace Net = Platform::Net;

// The transport decides the server: TCP reaches the game server, UDP the login server. The
// callback holds a reference, so the servers must outlive this client.
WireClient::WireClient(Servers::Servers& servers, Net::Transport transport)
    : WireClient(transport == Net::Transport::Tcp ? servers.GameAddress() : servers.LoginAddress(),
                 servers.PublicKey(), transport, [&servers] { servers.Service(); }) {}

WireClient::WireClient(std::string address, const Net::PublicKey& key, Net::Transport transport,
                       std::function<void()> beside)
    : address_(std::move(address)),
      beside_(std::move(beside)),
      transport_(transport),
      peer_(*this, {.transport = transport, .serverKey = key}) {}

bool WireClient::Connect() {
    const bool tcp = transport_ == Net::Transport::Tcp;
    if (!peer_.Connect(address_,
                       std::string(tcp ? PhotonClient::TCP_APPLICATION : PhotonClient::UDP_APPLICATION))) {
        return false;
    }
    const auto has = [this](Net::StatusCode status) {
        return std::find(statuses_.begin(), statuses_.end(), status) != statuses_.end();
    };
    // Closed ends the wait early when the connection fails, so it is checked again to tell that
    // from success.
    if (!StepUntil([&] { return has(Net::StatusCode::Connected) || Closed(); }) || Closed()) {
        return false;
    }
    peer_.EstablishEncryption();
    return StepUntil([&] { return has(Net::StatusCode::EncryptionEstablished) || Closed(); }) && !Closed();
}

void WireClient::Send(const AbstractOperation& request) {
    const OperationRequest wire = request.ToClientRequest();
    // A request without parameters is sent with an empty byte array.
    SendRaw({.code = wire.operationCode,
             .parameters = wire.parameters ? WireBytes::Write(*wire.parameters) : Net::Bytes{}});
}

void WireClient::SendRaw(const Net::OperationRequest& request) {
    peer_.SendOperation(request);
}

bool WireClient::Authorize(const std::string& login, bool reconnecting) {
    AuthorizationRequest request;
    request.login = login;
    request.isRecconecting = reconnecting;
    // Earlier answers stay in the list, so the wait is for growth past this count.
    const std::size_t before = responses_.size();
    Send(request);
    constexpr auto kCode = static_cast<std::uint8_t>(OperationCodes::Authorize);
    return StepUntil([&] { return responses_.size() > before || Closed(); }) && Last(kCode) != nullptr &&
           Last(kCode)->returnCode == 0;
}

void WireClient::Step() {
    if (beside_) {
        beside_();
    }
    peer_.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool WireClient::StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A step comes before each check, so a condition that already holds still costs one step.
    while (std::chrono::steady_clock::now() < deadline) {
        Step();
        if (done()) {
            return true;
        }
    }
    return false;
}

// Any status besides the two of a successful connection counts as an end. Statuses are never
// removed, so a client once closed stays closed.
bool WireClient::Closed() const {
    return std::any_of(statuses_.begin(), statuses_.end(), [](Net::StatusCode status) {
        return status != Net::StatusCode::Connected && status != Net::StatusCode::EncryptionEstablished;
    });
}

const Net::OperationResponse* WireClient::Last(std::uint8_t code) const {
    for (auto it = responses_.rbegin(); it != responses_.rend(); ++it) {
        if (it->code == code) {
            // The pointer leads into the vector, so a later step that adds a response can
            // invalidate it.
            return &*it;
        }
    }
    return nullptr;
}

}  // namespace BrasskeepTest
