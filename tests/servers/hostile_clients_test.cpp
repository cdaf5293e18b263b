// The game server against clients that speak the wire directly (wire_client.h): what a hostile or
// careless client sends must neither stop the server nor reach what other players see.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundation/serializer/wire_bytes.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "servers/game_server.h"
#include "tests/servers/servers_fixture.h"
#include "tests/servers/wire_client.h"

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer;
using namespace std::chrono_literals;
namespace Net = Platform::Net;
using Servers::GameServer;

constexpr auto kAuthorize = static_cast<std::uint8_t>(OperationCodes::Authorize);

TEST_F(ServersTest, AnOverlongLoginIsRefusedBrieflyAndTheServerGoesOn) {
    WireClient hostile(*servers_, Net::Transport::Tcp);
    ASSERT_TRUE(hostile.Connect());
    EXPECT_FALSE(hostile.Authorize(std::string(40000, 'a')));
    const Net::OperationResponse* refusal = hostile.Last(kAuthorize);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->returnCode, GameServer::REFUSED);
    EXPECT_LE(refusal->debugMessage.size(), GameServer::MAX_REFUSAL_TEXT);

    WireClient player(*servers_, Net::Transport::Tcp);
    ASSERT_TRUE(player.Connect());
    EXPECT_TRUE(player.Authorize("ada"));
}

TEST_F(ServersTest, ALoginIsNeverLoggedOnlyItsTag) {
    const std::string login = "quiet-credential-7731";
    WireClient player(*servers_, Net::Transport::Tcp);
    ASSERT_TRUE(player.Connect());
    ASSERT_TRUE(player.Authorize(login));
    bool tagged = false;
    for (const LogLine& line : log_.Lines()) {
        EXPECT_EQ(line.text.find(login), std::string::npos) << line.text;
        tagged = tagged || line.text.find("authorized " + Servers::AccountStore::Tag(login)) != std::string::npos;
    }
    EXPECT_TRUE(tagged);
}

}  // namespace
}  // namespace BrasskeepTest
