/*
 * Checks how reward lines turn into what a player is given. Lines go straight into RewardManager
 * or, filed by AddLine, through RewardsDB; resolving draws ranges, picks one weighted line, crafts
 * random cards and expands nested rewards, and GetReward folds a filed reward into one answer.
 * ScopedRandom scripts the draws and records the bounds asked for, so it has to be in place before
 * the call that draws. A decided range or weight is marked -2, which lets a resolved list be
 * resolved again unchanged.
 */
#include "account/reward_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_game_utils.h"
#include "account/account_utils.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/gamedata/economy/craft_chances_db.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ScopedRandom;
using GameData::CardsDB;
using GameData::RewardItemData;
using GameData::RewardType;
using Lines = RewardManager::Lines;

// With both defaults a line has no range and no weight: it is given every time, with exactly its
// value.
RewardItemData Line(RewardType type, std::int32_t value, std::int32_t valueMax = -1,
                    std::int32_t weight = -1) {
    RewardItemData line;
    line.type = type;
    line.value = value;
    line.valueMax = valueMax;
    line.probabilityWeight = weight;
    return line;
}

// Files a line under a reward id; line ids are numbered as they come.
void AddLine(std::int32_t rewardId, RewardItemData line) {
    // Static, so the count runs on from test to test and no two filed lines share an id.
    static std::int32_t nextId = 1;
    line.id = nextId++;
    line.rewardId = rewardId;
    line.questId = "reward" + std::to_string(rewardId);
    BrasskeepTest::AddRecord<GameData::RewardsDB>(line);
}

// Gives each test the cards 101 and 102. The caches are cleared after each change of the card
// table, so that nothing kept from one test's cards reaches the next.
class RewardResolution : public ::testing::Test {
  protected:
    void SetUp() override {
        CardsDB::SetItems(
            {GameData::BattleTablesTest::MakeCard(101), GameData::BattleTablesTest::MakeCard(102)});
        AccountUtils::ClearCardsCaches();
    }
    void TearDown() override {
        CardsDB().Clear();
        AccountUtils::ClearCardsCaches();
    }

    BrasskeepTest::ScopedTables<GameData::RewardsDB, GameData::CraftChancesDB> tables;
    AccountData account;
};

// The draw comes first and the rounding after it: 11 and 12 both become 15, so the amount can pass
// the line's own maximum of 12, while 10 is a multiple of five already and stays.
TEST_F(RewardResolution, ACurrencyRangeIsDrawnAndRoundedUpToAMultipleOfFive) {
    const std::pair<int, std::int32_t> cases[] = {{10, 10}, {11, 15}, {12, 15}};
    for (const auto& [draw, amount] : cases) {
        ScopedRandom random{draw};
        const Lines out = RewardManager::ResolveReward(Line(RewardType::Credits, 10, 12), account, 0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].value, amount);
        // The range is used up, and -2 leaves a later resolve nothing to draw. The weight stays
        // -1, as no weighted choice took place.
        EXPECT_EQ(out[0].valueMax, -2);
        EXPECT_EQ(out[0].probabilityWeight, -1);
        EXPECT_EQ(random.Requests()[0].min, 10);
        // The upper bound of a request is exclusive, so 13 is asked for to make 12 possible.
        EXPECT_EQ(random.Requests()[0].max, 13);
    }
    ScopedRandom none{};
    // A maximum below the value is no range, so the value stands without a draw. ReviveRunes keep
    // their value even with a maximum of 9, since this type is not drawn from a range.
    EXPECT_EQ(RewardManager::ResolveReward(Line(RewardType::Credits, 10, 8), account, 0)[0].value, 10);
    EXPECT_EQ(RewardManager::ResolveReward(Line(RewardType::ReviveRunes, 1, 9), account, 0)[0].value, 1);
}

TEST_F(RewardResolution, AlwaysGivenLinesComeFirstThenOneLineChosenByWeight) {
    // The weights 1 and 3 add up to 4. Draw 0 falls to card 101 and draws 1 to 3 fall to card 102;
    // the cases take both edges of the second span.
    const Lines lines = {Line(RewardType::Credits, 100), Line(RewardType::SpecificCard, 101, -1, 1),
                         Line(RewardType::SpecificCard, 102, -1, 3)};
    const std::pair<int, std::int32_t> cases[] = {{0, 101}, {1, 102}, {3, 102}};
    for (const auto& [draw, card] : cases) {
        ScopedRandom random{draw};
        const Lines out = RewardManager::ResolveRandomFactors(lines, account, 0);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].type, RewardType::Credits);
        EXPECT_EQ(out[0].probabilityWeight, -1);
        EXPECT_EQ(out[1].type, RewardType::SpecificCard);
        EXPECT_EQ(out[1].value, card);
        // The mark replaces the chosen line's weight of 1 or 3. With the weight left in place,
        // resolving the list again would choose once more.
        EXPECT_EQ(out[1].probabilityWeight, -2);
        EXPECT_EQ(random.Requests()[0].max, 4);

        // A decided list resolves to itself without drawing.
        ScopedRandom again{};
        const Lines twice = RewardManager::ResolveRandomFactors(out, account, 0);
        ASSERT_EQ(twice.size(), 2u);
        EXPECT_EQ(twice[1].value, card);
    }
}

TEST_F(RewardResolution, ARandomCardIsCraftedAfterTheWeightedChoice) {
    GameData::CraftChanceData chances;
    chances.id = 1;
    chances.rarity0 = 1000;
    BrasskeepTest::AddRecord<GameData::CraftChancesDB>(chances);
    const Lines lines = {Line(RewardType::RandomCard, 1, -1, 5)};
    // A single line holds the whole weight of 5, so draw 0 takes it. 700 lies below the 1000 of
    // rarity 0, and 1 picks the second of the two cards, 102.
    ScopedRandom random{0, 700, 1};  // weighted choice, rarity, card
    const Lines out = RewardManager::ResolveRandomFactors(lines, account, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, RewardType::SpecificCard);
    EXPECT_EQ(out[0].value, 102);
    EXPECT_EQ(out[0].probabilityWeight, -2);
    ASSERT_EQ(random.Draws(), 3);
    EXPECT_EQ(random.Requests()[0].max, 5);
    EXPECT_EQ(random.Requests()[1].max, 1000);
    EXPECT_EQ(random.Requests()[2].max, 2);
}

// A random card that cannot be crafted gives nothing, logged; the reward's other lines still count,
// so that the end of a won battle is never stopped by its reward.
TEST_F(RewardResolution, ARandomCardThatCannotBeCraftedGivesNothingAndTheOtherLinesStillCount) {
    struct Case {
        const char* name;
        std::array<std::int32_t, 5> chances;
        std::vector<std::int32_t> craftGroups;
        int rarityDraw;
        const char* cause;
    };
    // The first case fails at the rarity: 999 falls to rarity 4, which neither card has. The
    // second draws a rarity that has cards, but group 5 holds none of them.
    const Case cases[] = {
        {"a drawn rarity without any card", {0, 0, 0, 0, 1000}, {0}, 999, "No craftable card of rarity 4"},
        {"no card in the account's groups",
         {1000, 0, 0, 0, 0},
         {5},
         0,
         "Something went wrong while crafting card."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameData::CraftChancesDB().Clear();
        GameData::CraftChanceData chances;
        chances.id = 2;
        chances.rarity0 = c.chances[0];
        chances.rarity1 = c.chances[1];
        chances.rarity2 = c.chances[2];
        chances.rarity3 = c.chances[3];
        chances.rarity4 = c.chances[4];
        BrasskeepTest::AddRecord<GameData::CraftChancesDB>(chances);
        account.craftGroups = c.craftGroups;
        // Without a weight the line skips the weighted choice, which leaves the rarity as the one
        // scripted draw.
        RewardItemData random = Line(RewardType::RandomCard, 2);
        random.rewardId = 10;
        const Lines lines = {Line(RewardType::Parts, 40), random};
        BrasskeepTest::CaptureLog log;
        ScopedRandom draws{c.rarityDraw};
        const Lines out = RewardManager::ResolveRandomFactors(lines, account, 0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].type, RewardType::Parts);
        EXPECT_EQ(out[0].value, 40);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("random card line of reward 10"), std::string::npos)
            << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find(c.cause), std::string::npos) << log.Errors()[0];
    }
}

TEST_F(RewardResolution, WeightsAllZeroLogTheListAndGiveOnlyTheFixedLines) {
    const Lines lines = {Line(RewardType::Parts, 3), Line(RewardType::SpecificCard, 101, -1, 0),
                         Line(RewardType::SpecificCard, 102, -1, 0)};
    BrasskeepTest::CaptureLog log;
    ScopedRandom none{};
    const Lines out = RewardManager::ResolveRandomFactors(lines, account, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, RewardType::Parts);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0].rfind("REWARD_MANAGER: Failed to determine random reward from list: ", 0), 0u)
        << log.Errors()[0];
}

// Rewards 1 and 2 contain each other, so only the depth limit ends the expansion. Depths 0 to 10
// give one fixed line each: credits from reward 1 at even depths, parts from reward 2 at odd ones.
TEST_F(RewardResolution, NestedRewardsExpandTenLevelsAndStopWithoutError) {
    AddLine(1, Line(RewardType::Credits, 5));
    AddLine(1, Line(RewardType::Reward, 2));
    AddLine(2, Line(RewardType::Parts, 1));
    AddLine(2, Line(RewardType::Reward, 1));
    BrasskeepTest::CaptureLog log;
    const Lines out = RewardManager::ResolveRandomFactors(GameData::RewardsDB::GetRewards(1), account, 0);
    // The top list and ten nested lists, each giving its fixed line.
    ASSERT_EQ(out.size(), 11u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].type, i % 2 == 0 ? RewardType::Credits : RewardType::Parts) << i;
    }
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(RewardManager::ResolveReward(Line(RewardType::Reward, 2), account, 10).empty());
}

TEST_F(RewardResolution, NullStaysNullAndAnEmptyListIsReturnedAsItIs) {
    EXPECT_FALSE(RewardManager::ResolveRandomFactors(std::optional<Lines>{}, account, 0).has_value());
    const auto empty = RewardManager::ResolveRandomFactors(std::optional<Lines>{Lines{}}, account, 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

TEST_F(RewardResolution, GetRewardSumsCurrencyReplacesCountersAndOmitsWhatIsNotThere) {
    AddLine(10, Line(RewardType::Credits, 0));
    AddLine(11, Line(RewardType::Skulls, 10));
    AddLine(11, Line(RewardType::Skulls, 20));
    AddLine(12, Line(RewardType::Credits, 5));
    AddLine(12, Line(RewardType::Credits, 7));
    AddLine(12, Line(RewardType::SpecificCard, 101));
    AddLine(12, Line(RewardType::SpecificCard, 101));
    AddLine(12, Line(RewardType::CraftGroup, 3));
    AddLine(12, Line(RewardType::Mate, 5));
    AddLine(12, Line(RewardType::ChallengeCompleted, 40));
    AddLine(12, Line(RewardType::ChallengeCompleted, 41));
    ScopedRandom none{};

    // The one line is worth 0 credits, which leaves nothing to give, so there is no answer at all
    // instead of one full of zeros.
    EXPECT_FALSE(AccountGameUtils::GetReward(10, account).has_value());

    const auto skulls = AccountGameUtils::GetReward(11, account);
    ASSERT_TRUE(skulls.has_value());
    // The later line replaces the earlier one: 20, not 30.
    EXPECT_EQ(skulls->skulls, 20);
    EXPECT_FALSE(skulls->cash.has_value());

    const auto mixed = AccountGameUtils::GetReward(12, account);
    ASSERT_TRUE(mixed.has_value());
    // Credits add up in the first of five slots, 5 + 7 = 12. Cards are listed one by one instead,
    // so a duplicate stays twice.
    EXPECT_EQ(mixed->cash, (std::vector<std::int32_t>{12, 0, 0, 0, 0}));
    EXPECT_EQ(mixed->cards, (std::vector<std::int32_t>{101, 101}));
    EXPECT_EQ(mixed->craftGroups, std::vector<std::int32_t>{3});
    EXPECT_EQ(mixed->extraMates, std::vector<std::int32_t>{5});
    EXPECT_EQ(mixed->triggeredChallengeId, 41);
    EXPECT_FALSE(mixed->completedChallenges.has_value());
    EXPECT_EQ(mixed->skulls, 0);
}

}  // namespace
}  // namespace BrasskeepServer
