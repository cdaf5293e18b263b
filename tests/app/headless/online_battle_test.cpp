// Headless battles played online, against the game server on 127.0.0.1 through the connection
// flow and the real networking client: the same seed prints the same battle as offline, and the
// checked copy never differs from the server's level.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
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
    struct Battle {
        std::int32_t mission;
        std::uint64_t seed;
    };
    // One battle per mission: the server's account remembers the challenges a battle completed.
    static constexpr std::array<Battle, 2> kCompared{{{1, 7}, {3, 7}}};

    static void SetUpTestSuite() {
        HeadlessSuite::SetUpTestSuite();
        // Offline battles run an engine of their own, which the link's engine leaves no room for.
        for (const Battle battle : kCompared) {
            offline_.push_back(Transcript(battle.mission, battle.seed, nullptr));
        }
        link_ = std::make_unique<OnlineLink>();
    }
    static void TearDownTestSuite() {
        link_.reset();
        HeadlessSuite::TearDownTestSuite();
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

    inline static std::unique_ptr<OnlineLink> link_;
    inline static std::vector<std::string> offline_;
};

// Offline the battle driver plays the battle frame by frame and ends the transcript with the
// frames it took; online the copy replays without frames.
TEST_F(OnlineBattleTest, TheSameSeedPrintsTheSameBattleOnlineAsOffline) {
    for (std::size_t k = 0; k < kCompared.size(); ++k) {
        const Battle battle = kCompared[k];
        SCOPED_TRACE("mission " + std::to_string(battle.mission) + ", seed " + std::to_string(battle.seed));
        std::string offline = offline_[k];
        const std::size_t frames = offline.rfind("Frames: ");
        ASSERT_NE(frames, std::string::npos) << offline;
        offline.erase(frames);
        EXPECT_EQ(Transcript(battle.mission, battle.seed, link_.get()), offline);
    }
}

TEST_F(OnlineBattleTest, ACheckedOnlineBattleFindsTheCopyAlwaysEqualToTheServersLevel) {
    BattleOptions options;
    options.missionId = 3;
    options.seed = 5;
    options.online = link_.get();
    ReplicaCheck check;
    check.Arm(options);
    int moments = 0;
    const auto checked = options.onMoment;
    options.onMoment = [&](const BattleMoment& moment) {
        ++moments;
        checked(moment);
    };
    BrasskeepServer::Servers::GameServer& server = *link_->Servers().Game();
    const std::optional<BrasskeepServer::AccountData> before = server.AccountOf(link_->Login());
    ASSERT_TRUE(before.has_value());
    const BattleOutcome outcome = PlayBattle(Game(), options);
    EXPECT_TRUE(outcome.ended);
    EXPECT_GT(moments, 10);

    // The server's account earned what the client was told it earned.
    ASSERT_TRUE(outcome.reward.has_value());
    BrasskeepServer::AccountData expected = *before;
    expected.savedMissionId = 0;
    BrasskeepServer::AccountUtils::GrantReward(expected, *outcome.reward);
    EXPECT_EQ(BrasskeepServer::Servers::AccountStore::Bytes(*server.AccountOf(link_->Login())),
              BrasskeepServer::Servers::AccountStore::Bytes(expected));
}

TEST_F(OnlineBattleTest, ARatedMatchBetweenTwoClientsEndsWithTheRatingsMovedByTheCalculator) {
    BrasskeepServer::Servers::GameServer& server = *link_->Servers().Game();
    const auto rating = [&](const std::string& login) {
        const std::optional<BrasskeepServer::AccountData> account = server.AccountOf(login);
        return account ? account->pvpRating : 0;  // a login not yet seen plays the packaged account
    };
    const std::int32_t before[2] = {rating(link_->Login()), rating(OnlineLink::RIVAL_LOGIN)};
    std::ostringstream transcript;
    BattleOptions options;
    options.missionId = 1069;
    options.seed = 4;
    options.online = link_.get();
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
    EXPECT_EQ(rating(link_->Login()), expected[0]);
    EXPECT_EQ(rating(OnlineLink::RIVAL_LOGIN), expected[1]);
    ASSERT_TRUE(outcome.reward.has_value());  // the first client's, team 0's
    EXPECT_EQ(outcome.reward->ratingChange, expected[0] - before[0]);
    EXPECT_NE(transcript.str().find("Ratings: team 0 " + std::to_string(expected[0]) + ", team 1 " +
                                    std::to_string(expected[1])),
              std::string::npos);
}

}  // namespace
}  // namespace BrasskeepApp
