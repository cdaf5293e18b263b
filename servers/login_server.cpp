/*
 * Turns each request the peer delivers into one channel message, unless the faults in force
 * silence it, and sends that message at once or after a delay. OnOperationRequest builds the event
 * and, for a positive delay, parks it in answers_. Service polls the peer first and then sends the
 * parked events that have come due, so delayed answers leave only while Service keeps being
 * called. The mutex guards answers_ and the login count, and it is not held while an event is
 * sent.
 */
#include "servers/login_server.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/core/log.h"
#include "foundation/serializer/serializer.h"
#include "foundation/serializer/wire_bytes.h"
#include "protocol/login/message_serializer.h"
#include "protocol/requests/account_requests.h"
#include "servers/account_store.h"
#include "services/link/photon_client.h"
#include "services/login/protocol_converter.h"

namespace BrasskeepServer::Servers {

namespace Net = Platform::Net;
using BrasskeepCommon::Login::LoginError;
using BrasskeepCommon::Login::LoginResponse;

// peer_ is built from settings_, not from the parameter, which has been moved from by then. This
// relies on settings_ being declared before peer_ in the class.
LoginServer::LoginServer(LoginServerSettings settings)
    : settings_(std::move(settings)),
      peer_(*this, {.transport = Net::Transport::Udp,
                    .address = settings_.address,
                    .port = settings_.port,
                    .identity = settings_.identity,
                    .applicationName = std::string(PhotonClient::UDP_APPLICATION),
                    // Players arrive in bursts (the load benchmark: 500 within a second).
                    .maxClients = MAX_CLIENTS}) {}

LoginServer::~LoginServer() = default;

std::int32_t LoginServer::LoginsReceived() const {
    const std::lock_guard lock(mutex_);
    return logins_;
}

Net::EventData LoginServer::ChannelEvent(const BrasskeepCommon::IMessage& message) {
    BrasskeepCommon::MessageSerializer::Init();
    const BrasskeepCommon::MessageSerializer serializer;
    DataDictionary parameters;
    parameters.Set(ProtocolConverter::FAKE_CODE, serializer.Serialize(message));
    return {.code = 0, .parameters = WireBytes::Write(parameters)};
}

void LoginServer::Service() {
    peer_.Service();
    std::vector<Answer> due;
    {
        // Taken only after the poll, because the request and disconnect handlers lock this same
        // non-recursive mutex.
        const std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        // Waiting answers move to the front and due ones to the back, each group keeping its
        // order. With due times 5, 20 and 8 and now at 10, the 20 stays in answers_ while 5 and
        // then 8 are sent.
        auto split = std::stable_partition(answers_.begin(), answers_.end(),
                                           [&](const Answer& a) { return a.due > now; });
        std::move(split, answers_.end(), std::back_inserter(due));
        answers_.erase(split, answers_.end());
    }
    for (const Answer& answer : due) {
        peer_.SendEvent(answer.client, answer.event);
    }
}

std::chrono::steady_clock::time_point LoginServer::NextDue() const {
    const std::lock_guard lock(mutex_);
    auto due = std::chrono::steady_clock::time_point::max();
    for (const Answer& answer : answers_) {
        due = std::min(due, answer.due);
    }
    // With nothing parked this is time_point::max(), which leaves a caller's minimum over several
    // deadlines unchanged.
    return due;
}

void LoginServer::OnClientConnected(Net::ClientId /*client*/) {}

void LoginServer::OnClientDisconnected(Net::ClientId client, Net::StatusCode /*reason*/) {
    const std::lock_guard lock(mutex_);
    // Parked answers go with their client, so a later Service does not send to a connection that
    // has ended.
    std::erase_if(answers_, [&](const Answer& a) { return a.client == client; });
}

void LoginServer::OnOperationRequest(Net::ClientId client, const Net::OperationRequest& request) {
    const ServerFaults faults = settings_.faults ? settings_.faults() : ServerFaults{};
    std::int64_t requestUID = 0;
    std::unique_ptr<BrasskeepCommon::IMessage> message;
    try {
        const DataDictionary parameters = WireBytes::Read(request.parameters);
        if (request.code != static_cast<std::uint8_t>(OperationCodes::Login)) {
            // Only the id is taken from a request of another code. If it is absent or not a 64-bit
            // integer, the error answer carries 0.
            if (const auto* uid = parameters.Find(AbstractOperation::KEY_REQUEST_UID)) {
                if (const auto* value = std::get_if<std::int64_t>(uid)) {
                    requestUID = *value;
                }
            }
            message = std::make_unique<BrasskeepCommon::ErrorResponse>(
                requestUID, "The login server answers logins only, not code " + std::to_string(request.code));
        } else {
            LoginRequest login;
            Serializer::FromData(parameters, login);
            {
                const std::lock_guard lock(mutex_);
                ++logins_;
            }
            if (faults.loginStopsAnswering) {
                Log::Warning("Login server: not answering the login of " + AccountStore::Tag(login.login));
                return;
            }
            LoginError error = LoginError::None;
            std::optional<std::string> address;
            // Tested before maintenance, so with both faults set the client hears that it is
            // outdated. The address stays unset in every error case.
            if (faults.outdatedClient) {
                error = LoginError::ClientOutdated;
            } else if (faults.maintenance) {
                error = LoginError::Maintenance;
            } else if (login.login.empty()) {
                // No login names no account on the game server.
                error = LoginError::Maintenance;
                Log::Warning("Login server: a login without a name");
            } else {
                address = settings_.gameServerAddress ? settings_.gameServerAddress() : std::string{};
            }
            message = std::make_unique<LoginResponse>(login.requestUID, error, std::move(address));
        }
    } catch (const std::exception& e) {
        Log::Warning(std::string("Login server: a request that cannot be read: ") + e.what());
        message = std::make_unique<BrasskeepCommon::ErrorResponse>(requestUID, e.what());
    }
    Answer answer{.due = std::chrono::steady_clock::now() + faults.loginDelay,
                  .client = client,
                  .event = ChannelEvent(*message)};
    // A zero or negative delay bypasses the queue. With 250 ms the event waits for the first
    // Service call at least that long after it was built.
    if (faults.loginDelay.count() <= 0) {
        peer_.SendEvent(client, answer.event);
        return;
    }
    const std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
}

}  // namespace BrasskeepServer::Servers
