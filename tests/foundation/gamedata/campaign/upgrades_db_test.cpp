/*
 * Covers hero and mate upgrades together with the slots they sit in. Helpers fill the two tables
 * record by record, and the tests then ask which upgrades share a slot, which upgrade a target has
 * at a slot level, and which units an upgrade applies to. An upgrade refers to its slot by slot
 * type and index, and the slot supplies the required level, so lookups by level need both tables.
 * Pairs and lookups by level are remembered between calls, which makes the order of adding, asking
 * and clearing part of what is tested.
 */
#include "foundation/gamedata/campaign/upgrades_db.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/gamedata/campaign/upgrade_slots_db.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer::GameData {
namespace {

using Target = UpgradeData::TargetType;
using Slot = UpgradeData::SlotType;
using Bonus = UpgradeData::BonusTypes;

// The slot type is derived from the target rather than passed in, so the record always agrees with
// the mapping that UpgradeSlotsDB uses for its own lookups.
void AddUpgrade(std::int32_t id, Target target, std::int32_t slotIndex, Bonus bonus = Bonus::DeckInsert) {
    UpgradeData u;
    u.id = id;
    u.targetType = target;
    u.slotType = UpgradeSlotsDB::GetSlotType(target);
    u.slotIndex = slotIndex;
    u.bonusType = bonus;
    BrasskeepTest::AddRecord<UpgradesDB>(u);
}

void AddSlot(std::int32_t id, Slot type, std::int32_t index, std::int32_t level) {
    UpgradeSlotData s;
    s.id = id;
    s.type = type;
    s.index = index;
    s.level = level;
    // The price follows from the level, so a slot of level 3 costs 300.
    s.price = 100 * level;
    BrasskeepTest::AddRecord<UpgradeSlotsDB>(s);
}

class UpgradesDBTest : public ::testing::Test {
  protected:
    BrasskeepTest::ScopedTables<UpgradesDB, UpgradeSlotsDB> tables;
};

// The order of the four queries matters, because asking for a pair records it. Upgrade 1 first
// gets 2. Asking for 3 finds 1 as its partner and records that in both directions, so asking for 1
// again now gives 3. Upgrade 5 has the same slot index but another target and must not be chosen.
TEST_F(UpgradesDBTest, ThreeUpgradesInOneSlotPairTheFirstTwoAndTheThirdWithTheFirst) {
    AddUpgrade(1, Target::Mate2, 1);
    AddUpgrade(5, Target::Mate1, 1);  // another target, same slot index
    AddUpgrade(2, Target::Mate2, 1);
    AddUpgrade(3, Target::Mate2, 1);
    EXPECT_EQ(UpgradesDB::GetPairedUpgrade(1), 2);
    EXPECT_EQ(UpgradesDB::GetPairedUpgrade(2), 1);
    EXPECT_EQ(UpgradesDB::GetPairedUpgrade(3), 1);
    EXPECT_EQ(UpgradesDB::GetPairedUpgrade(1), 3) << "the third's pair is recorded both ways";
}

TEST_F(UpgradesDBTest, ALoneOrUnknownUpgradeFailsAndAReloadPairsAnew) {
    // Both upgrades belong to HeroScout but sit in slots 2 and 3, so neither has a partner yet.
    AddUpgrade(9, Target::HeroScout, 2);
    AddUpgrade(4, Target::HeroScout, 3);
    try {
        UpgradesDB::GetPairedUpgrade(9);
        FAIL() << "paired a lone upgrade";
    } catch (const PairedUpgradeNotFoundException& e) {
        EXPECT_STREQ(e.what(), "No paired upgrade found for id=9");
    }
    // An id that is not in the table is reported as a missing record, a different exception from
    // that of an existing upgrade without a partner.
    EXPECT_THROW(UpgradesDB::GetPairedUpgrade(77), RecordNotFoundException);

    AddUpgrade(6, Target::HeroScout, 3);
    EXPECT_EQ(UpgradesDB::GetPairedUpgrade(4), 6);
    // Clearing must drop the recorded pairs together with the records; otherwise upgrade 4 would
    // still answer 6, which is no longer in the table, instead of 8.
    UpgradesDB::Instance().Clear();
    AddUpgrade(4, Target::HeroScout, 3);
    AddUpgrade(8, Target::HeroScout, 3);
    EXPECT_EQ(UpgradesDB::GetPairedUpgrade(4), 8);
}

// The level is first turned into a slot: level 3 belongs to slot index 1 and level 6 to index 2.
// Upgrades 11 and 12 both sit in slot 1, and the earlier one in the table is the answer. Level 9
// has no slot yet, and that null answer is remembered too.
TEST_F(UpgradesDBTest, TheUpgradeOfATargetBySlotLevelIsCachedNoneIncluded) {
    AddSlot(1, Slot::Mates, 1, 3);
    AddSlot(2, Slot::Mates, 2, 6);
    AddUpgrade(10, Target::Mate1, 2);
    AddUpgrade(11, Target::Mate1, 1);
    AddUpgrade(12, Target::Mate1, 1);
    ASSERT_NE(UpgradesDB::Get(Target::Mate1, 3), nullptr);
    EXPECT_EQ(UpgradesDB::Get(Target::Mate1, 3)->id, 11);
    EXPECT_EQ(UpgradesDB::Get(Target::Mate1, 6)->id, 10);
    EXPECT_EQ(UpgradesDB::Get(Target::Mate1, 9), nullptr);
    // A slot added later does not show while the cached answers stand; a clear drops them.
    AddSlot(3, Slot::Mates, 3, 9);
    AddUpgrade(13, Target::Mate1, 3);
    EXPECT_EQ(UpgradesDB::Get(Target::Mate1, 9), nullptr);
    // The required level is read through the upgrade's slot and not through the remembered
    // answers, so it sees the new slot at once.
    EXPECT_EQ(UpgradesDB::Get(13).GetSlotRequiredLevel(), 9);
}

TEST_F(UpgradesDBTest, AnUpgradeWhoseSlotIsMissingFailsClearly) {
    AddUpgrade(10, Target::Mate3, 4);
    EXPECT_THROW(UpgradesDB::Get(10).GetSlotRequiredLevel(), UpgradeSlotNotFoundException);
    // Here the target has an upgrade whose slot does not exist, so a lookup by level throws. Null
    // is kept for the case where the slots are there but none has that level.
    EXPECT_THROW(UpgradesDB::Get(Target::Mate3, 1), UpgradeSlotNotFoundException);
}

TEST_F(UpgradesDBTest, SlotsAreFoundByTheKindOfTheirTarget) {
    AddSlot(1, Slot::Armor, 2, 4);
    AddSlot(2, Slot::Genes, 2, 8);
    AddSlot(3, Slot::Mates, 2, 12);
    // All three slots share index 2, so only the kind can tell them apart: HeroPowerArmor and
    // HeroScout lead to armour, HeroGenetic to genes, and the mates to one common slot.
    const std::pair<Target, std::int32_t> cases[] = {
        {Target::HeroPowerArmor, 1}, {Target::HeroScout, 1}, {Target::HeroGenetic, 2},
        {Target::Mate1, 3},          {Target::Mate6, 3},
    };
    for (const auto& [target, slotId] : cases) {
        const UpgradeSlotData* slot = UpgradeSlotsDB::Get(target, 2);
        ASSERT_NE(slot, nullptr) << EnumName(target);
        EXPECT_EQ(slot->id, slotId) << EnumName(target);
    }
    EXPECT_EQ(UpgradeSlotsDB::Get(Target::Mate1, 1), nullptr);
    UpgradeData upgrade;
    upgrade.slotType = Slot::Genes;
    upgrade.slotIndex = 2;
    // With an upgrade as the argument, its stored slotType is what counts; its target was never
    // set here.
    EXPECT_EQ(UpgradeSlotsDB::Get(upgrade)->id, 2);
}

TEST_F(UpgradesDBTest, FindAllUpgradesGroupsATargetsUpgradesBySlotInTableOrder) {
    AddUpgrade(1, Target::Mate4, 3);
    AddUpgrade(2, Target::Mate4, 1);
    AddUpgrade(3, Target::Mate5, 1);
    AddUpgrade(4, Target::Mate4, 3);
    std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> slots;
    for (const auto& [slot, ids] : Utils::FindAllUpgrades(Target::Mate4)) {
        slots.emplace_back(slot, ids);
    }
    // Slots come in the order in which the table first mentions them, so 3 stands before 1, and
    // ids keep table order within a slot. Upgrade 3 belongs to Mate5 and is left out.
    EXPECT_EQ(slots, (decltype(slots){{3, {1, 4}}, {1, {2}}}));
}

TEST(UpgradeDataTest, AHeroUpgradeReachesTheHeroAndOtherUnitsOnlyAsAHeroBuffOnMates) {
    struct Case {
        Target target;
        Bonus bonus;
        bool mainHero;
        Target pass;
        bool valid;
    };
    // The target has to match in every valid row. A hero target also needs the main hero, unless
    // the bonus is AddHeroBuffOnMates, which lets another unit through. For a mate target the hero
    // flag makes no difference.
    const Case cases[] = {
        {Target::HeroJuggernaut, Bonus::DeckInsert, false, Target::HeroJuggernaut, false},
        {Target::HeroJuggernaut, Bonus::DeckInsert, true, Target::HeroJuggernaut, true},
        {Target::HeroJuggernaut, Bonus::AddHeroBuffOnMates, false, Target::HeroJuggernaut, true},
        {Target::HeroJuggernaut, Bonus::DeckInsert, true, Target::HeroScout, false},
        {Target::HeroGenetic, Bonus::AddCards, true, Target::HeroGenetic, true},
        {Target::Mate2, Bonus::AddCards, false, Target::Mate2, true},
        {Target::Mate2, Bonus::AddCards, true, Target::Mate2, true},
        {Target::Mate2, Bonus::AddCards, false, Target::Mate3, false},
    };
    // What the upgrade reads of a battle unit.
    struct Unit {
        bool mainHero;
        bool IsMainHero() const { return mainHero; }
    };
    for (const Case& c : cases) {
        UpgradeData u;
        u.targetType = c.target;
        u.bonusType = c.bonus;
        EXPECT_EQ(u.IsValidFor(Unit{c.mainHero}, c.pass), c.valid)
            << EnumName(c.target) << " " << EnumName(c.bonus) << " hero=" << c.mainHero << " pass "
            << EnumName(c.pass);
    }
    UpgradeData genes;
    genes.targetType = Target::HeroGenetic;
    EXPECT_TRUE(genes.IsHeroTargetType());
    genes.targetType = Target::Mate1;
    EXPECT_FALSE(genes.IsHeroTargetType());
}

}  // namespace
}  // namespace BrasskeepServer::GameData
