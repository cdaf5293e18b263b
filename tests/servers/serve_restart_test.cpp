// brasskeep_serve itself, as a child process: stopped while its players are in their battles and
// started again on the same ports and data folder, every player's account, counters included, is
// what the server last answered.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/serializer/serializer.h"
#include "foundation/serializer/wire_bytes.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/account_responses.h"
#include "servers/serve_process.h"
#include "tests/servers/wire_client.h"
#include "tests/services/facade_fixture.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer;
namespace Net = Platform::Net;
using Servers::ServeProcess;

// Both loops run over this count and build the login from the index, so answered[i] belongs to
// "player-i" before and after the restart.
constexpr int kPlayers = 4;
constexpr auto kAuthorize = static_cast<std::uint8_t>(OperationCodes::Authorize);

// The answer's request, sent and waited for.
const Net::OperationResponse* Ask(WireClient& client, const AbstractOperation& request) {
    // Any new response ends the wait, so only one request may be under way. The pointer returned
    // leads into the client's own list; finish with it before asking again. It is null when no
    // answer came.
    const std::size_t before = client.Responses().size();
    client.Send(request);
    if (!client.StepUntil([&] { return client.Responses().size() > before; })) {
        return nullptr;
    }
    return &client.Responses().back();
}

// The account an authorization answered with.
std::unique_ptr<AccountData> AccountIn(const Net::OperationResponse& answer) {
    std::unique_ptr<AbstractResponse> read =
        MessageCatalogue::ReadResponse(answer.code, WireBytes::Read(answer.parameters));
    // An answer of another type gives null here, and so a null account that callers must check.
    // The account is moved out because the response is destroyed on return.
    auto* authorized = dynamic_cast<AuthorizationResponse*>(read.get());
    return authorized != nullptr ? std::move(authorized->account) : nullptr;
}

// Two accounts are compared as wire bytes, so a difference in any serialized field shows.
std::vector<std::uint8_t> WireOf(const AccountData& account) {
    return WireBytes::Write(*Serializer::ToData(account));
}

bool Rewarded(const Net::OperationResponse& answer) {
    return answer.returnCode == 0 && WireBytes::Read(answer.parameters).Find(1) != nullptr;
}

TEST_F(FacadeTest, AServeRestartedWhilePlayersPlayKeepsEveryAccountAsLastAnsweredCountersIncluded) {
    // The final 0 keeps a value that is already set in the environment. This comes before the
    // first ServeProcess so that the child can inherit it.
    setenv("BRASSKEEP_PACKAGED_DIR", BK_PACKAGED_DIR, 0);
    TempDir folder;
    auto server = std::make_unique<ServeProcess>(BK_SERVE_EXE, folder.Path());
    std::vector<std::vector<std::uint8_t>> answered;
    {
        std::vector<std::unique_ptr<WireClient>> players;
        for (int i = 0; i < kPlayers; ++i) {
            const std::string login = "player-" + std::to_string(i);
            players.push_back(
                std::make_unique<WireClient>(server->gameAddress, server->key, Net::Transport::Tcp));
            WireClient& player = *players.back();
            ASSERT_TRUE(player.Connect());
            ASSERT_TRUE(player.Authorize(login));
            const Net::OperationResponse* daily = Ask(player, GetDailyRewardRequest());
            ASSERT_NE(daily, nullptr);
            EXPECT_TRUE(Rewarded(*daily));
            CraftCardRequest craft;
            craft.useCraftEnhancer = true;
            ASSERT_NE(Ask(player, craft), nullptr);
            StartGameRequest start;
            start.missionId = 1;
            ASSERT_NE(Ask(player, start), nullptr);
            const Net::OperationResponse* ready = Ask(player, ClientReadyRequest());
            ASSERT_NE(ready, nullptr);
            EXPECT_EQ(ready->returnCode, 0);
            // The account as last answered: a reconnecting authorization on the same connection.
            ASSERT_TRUE(player.Authorize(login, true));
            // The snapshot is taken from what the server sent, not from its memory, since it runs
            // in another process and the wire is the only view of it.
            std::unique_ptr<AccountData> account = AccountIn(*player.Last(kAuthorize));
            ASSERT_NE(account, nullptr);
            EXPECT_NE(account->savedMissionId, 0);  // in its battle
            // The mission is non-zero now but 0 in the answer after the restart, so it would be
            // the one expected difference between the two byte strings.
            account->savedMissionId = 0;            // which a restart ends
            answered.push_back(WireOf(*account));
        }
        // The ports are read while the first ServeProcess still exists, as the assignment below
        // destroys it.
        const std::uint16_t loginPort = Servers::PortOf(server->loginAddress);
        const std::uint16_t gamePort = Servers::PortOf(server->gameAddress);
        // Stopping has to come before the assignment: make_unique starts the new process before
        // the old object is destroyed, and both use the same ports and data folder.
        EXPECT_TRUE(server->Stop());  // every player still connected and playing
        server = std::make_unique<ServeProcess>(BK_SERVE_EXE, folder.Path(), loginPort, gamePort);
    }
    for (int i = 0; i < kPlayers; ++i) {
        const std::string login = "player-" + std::to_string(i);
        // Address and key are taken from the new process object, so nothing is carried over from
        // the one that was stopped.
        WireClient player(server->gameAddress, server->key, Net::Transport::Tcp);
        ASSERT_TRUE(player.Connect());
        ASSERT_TRUE(player.Authorize(login));
        std::unique_ptr<AccountData> account = AccountIn(*player.Last(kAuthorize));
        ASSERT_NE(account, nullptr);
        // Compared before the daily reward is asked for again, so that this request cannot alter
        // the account first.
        EXPECT_EQ(WireOf(*account), answered[static_cast<std::size_t>(i)]) << login;
        // Rules out that both sides match only because every counter is zero; an empty list would
        // fail as well.
        EXPECT_NE(account->ratings, std::vector<std::int32_t>(account->ratings.size(), 0)) << login;
        const Net::OperationResponse* daily = Ask(player, GetDailyRewardRequest());
        ASSERT_NE(daily, nullptr);
        EXPECT_FALSE(Rewarded(*daily)) << login;  // taken before the restart
    }
}

}  // namespace
}  // namespace BrasskeepTest
