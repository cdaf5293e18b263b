/*
 * Pins the log text of a mission reward, the argument order of the MissionCompletedEvent
 * constructor, and the fit between that event's reward type and the account code that grants it.
 * Rewards are built member by member and compared as exact strings, so a changed label or space
 * fails here. The last test hands the event's reward to AccountUtils::GrantReward and reads the
 * effect from a fresh AccountData.
 */
#include "protocol/events/lobby_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"

namespace BrasskeepServer {
namespace {

using Reward = MissionCompletedEvent::Reward;

TEST(LobbyEvents, CashTextHasFiveEntriesWhateverTheArrayHolds) {
    struct Case {
        std::optional<std::vector<std::int32_t>> cash;
        std::string text;
    };
    // A short array is padded with zeros and a long one is cut: of seven amounts, 6 and 7 do not
    // appear.
    const Case cases[] = {
        {std::nullopt,
         "cash(delta_cash0: 0; delta_cash1: 0; delta_cash2: 0; delta_cash3: 0; delta_cash4: 0;)"},
        {std::vector<std::int32_t>{15, -5},
         "cash(delta_cash0: 15; delta_cash1: -5; delta_cash2: 0; delta_cash3: 0; delta_cash4: 0;)"},
        {std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7},
         "cash(delta_cash0: 1; delta_cash1: 2; delta_cash2: 3; delta_cash3: 4; delta_cash4: 5;)"},
    };
    for (const Case& c : cases) {
        Reward reward;
        reward.cash = c.cash;
        EXPECT_EQ(reward.GetCashArrayForLogging(), c.text);
    }
}

TEST(LobbyEvents, RewardTextListsEveryPart) {
    Reward reward;
    reward.xp = 120;
    reward.cash = std::vector<std::int32_t>{100};
    reward.cards = std::vector<std::int32_t>{5600, 5610};
    reward.unlockedMissions = std::vector<std::int32_t>{};
    reward.ratingChange = -4;
    // An unset vector prints as null, a set but empty one as empty parentheses.
    EXPECT_EQ(reward.ToString(),
              "Reward(xp: 120; cash(delta_cash0: 100; delta_cash1: 0; delta_cash2: 0; delta_cash3: 0; "
              "delta_cash4: 0;); cards(5600, 5610); completedChallenges(null); unlockedMissions(); "
              "ratingChange: -4;)");
}

TEST(LobbyEvents, MissionCompletedConstructorTakesRewardAndPlacesInOrder) {
    Reward reward;
    reward.xp = 5;
    // The four numbers differ, so swapped arguments would show.
    const MissionCompletedEvent completed(reward, 4, 9, 1);
    EXPECT_EQ(completed.id, EventId::MissionCompleted);
    ASSERT_TRUE(completed.reward);
    EXPECT_EQ(completed.reward->xp, 5);
    EXPECT_EQ(completed.legendaryLadderPlace, 4);
    EXPECT_EQ(completed.originalLadderPlace, 9);
    EXPECT_EQ(completed.winnerTeam, 1);
}

// The account rules below take the event's reward through the members they read.
TEST(LobbyEvents, TheAccountRulesGrantTheEventsReward) {
    static_assert(MissionRewardRecord<Reward>);
    Reward reward;
    // The repeated card id has to add up to a count of 2.
    reward.cards = std::vector<std::int32_t>{5600, 5600};
    reward.ratingChange = 7;
    AccountData account;
    AccountUtils::GrantReward(account, MissionCompletedEvent(reward, 0, 0, 1).reward);
    EXPECT_EQ(account.cardsOwned.at(5600).count, 2);
    EXPECT_EQ(account.pvpRating, 7);
}

}  // namespace
}  // namespace BrasskeepServer
