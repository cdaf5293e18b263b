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
constexpr std::int32_t kCampaignMission = 1;
constexpr std::int32_t kRatedMission = 1069;

// Callers keep the result in a named variable because Answered takes its request by non-const
// reference and may write the id into it.
StartGameRequest Start(bool rated) {
    StartGameRequest start;
    start.missionId = rated ? kRatedMission : kCampaignMission;
    start.isPvp = rated;
    return start;
}

// Sends and waits for the answer to that request.
bool Answered(WireClient& client, AbstractOperation& request, std::int64_t uid = 0) {
    // With 0 the request keeps the id it has. Tests about repeated requests pass their own, so
    // that two different requests can share one.
    if (uid != 0) {
        request.requestUID = uid;
    }
    // The count is taken before sending, so an answer that comes at once is still noticed. The
    // wait goes by count and not by id or code, so send one request at a time and then look at
    // Responses().back().
    const std::size_t before = client.Responses().size();
    client.Send(request);
    return client.StepUntil([&] { return client.Responses().size() > before; });
}

class HostileClientsTest : public ServersTest {
  protected:
    // Looked up through servers_ on each call, so a test that restarts the game server does not go
    // on using a reference from before.
    GameServer& Game() { return *servers_->Game(); }
    // An authorized client of its own.
    std::unique_ptr<WireClient> Player(const std::string& login) {
        auto client = std::make_unique<WireClient>(*servers_, Net::Transport::Tcp);
        // EXPECT and not ASSERT, since ASSERT cannot return from a function with a result; after a
        // failure the client is still handed back.
        EXPECT_TRUE(client->Connect());
        EXPECT_TRUE(client->Authorize(login));
        return client;
    }
};

TEST_F(HostileClientsTest, AnOverlongLoginIsRefusedBrieflyAndTheServerGoesOn) {
    WireClient hostile(*servers_, Net::Transport::Tcp);
    ASSERT_TRUE(hostile.Connect());
    EXPECT_FALSE(hostile.Authorize(std::string(40000, 'a')));
    const Net::OperationResponse* refusal = hostile.Last(kAuthorize);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->returnCode, GameServer::REFUSED);
    // The refusal must stay within the limit however long the login was, so 40000 characters
    // cannot come back in the answer.
    EXPECT_LE(refusal->debugMessage.size(), GameServer::MAX_REFUSAL_TEXT);

    WireClient player(*servers_, Net::Transport::Tcp);
    ASSERT_TRUE(player.Connect());
    EXPECT_TRUE(player.Authorize("ada"));
}

TEST_F(HostileClientsTest, ALoginIsNeverLoggedOnlyItsTag) {
    // The login is distinctive so that finding it in a log line could not be chance.
    const std::string login = "quiet-credential-7731";
    WireClient player(*servers_, Net::Transport::Tcp);
    ASSERT_TRUE(player.Connect());
    ASSERT_TRUE(player.Authorize(login));
    bool tagged = false;
    // Each line is checked for the login itself, and at least one must carry its tag. Without the
    // second check an empty log would pass.
    for (const LogLine& line : log_.Lines()) {
        EXPECT_EQ(line.text.find(login), std::string::npos) << line.text;
        tagged =
            tagged || line.text.find("authorized " + Servers::AccountStore::Tag(login)) != std::string::npos;
    }
    EXPECT_TRUE(tagged);
}

TEST_F(HostileClientsTest, AConnectionThatAuthorizesAgainUnderAnotherLoginGivesUpTheFirstEverywhere) {
    auto farmer = Player("ada");
    auto start = Start(true);
    ASSERT_TRUE(Answered(*farmer, start));
    ASSERT_TRUE(Game().InMatchQueue("ada"));
    // The same connection changes its login while "ada" is still queued. If her place stayed, the
    // next rated player could be paired with somebody no connection plays for.
    ASSERT_TRUE(farmer->Authorize("eve"));
    EXPECT_FALSE(Game().InMatchQueue("ada"));
    EXPECT_FALSE(Game().AccountOf("ada").has_value());  // released too

    // Bob probes for such a leftover: his rated start must leave him waiting in the queue, with no
    // battle on either side.
    auto real = Player("bob");
    auto rated = Start(true);
    ASSERT_TRUE(Answered(*real, rated));
    EXPECT_EQ(Game().BattleOf("bob"), nullptr);  // nobody to be paired with
    EXPECT_EQ(Game().BattleOf("ada"), nullptr);
    EXPECT_TRUE(Game().InMatchQueue("bob"));
}

TEST_F(HostileClientsTest, AnAbortOrACampaignStartLeavesTheMatchQueueAndAPlayerInABattleIsNeverPaired) {
    auto ada = Player("ada");
    auto rated = Start(true);
    ASSERT_TRUE(Answered(*ada, rated));
    AbortMatchMakingRequest abort;
    ASSERT_TRUE(Answered(*ada, abort));
    EXPECT_EQ(ada->Responses().back().returnCode, 0);
    EXPECT_FALSE(Game().InMatchQueue("ada"));

    // Ada queues again so that leaving by a campaign start is tested apart from leaving by an
    // abort.
    auto again = Start(true);
    ASSERT_TRUE(Answered(*ada, again));
    auto campaign = Start(false);
    ASSERT_TRUE(Answered(*ada, campaign));
    ASSERT_NE(Game().BattleOf("ada"), nullptr);
    EXPECT_FALSE(Game().InMatchQueue("ada"));

    // Bob's rated start is what would pair him with Ada if she were still queued. He must get no
    // battle, and hers must still be the campaign one.
    auto bob = Player("bob");
    auto bobs = Start(true);
    ASSERT_TRUE(Answered(*bob, bobs));
    EXPECT_EQ(Game().BattleOf("bob"), nullptr);
    ASSERT_NE(Game().BattleOf("ada"), nullptr);
    EXPECT_FALSE(Game().BattleOf("ada")->IsPvpGame());  // the campaign battle goes on
}

TEST_F(HostileClientsTest, AFreshAuthorizationForgetsTheLastRunsAnswersAndAReconnectKeepsThem) {
    auto first = Player("ada");
    ClientReadyRequest ready;  // refused: no battle; the refusal is kept under its id
    ASSERT_TRUE(Answered(*first, ready, 1));
    ASSERT_EQ(first->Responses().back().returnCode, GameServer::REFUSED);
    // Dropping the client closes its connection, so the next authorization really comes from a new
    // one.
    first.reset();

    // A reconnect sends its held request again: the kept answer, nothing run.
    WireClient back(*servers_, Net::Transport::Tcp);
    ASSERT_TRUE(back.Connect());
    // The second argument marks the authorization as a reconnect, which keeps the answers already
    // given.
    ASSERT_TRUE(back.Authorize("ada", true));
    auto held = Start(false);
    // A StartGame goes out under id 1, the id the refused ClientReady had. Getting ClientReady's
    // code back shows that the kept answer is found by id, and the missing battle shows that the
    // start did not run.
    ASSERT_TRUE(Answered(back, held, 1));
    EXPECT_EQ(back.Responses().back().code, static_cast<std::uint8_t>(OperationCodes::ClientReady));
    EXPECT_EQ(Game().BattleOf("ada"), nullptr);

    // A new run numbers from 1 again, and its request runs.
    WireClient fresh(*servers_, Net::Transport::Tcp);
    ASSERT_TRUE(fresh.Connect());
    // Without the reconnect flag the kept answers are dropped, so the same id 1 now reaches the
    // game and starts a battle.
    ASSERT_TRUE(fresh.Authorize("ada"));
    auto start = Start(false);
    ASSERT_TRUE(Answered(fresh, start, 1));
    EXPECT_EQ(fresh.Responses().back().code, static_cast<std::uint8_t>(OperationCodes::StartGame));
    EXPECT_NE(Game().BattleOf("ada"), nullptr);
}

TEST_F(HostileClientsTest, ALoginsStateIsReleasedOnceItsConnectionIsGoneAndNoBattleHoldsIt) {
    auto hopper = Player("login-0");
    // One connection goes through login-0 to login-49. Each change gives up the login before it,
    // so only the last is held: 1, not 50.
    for (int i = 1; i < 50; ++i) {
        ASSERT_TRUE(hopper->Authorize("login-" + std::to_string(i)));
    }
    EXPECT_EQ(Game().PlayersHeld(), 1U);

    // A broken connection: held for a reconnect, then released; a battle holds its player.
    TempDir folder;
    // A second set of servers with its own folder and a release time of 50 ms, so the test need
    // not sit out a longer one.
    Servers::Servers quick({.dataFolder = folder.Path(), .releaseAfter = 50ms});
    quick.Start();
    {
        WireClient idle(quick, Net::Transport::Tcp);
        ASSERT_TRUE(idle.Connect());
        ASSERT_TRUE(idle.Authorize("idle"));
        WireClient playing(quick, Net::Transport::Tcp);
        ASSERT_TRUE(playing.Connect());
        ASSERT_TRUE(playing.Authorize("playing"));
        auto start = Start(false);
        ASSERT_TRUE(Answered(playing, start));
    }
    // The clients above are gone with their block, the playing one first, as locals are destroyed
    // in reverse order. Once "idle" is released, "playing" has been disconnected at least as long,
    // so its account is there because of the battle and not because time was short.
    WireClient watcher(quick, Net::Transport::Tcp);
    ASSERT_TRUE(watcher.Connect());
    EXPECT_TRUE(watcher.StepUntil([&] { return !quick.Game()->AccountOf("idle").has_value(); }));
    EXPECT_TRUE(quick.Game()->AccountOf("playing").has_value());
    EXPECT_NE(quick.Game()->BattleOf("playing"), nullptr);
}

// Whether a daily reward's answer gave a reward.
bool Rewarded(const Net::OperationResponse& answer) {
    // Success alone is not enough: the answer must also carry parameter 1, which Find reports as
    // null when it is absent.
    return answer.returnCode == 0 && WireBytes::Read(answer.parameters).Find(1) != nullptr;
}

TEST_F(HostileClientsTest,
       AfterARestartEveryAccountIsAsLastAnsweredCountersIncludedAndADailyRewardIsTakenOnce) {
    const std::vector<std::string> logins = {"ada", "bob"};
    std::vector<std::vector<std::uint8_t>> answered;
    {
        std::vector<std::unique_ptr<WireClient>> clients;
        for (const std::string& login : logins) {
            clients.push_back(Player(login));
            WireClient& client = *clients.back();
            GetDailyRewardRequest daily;
            ASSERT_TRUE(Answered(client, daily));
            EXPECT_TRUE(Rewarded(client.Responses().back())) << login;
            GetDailyRewardRequest again;
            ASSERT_TRUE(Answered(client, again));
            EXPECT_FALSE(Rewarded(client.Responses().back())) << login;  // counted as taken
            CraftCardRequest craft;
            craft.useCraftEnhancer = true;
            ASSERT_TRUE(Answered(client, craft));
            ASSERT_EQ(client.Responses().back().returnCode, 0);
            auto start = Start(false);
            ASSERT_TRUE(Answered(client, start));
            ASSERT_NE(Game().BattleOf(login), nullptr);
        }
        // The accounts are recorded after the last request of every player, so nothing these
        // clients send can change them before the restart.
        for (const std::string& login : logins) {
            AccountData account = *Game().AccountOf(login);
            account.savedMissionId = 0;  // the battle is gone with the restart, as the next answer says
            // Comparing the stored bytes covers everything the store writes, without a list of
            // fields to keep up to date here.
            answered.push_back(Servers::AccountStore::Bytes(account));
        }
        // The restart comes while the clients are still connected and in their battles.
        servers_->RestartGameServer();
    }
    for (std::size_t i = 0; i < logins.size(); ++i) {
        auto client = Player(logins[i]);
        ASSERT_TRUE(Game().AccountOf(logins[i]).has_value());
        const AccountData after = *Game().AccountOf(logins[i]);
        // This comes before the next daily reward request, so that nothing asked for after the
        // restart can affect the comparison.
        EXPECT_EQ(Servers::AccountStore::Bytes(after), answered[i]) << logins[i];
        // Equal accounts could both be blank, so at least one rating must differ from zero. An
        // empty list fails too, as it equals the empty list built beside it.
        EXPECT_NE(after.ratings, std::vector<std::int32_t>(after.ratings.size(), 0)) << logins[i];
        GetDailyRewardRequest daily;
        ASSERT_TRUE(Answered(*client, daily));
        EXPECT_FALSE(Rewarded(client->Responses().back())) << logins[i];
    }
}

}  // namespace
}  // namespace BrasskeepTest
