/*
 * Checks the account rules that read shared game tables and parameters: rating groups, upgrade
 * slots, mission requirements, experience and deck cards, plus the byte form of an unlocked slot.
 * A test first fills the tables it needs with a few small records, then asks AccountData, which
 * finds those tables through static access rather than through arguments. Because tables and
 * GameParameters outlive a single test, the records are scoped or cleared, and a test that changes
 * a parameter resets it on its last line.
 */
#include <gtest/gtest.h>

#include "account/account_data.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/level_experience_db.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "foundation/gamedata/campaign/player_tables.h"
#include "foundation/gamedata/campaign/upgrade_slots_db.h"
#include "foundation/gamedata/campaign/upgrades_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::AddRecord;
using GameData::GameParameters;
using GameData::PvpGroupsDB;
using GameData::UpgradeData;
using TargetType = GameData::UpgradeData::TargetType;

// The order of the calls matters, since the rating lookup walks the table in insertion order.
// Groups must be added from the highest requirement down; with the 0 group first, every
// non-negative rating would stop there.
void AddGroup(std::int32_t id, std::int32_t requiredRating, std::int32_t groupIndex = 1) {
    GameData::PvpGroupData group;
    group.id = id;
    group.requiredRating = requiredRating;
    group.groupIndex = groupIndex;
    AddRecord<PvpGroupsDB>(group);
}

TEST(AccountPvpStanding, TheGroupIsTheFirstInTableOrderWhoseRequirementTheRatingReaches) {
    BrasskeepTest::ScopedTables<PvpGroupsDB> tables;
    AddGroup(3, 2000, 3);
    AddGroup(2, 1000, 2);
    AddGroup(1, 0, 0);
    GameParameters::pvpMinimumGroupId = 2;
    // 2500 reaches the 2000 of the first row. 1999 misses it by one and falls through to the 1000
    // row.
    EXPECT_EQ(AccountData::GetPvpGroup(2500)->id, 3);
    EXPECT_EQ(AccountData::GetPvpGroup(1999)->id, 2);
    // 1500 belongs to group 2, which requires 1000, and the row after it requires 0, so the result
    // is negative. 10 belongs to the last row, which has none after it, and gives -1.
    EXPECT_EQ(AccountData::GetPvpGroupRatingScoresCount(1500), 0 - 1000);
    EXPECT_EQ(AccountData::GetPvpGroupRatingScoresCount(10), -1);
    // Group 2 is the minimum group and requires 1000. A rating equal to that still counts as low,
    // while 1001 does not, although both ratings belong to the same group.
    EXPECT_TRUE(AccountData::IsLowPvpGroup(1000));
    EXPECT_FALSE(AccountData::IsLowPvpGroup(1001));

    AccountData account;
    account.pvpRating = 2100;
    // 2100 belongs to group 3, and the expected league comes to 15 + 0 - 4 = 11.
    EXPECT_EQ(account.GetLeague(), 3 * 5 + 0 - 4);

    BrasskeepTest::CaptureLog log;
    // A rating below every requirement still yields a group that can be dereferenced, with id 0,
    // and the miss shows up in the log. The capture has to exist before this call.
    const auto none = AccountData::GetPvpGroup(-5);
    EXPECT_EQ(none->id, 0);
    EXPECT_TRUE(log.Contains("Not found pvp group for rating: -5, groups count=3"));
    GameParameters::ResetToDefaults();
}

// The slot type is derived from the target, so a record cannot contradict itself. Two upgrades
// with the same target and slotIndex form the pair that competes for one slot.
UpgradeData Upgrade(std::int32_t id, TargetType target, std::int32_t slotIndex) {
    UpgradeData upgrade;
    upgrade.id = id;
    upgrade.targetType = target;
    upgrade.slotType = GameData::UpgradeSlotsDB::GetSlotType(target);
    upgrade.slotIndex = slotIndex;
    return upgrade;
}

// A slot is matched to upgrades by type and index; level is what the target must have reached
// before the slot can be used.
void AddSlot(std::int32_t id, UpgradeData::SlotType type, std::int32_t index, std::int32_t level) {
    GameData::UpgradeSlotData slot;
    slot.id = id;
    slot.type = type;
    slot.index = index;
    slot.level = level;
    AddRecord<GameData::UpgradeSlotsDB>(slot);
}

// The tables member is constructed before SetUp runs, so the records are added inside its scope,
// and each test gets a new fixture with its own account.
class AccountUpgrades : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two pairs for the hero's power armour (slots 0 and 1), one pair for mate 1 (slot 0).
        AddRecord<GameData::UpgradesDB>(Upgrade(10, TargetType::HeroPowerArmor, 0));
        AddRecord<GameData::UpgradesDB>(Upgrade(11, TargetType::HeroPowerArmor, 0));
        AddRecord<GameData::UpgradesDB>(Upgrade(12, TargetType::HeroPowerArmor, 1));
        AddRecord<GameData::UpgradesDB>(Upgrade(13, TargetType::HeroPowerArmor, 1));
        AddRecord<GameData::UpgradesDB>(Upgrade(20, TargetType::Mate1, 0));
        AddRecord<GameData::UpgradesDB>(Upgrade(21, TargetType::Mate1, 0));
        AddSlot(1, UpgradeData::SlotType::Armor, 0, 1);
        AddSlot(2, UpgradeData::SlotType::Armor, 1, 5);
        AddSlot(3, UpgradeData::SlotType::Mates, 0, 3);
        // Level 2 lies between the two armour slots' levels, 1 and 5, so the hero can use only the
        // first.
        account.level = 2;
        // The mates must be assigned before one is indexed. Mate 1 is element 0, and its level 3
        // exactly meets the mate slot's requirement.
        account.matesData = std::vector<AccountData::MateConfig>(6);
        (*account.matesData)[0].level = 3;
    }

    BrasskeepTest::ScopedTables<GameData::UpgradesDB, GameData::UpgradeSlotsDB> tables;
    AccountData account;
};

TEST_F(AccountUpgrades, ASlotIsOpenWhenEitherUpgradeOfItsPairIsHeld) {
    account.upgrades = {11};
    EXPECT_TRUE(account.IsUpgradeSelected(11));
    EXPECT_FALSE(account.IsUpgradeSelected(10));
    // 10 is not held, but 11 shares its target and slot 0, which is enough. 12 belongs to slot 1,
    // where neither upgrade is held.
    EXPECT_TRUE(account.IsUpgradeSlotUnlocked(10));
    EXPECT_FALSE(account.IsUpgradeSlotUnlocked(12));
    // The answer is the id held in the slot, not the id asked about, or -1 when the slot is empty.
    EXPECT_EQ(account.GetSlotUpgrade(GameData::UpgradesDB::Get(10)), 11);
    EXPECT_EQ(account.GetSlotUpgrade(GameData::UpgradesDB::Get(12)), -1);
}

TEST_F(AccountUpgrades, AvailableSlotsNeedTheTargetsLevel) {
    EXPECT_EQ(account.GetLevelOf(TargetType::HeroPowerArmor), 2);
    EXPECT_EQ(account.GetLevelOf(TargetType::Mate1), 3);
    EXPECT_TRUE(account.HasAvailableUpgradeSlots(TargetType::HeroPowerArmor));  // slot 0 needs level 1
    account.upgrades = {10};
    EXPECT_FALSE(account.HasAvailableUpgradeSlots(TargetType::HeroPowerArmor));  // slot 1 needs level 5
    // A level equal to the requirement is enough: 3 against 3 passes here, and lowering the mate
    // to 2 closes the slot.
    EXPECT_TRUE(account.HasAvailableUpgradeSlots(TargetType::Mate1));
    (*account.matesData)[0].level = 2;
    EXPECT_FALSE(account.HasAvailableUpgradeSlots(TargetType::Mate1));
    GameParameters::heroMaxLevel = 40;
    GameParameters::mateMaxLevel = 20;
    EXPECT_EQ(AccountData::GetMaxLevelOf(TargetType::HeroGenetic), 40);
    EXPECT_EQ(AccountData::GetMaxLevelOf(TargetType::Mate6), 20);
    GameParameters::ResetToDefaults();
}

TEST(AccountMissions, AMissionNeedsEachRequiredChallengeCompletedOneWayOrTheOther) {
    AccountData account;
    GameData::MissionData mission;
    // A mission left at its defaults names no challenge, so even an empty account may play it.
    EXPECT_TRUE(account.IsMissionAvailable(mission));
    mission.requiredChallenge = 3;
    mission.requiredChallenge2 = 4;
    EXPECT_FALSE(account.IsMissionAvailable(mission));
    // Each list covers one requirement: 3 was completed normally and 4 by money. Neither list
    // alone would satisfy both.
    account.completedChallenges = {3};
    account.completedChallengesByMoney = {4};
    EXPECT_TRUE(account.IsMissionAvailable(mission));
}

TEST(AccountExperience, ExperienceLevelsUpRepeatedlyKeepsTheRestAndStopsAtTheMaximum) {
    BrasskeepTest::ScopedTables<GameData::LevelExperienceDB> tables;
    GameParameters::heroMaxLevel = 5;
    auto& table = GameData::LevelExperienceDB::Instance();
    // The experience of a row is the price of leaving that level: 100 from 1 to 2, 200 from 2 to
    // 3.
    for (const auto& [lvl, xp] : {std::pair{1, 100}, std::pair{2, 200}, std::pair{3, 300}}) {
        ValuesMap row;
        row.Set("id", lvl);
        row.Set("level", lvl);
        row.Set("experience", xp);
        table.AddItem(row);
    }
    AccountData account;
    account.level = 1;
    account.heroExperience = 50;
    // With 50 held, adding nothing stays below 100, while adding 50 reaches exactly 100, which is
    // enough.
    EXPECT_FALSE(account.WillAccountLevelUp(0));
    EXPECT_TRUE(account.WillAccountLevelUp(50));
    BrasskeepTest::CaptureLog log;
    account.AddExperience(300);  // 350: 100 to level 2, 200 to level 3, 50 left
    EXPECT_EQ(account.level, 3);
    EXPECT_EQ(account.heroExperience, 50);
    EXPECT_TRUE(
        log.Contains("Player level up. user_id:0; name: ''; Old_level: 1; Level_delta: 2; New_level: 3; "
                     "Old_XP: 50; XP_delta: 300; New_XP: 50"));

    // At the maximum level the gain is dropped rather than stored, so the 50 left from before
    // stays.
    account.level = 5;
    account.AddExperience(1000);
    EXPECT_EQ(account.heroExperience, 50);
    EXPECT_FALSE(account.WillAccountLevelUp(1000));
    GameParameters::ResetToDefaults();
}

TEST(AccountDeckCards, TheCardsListRepeatsEachEntryByItsCount) {
    GameData::CardsDB::SetItems({GameData::BattleTablesTest::MakeCard(5)});
    AccountData::AccountDeck deck;
    deck.cards = {{5, 2}};
    const auto cards = deck.ToCardsList();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->id, 5);
    // Both copies refer to the same card record instead of being cloned.
    EXPECT_EQ(cards[0], cards[1]);
    // Card 6 is not in the table. The whole conversion fails instead of skipping the entry.
    deck.cards.emplace_back(6, 1);
    EXPECT_THROW(deck.ToCardsList(), std::out_of_range);
    GameData::CardsDB().Clear();
}

TEST(AccountUpgradeSlot, ASlotIsOneByteOfTargetThenItsIndex) {
    AccountData::UnlockedUpgradeSlot slot;
    slot.targetType = TargetType::Mate3;
    slot.slotIndex = 2;
    BinaryWriter writer;
    slot.Write(writer);
    // Mate3 is stored as the single byte 6, and the index 2 follows as four bytes, lowest first.
    // Renumbering the target types would therefore change the stored form.
    EXPECT_EQ(writer.Bytes(), (std::vector<std::uint8_t>{6, 2, 0, 0, 0}));
    BinaryReader reader(writer.Bytes());
    AccountData::UnlockedUpgradeSlot copy;
    copy.Read(reader);
    EXPECT_EQ(copy.targetType, TargetType::Mate3);
    EXPECT_EQ(copy.slotIndex, 2);
}

}  // namespace
}  // namespace BrasskeepServer
