// Headless battles played online on the phone's path, against the game server on 127.0.0.1
// through the connection flow and the real networking client: the same seed prints the same battle
// as the phone's offline path, and the checked copy never differs from the server's level.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "account/account_utils.h"
#include "account/rating_calculator.h"
#include "app/headless/headless_battle.h"
#include "app/headless/online_link.h"
#include "app/headless/replica_check.h"
#include "servers/servers.h"
#include "tests/app/headless/headless_fixture.h"

namespace BrasskeepApp {
namespace {

class OnlineBattleTest : public BrasskeepTest::HeadlessSuite {
  protected:
    static void TearDownTestSuite() {
        link_.reset();
        HeadlessSuite::TearDownTestSuite();
    }

    // Logged in on first use.
    static OnlineLink& Link() {
        if (link_ == nullptr) {
            link_ = std::make_unique<OnlineLink>();
        }
        return *link_;
    }

    static std::string Transcript(std::int32_t missionId, std::uint64_t seed, OnlineLink* online) {
        std::ostringstream transcript;
        BattleOptions options;
        options.missionId = missionId;
        options.seed = seed;
        options.transcript = &transcript;
        options.online = online;
        PlayBattle(Game(), options);
        return transcript.str();
    }
    // All but the frames a battle took: online the networking client hands on one message a frame.
    static std::string WithoutFrames(const std::string& transcript) {
        const std::size_t frames = transcript.rfind("Frames: ");
        return frames == std::string::npos ? transcript : transcript.substr(0, frames);
    }

    inline static std::unique_ptr<OnlineLink> link_;
};

// Mission 2 on seed 5 has a computer's card use the server refuses, which must end its unit's turn
// online as it does offline. Each mission once: the server's account keeps what the last battle
// won, the offline one starts afresh. Mission 1 on seed 1: a round whose first turn goes to the team that
// ended the last one (the other team has no unit that acts) still ends that team's turn with its map.
TEST_F(OnlineBattleTest, TheSameSeedPrintsTheSameBattleOnlineAsOnThePhoneOffline) {
    const std::pair<std::int32_t, std::uint64_t> battles[] = {{1, 1}, {3, 7}, {2, 5}};
    // The phone's offline path sets the facade's session afresh: its battles come before the login.
    link_.reset();
    std::vector<std::string> offline;
    for (const auto& [mission, seed] : battles) {
        offline.push_back(Transcript(mission, seed, nullptr));
    }
    for (std::size_t b = 0; b < std::size(battles); ++b) {
        SCOPED_TRACE(battles[b].first);
        const std::string online = Transcript(battles[b].first, battles[b].second, &Link());
        EXPECT_NE(online.find("\nFrames: "), std::string::npos);
        EXPECT_EQ(WithoutFrames(online), WithoutFrames(offline[b]));
    }
}

TEST_F(OnlineBattleTest, ACheckedOnlineBattleFindsTheCopyAlwaysEqualToTheServersLevel) {
    BattleOptions options;
    options.missionId = 3;
    options.seed = 5;
    options.online = &Link();
    ReplicaCheck check;
    check.Arm(options);
    int moments = 0;
    const auto checked = options.onMoment;
    options.onMoment = [&](const BattleMoment& moment) {
        ++moments;
        checked(moment);
    };
    BrasskeepServer::Servers::GameServer& server = *Link().Servers().Game();
    const std::optional<BrasskeepServer::AccountData> before = server.AccountOf(Link().Login());
    ASSERT_TRUE(before.has_value());
    const BattleOutcome outcome = PlayBattle(Game(), options);
    EXPECT_TRUE(outcome.ended);
    EXPECT_GT(moments, 10);

    // The server's account earned what the client was told it earned.
    ASSERT_TRUE(outcome.reward.has_value());
    BrasskeepServer::AccountData expected = *before;
    expected.savedMissionId = 0;
    BrasskeepServer::AccountUtils::GrantReward(expected, *outcome.reward);
    EXPECT_EQ(BrasskeepServer::Servers::AccountStore::Bytes(*server.AccountOf(Link().Login())),
              BrasskeepServer::Servers::AccountStore::Bytes(expected));
}

TEST_F(OnlineBattleTest, ARatedMatchBetweenTwoClientsEndsWithTheRatingsMovedByTheCalculator) {
    BrasskeepServer::Servers::GameServer& server = *Link().Servers().Game();
    const auto rating = [&](const std::string& login) {
        const std::optional<BrasskeepServer::AccountData> account = server.AccountOf(login);
        return account ? account->pvpRating : 0;  // a login not yet seen plays the packaged account
    };
    const std::int32_t before[2] = {rating(Link().Login()), rating(OnlineLink::RIVAL_LOGIN)};
    std::ostringstream transcript;
    BattleOptions options;
    options.missionId = 1069;
    options.seed = 4;
    options.online = &Link();
    options.ratedMatch = true;
    options.transcript = &transcript;
    ReplicaCheck check;
    check.Arm(options);
    const BattleOutcome outcome = PlayBattle(Game(), options);
    ASSERT_TRUE(outcome.ended);
    ASSERT_TRUE(outcome.winnerTeam == 0 || outcome.winnerTeam == 1);
    const std::int32_t winner = outcome.winnerTeam;
    const std::int32_t loser = 1 - winner;
    const BrasskeepServer::RatingCalculator calculator;
    std::int32_t expected[2];
    expected[winner] =
        before[winner] + calculator.calcRatingDeltaForWinner(before[winner], before[loser], false);
    expected[loser] =
        before[loser] + calculator.calcRatingDeltaForLoser(before[winner], before[loser], false);
    EXPECT_EQ(rating(Link().Login()), expected[0]);
    EXPECT_EQ(rating(OnlineLink::RIVAL_LOGIN), expected[1]);
    ASSERT_TRUE(outcome.reward.has_value());  // the first client's, team 0's
    EXPECT_EQ(outcome.reward->ratingChange, expected[0] - before[0]);
    EXPECT_NE(transcript.str().find("Ratings: team 0 " + std::to_string(expected[0]) + ", team 1 " +
                                    std::to_string(expected[1])),
              std::string::npos);
}

}  // namespace
}  // namespace BrasskeepApp
