#pragma once
// The faults a test can script into the servers. Each is off by default; a test changes them at
// any moment through Servers::SetFaults, and the servers read them at every message.

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>

#include "protocol/core/operation_codes.h"

namespace BrasskeepServer::Servers {

struct ServerFaults {
    // Login server.
    bool loginStopsAnswering = false;  // logins are received and never answered
    bool maintenance = false;          // logins are answered Maintenance
    std::chrono::milliseconds loginDelay{0};

    // Both: the client is too old (login ClientOutdated; authorization error ClientOutdated).
    bool outdatedClient = false;

    // Game server.
    bool refuseAuthorization = false;  // answered with a failing return code
    std::chrono::milliseconds authorizationDelay{0};
    // Requests of these codes are answered with a failing return code and change nothing.
    std::set<OperationCodes> errorResponses{};
    // A connection is dropped by the server when its next request would be the N+1st.
    std::optional<std::int32_t> dropAfterMessages{};
    bool gameStopsAnswering = false;  // requests are received and never answered
};

}  // namespace BrasskeepServer::Servers
