#pragma once
// Fixtures of the servers' tests: both servers started on 127.0.0.1 in pumped mode, and the real
// request facade with its real networking client talking to them. A frame is one step of the
// servers and one link step of the facade, on the test's own thread; the client's network thread
// services its peer as in the game.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/core/abstract_response.h"
#include "protocol/core/operation_codes.h"
#include "protocol/responses/account_responses.h"
#include "servers/servers.h"
#include "services/link/photon_client.h"
#include "services/link/server_request.h"
#include "tests/services/facade_fixture.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepTest {

class ServersTest : public FacadeTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // One step of the servers, one of the facade's link, and a short sleep.
    void Frame();
    // Frames until `done`, for at most `limit`; false when it never came.
    template <class Done>
    bool FramesUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            Frame();
            if (done()) {
                return true;
            }
        }
        return false;
    }
    bool ReachState(BrasskeepServer::PhotonClientState state,
                    std::chrono::milliseconds limit = std::chrono::seconds(5));

    // The login as the connection flow makes it: to the login server (or `loginAddress`) over UDP,
    // the login request, the answer; none when no answer came within `limit`.
    std::optional<BrasskeepServer::Operations::LoginResponse> LogIn(
        const std::string& login, std::optional<std::string> loginAddress = std::nullopt,
        std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Then the disconnect, the game server over TCP and the authorization; the session takes the
    // answer's account. Null when no answer came.
    const BrasskeepServer::AuthorizationResponse* Authorize(const std::string& login,
                                                            const std::string& gameAddress);
    // Both, requiring success.
    void Connect(const std::string& login);

    // The last response of that code the listener kept; null when none.
    const BrasskeepServer::AbstractResponse* Last(BrasskeepServer::OperationCodes code) const;
    template <class Response>
    const Response* Last() const {
        return dynamic_cast<const Response*>(Last(Response().code));
    }

    TempDir serverDir_;
    std::unique_ptr<BrasskeepServer::Servers::Servers> servers_;
    std::vector<std::string> photonScenes_;  // what the networking client loaded
    BrasskeepServer::PhotonClientHooks previousHooks_;
};

}  // namespace BrasskeepTest
