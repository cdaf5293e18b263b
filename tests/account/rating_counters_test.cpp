/*
 * Checks the account's rating counters and the booster bonus for a level-up. Counters sit in an
 * array indexed by rating id, and ids outside it are ignored on writing and read as zero. The
 * level-up check works out from the account and a mission reward whether the next level is
 * reached, and writes the bonus into the reward alone. The fixture supplies the experience row and
 * parameters this depends on.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "foundation/gamedata/campaign/level_experience_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer {
namespace {

using GameData::GameParameters;
using Rating = AccountData::PlayerRating;

TEST(RatingCounters, IdsOutsideTheArrayReadAsZeroAndChangeNothing) {
    AccountData account;
    // Index 14 is the last slot and 15 the first id past it. The nonzero value shows that the
    // reads below tell a real counter from an id outside the array.
    account.ratings[14] = 2;
    const std::vector<std::int32_t> before = account.ratings;
    AccountUtils::ChangeAccountRating(account, 15, 3);
    AccountUtils::ChangeAccountRating(account, -1, 3);
    AccountUtils::SetAccountRating(account, 15, 3);
    EXPECT_EQ(account.ratings, before);
    EXPECT_EQ(AccountUtils::GetAccountRating(account, 15), 0);
    EXPECT_EQ(AccountUtils::GetAccountRating(account, -1), 0);
    EXPECT_EQ(AccountUtils::GetAccountRating(account, 14), 2);
}

TEST(RatingCounters, ChangeAddsAndSetOverwrites) {
    AccountData account;
    const auto matches = static_cast<std::int32_t>(Rating::SkullsMatches);
    AccountUtils::ChangeAccountRating(account, matches, 4);
    AccountUtils::ChangeAccountRating(account, matches, -1);
    EXPECT_EQ(AccountUtils::GetAccountRating(account, matches), 3);
    // Zero tells the two operations apart: adding it would leave the counter at 3.
    AccountUtils::SetAccountRating(account, matches, 0);
    EXPECT_EQ(account.ratings[static_cast<std::size_t>(matches)], 0);
}

// The mission-completed event's reward as the level-up check reads it.
struct MissionReward {
    // The check is a template that works on the reward passed to it, so these member names must
    // match the ones it reads. An empty cash means the reward has none yet, which differs from an
    // array of zeros.
    std::int32_t xp = 0;
    std::optional<std::vector<std::int32_t>> cash;
};

class LevelUpBonus : public ::testing::Test {
  protected:
    void SetUp() override {
        GameData::LevelExperienceData row;
        row.id = 1;
        row.level = 1;
        // Level 1 takes 100 experience, so with 99 on the account a single point is enough.
        row.experience = 100;
        BrasskeepTest::AddRecord<GameData::LevelExperienceDB>(row);
        GameParameters::heroMaxLevel = 10;
        GameParameters::levelUpBoostersCount = 2;
        account.level = 1;
        account.heroExperience = 99;  // one point short of level 2
    }
    void TearDown() override { GameParameters::ResetToDefaults(); }

    // As a member, the table scope exists before SetUp adds its row and lasts until the test
    // object is destroyed.
    BrasskeepTest::ScopedTables<GameData::LevelExperienceDB> tables;
    AccountData account;
};

TEST_F(LevelUpBonus, ALevelUpAddsTheBoostersOnceCreatingTheCashWhenThereIsNone) {
    MissionReward reward{.xp = 1, .cash = std::nullopt};
    AccountUtils::CheckAccountLevelUp(account, reward);
    EXPECT_EQ(reward.cash, (std::vector<std::int32_t>{0, 0, 0, 0, 2}));

    // The account still stands at 99, so this is a second level-up from level 1. The 500 points
    // bring the 2 boosters only once, added to the one already there, and the 10 credits stay.
    MissionReward rich{.xp = 500, .cash = std::vector<std::int32_t>{10, 0, 0, 0, 1}};
    AccountUtils::CheckAccountLevelUp(account, rich);
    EXPECT_EQ(rich.cash, (std::vector<std::int32_t>{10, 0, 0, 0, 3}));
    EXPECT_EQ(account.level, 1);  // the account itself is not touched
}

// In all three cases the cash must stay empty, since a reward without a level-up gets no array at
// all, not even one of zeros.
TEST_F(LevelUpBonus, NoExperienceTooLittleOrTheMaximumLevelAddsNothing) {
    MissionReward none{.xp = 0, .cash = std::nullopt};
    AccountUtils::CheckAccountLevelUp(account, none);
    EXPECT_FALSE(none.cash.has_value());

    // 98 + 1 = 99 is one point under the 100 needed.
    account.heroExperience = 98;
    MissionReward short1{.xp = 1, .cash = std::nullopt};
    AccountUtils::CheckAccountLevelUp(account, short1);
    EXPECT_FALSE(short1.cash.has_value());

    // Level 10 equals heroMaxLevel, so even 1000 points bring no bonus.
    account.level = 10;
    MissionReward atMax{.xp = 1000, .cash = std::nullopt};
    AccountUtils::CheckAccountLevelUp(account, atMax);
    EXPECT_FALSE(atMax.cash.has_value());
}

}  // namespace
}  // namespace BrasskeepServer
