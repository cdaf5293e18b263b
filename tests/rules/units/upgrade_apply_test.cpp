/*
 * Checks which upgrades ApplyUpgrades gives to a hero, a mate and a unit of no player type, and in
 * what order. The fixture fills the tables with five upgrades, and the tests pass their ids in
 * mixed order together with an armour type. Scripted random numbers fix where inserted cards land,
 * so the outcome can be read exactly from the unit's deck and from the lines its listener records.
 */
#include "rules/units/upgrade_apply.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/upgrade_slots_db.h"
#include "foundation/gamedata/campaign/upgrades_db.h"
#include "rules/level/level_data.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeLevel;
using BrasskeepTest::MakeUnitData;
using GameData::UpgradeData;
using Lines = std::vector<std::string>;
using Target = UpgradeData::TargetType;
using Bonus = UpgradeData::BonusTypes;

class UpgradeApplyTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        level = MakeLevel("..");
        GameData::CardsDB::SetItems({MakeCard(1), MakeCard(2), MakeCard(3), MakeCard(4)});
        // Each deck holds one card of its own, so a card id in the result names the upgrade that
        // brought it: 1 comes from upgrade 10, 2 from 11 and 4 from 14. Card 3 comes from upgrade
        // 12.
        std::vector<GameData::DeckData> decks;
        decks.emplace_back(50, std::vector<int>{1});
        decks.emplace_back(51, std::vector<int>{2});
        decks.emplace_back(52, std::vector<int>{4});
        GameData::DecksDB::SetItems(std::move(decks));
        GameData::UpgradeSlotData slot;
        slot.id = 1;
        slot.index = 0;
        slot.type = UpgradeData::SlotType::Mates;
        slot.level = 1;
        BrasskeepTest::AddRecord<GameData::UpgradeSlotsDB>(slot);
        // 10: PowerArmor deck 50; 11: genetic deck 51; 12: Mate1 cards 3 x2 with accessory 4;
        // 13: a PowerArmor buff meant for mates, accessory 4; 14: Juggernaut deck 52.
        Add(10, Target::HeroPowerArmor, Bonus::DeckInsert, 50, 0, -1);
        Add(11, Target::HeroGenetic, Bonus::DeckInsert, 51, 0, -1);
        Add(12, Target::Mate1, Bonus::AddCards, 3, 2, 4, UpgradeData::SlotType::Mates);
        Add(13, Target::HeroPowerArmor, Bonus::AddHeroBuffOnMates, 0, 0, 4);
        Add(14, Target::HeroJuggernaut, Bonus::DeckInsert, 52, 0, -1);
    }

    // The bonus decides how value is read: a deck id for DeckInsert, a card id for AddCards, where
    // value2 is the number of copies. A visual of -1 adds no accessory.
    static void Add(int id, Target target, Bonus bonus, int value, int value2, int visual,
                    UpgradeData::SlotType slotType = UpgradeData::SlotType::Armor) {
        UpgradeData upgrade;
        upgrade.id = id;
        upgrade.targetType = target;
        upgrade.slotType = slotType;
        upgrade.bonusType = bonus;
        upgrade.value = value;
        upgrade.value2 = value2;
        upgrade.visualBonus = visual;
        BrasskeepTest::AddRecord<GameData::UpgradesDB>(upgrade);
    }

    // The player type is set on a copy of the data before creation, as the unit is built from it.
    // Subscribing comes afterwards, so the recorded lines start with what ApplyUpgrades causes.
    ServerUnit* Unit(AccountTypes::PlayerUnits type) {
        GameData::UnitData data = MakeUnitData(7);
        data.playerUnitType = type;
        ServerUnit* unit = level->CreateUnit(0, data, 0, 1, ServerUnit::PLAYER_DECK_ID);
        unit->Subscribe(&listener);
        return unit;
    }

    static std::vector<int> Deck(const ServerUnit& unit) {
        std::vector<int> ids;
        for (const auto& card : unit.GetDeck()) {
            ids.push_back(card->id);
        }
        return ids;
    }

    // Constructed with the fixture and therefore in place before SetUp adds records to these two
    // tables.
    BrasskeepTest::ScopedTables<GameData::UpgradesDB, GameData::UpgradeSlotsDB> tables;
    std::unique_ptr<LevelData> level;
    BrasskeepTest::RecordingUnitListener listener;
};

TEST_F(UpgradeApplyTest, HeroGetsArmourThenGeneticUpgrades) {
    ServerUnit* hero = Unit(AccountTypes::PlayerUnits::Hero);
    BrasskeepTest::ScopedRandom random{0, 1};  // deck 50 into the empty deck, then deck 51 after it
    // Upgrade 11 is listed before 10, yet card 1 must come out ahead of card 2, so the order comes
    // from the rules and not from the list. Upgrade 14 is for another armour and 12 is for a mate,
    // so neither card 4 nor card 3 appears.
    const std::vector<std::int32_t> upgrades = {11, 14, 10, 12, 13};
    UpgradeApply::ApplyUpgrades(AccountTypes::ArmorType::PowerArmor, upgrades, *hero);
    EXPECT_EQ(Deck(*hero), (std::vector<int>{1, 2}));
    EXPECT_EQ(listener.lines, (Lines{"AccessoryAdded 4"}));  // 13 reaches the hero too
    // The listener is declared after the level and so is destroyed before it. Unsubscribing here
    // keeps the unit from holding a pointer to a listener that is gone.
    hero->Unsubscribe(&listener);
}

TEST_F(UpgradeApplyTest, MateGetsItsOwnThenTheHeroBuffsMeantForMates) {
    ServerUnit* mate = Unit(AccountTypes::PlayerUnits::Mate1);
    BrasskeepTest::ScopedRandom random{0};  // the first copy meets an empty deck: no draw
    const std::vector<std::int32_t> upgrades = {13, 11, 12, 10};
    UpgradeApply::ApplyUpgrades(AccountTypes::ArmorType::PowerArmor, upgrades, *mate);
    // Both cards come from upgrade 12, with card id 3 and two copies. The hero upgrades 10 and 11
    // are in the list as well but leave no card on the mate.
    EXPECT_EQ(Deck(*mate), (std::vector<int>{3, 3}));
    // Its own accessory; the hero buff adds none to a mate.
    EXPECT_EQ(listener.lines, (Lines{"AccessoryAdded 4"}));
    mate->Unsubscribe(&listener);
}

TEST_F(UpgradeApplyTest, ComputerUnitsGetOnlyBuffsMeantForMates) {
    ServerUnit* enemy = Unit(AccountTypes::PlayerUnits::None);
    BrasskeepTest::ScopedRandom none;
    const std::vector<std::int32_t> upgrades = {10, 11, 12, 13, 14};
    // Juggernaut is passed so that upgrade 14 matches the armour; its card 4 still stays out,
    // which shows that the unit's type None is enough to exclude it.
    UpgradeApply::ApplyUpgrades(AccountTypes::ArmorType::Juggernaut, upgrades, *enemy);
    EXPECT_TRUE(Deck(*enemy).empty());
    EXPECT_TRUE(listener.lines.empty());
    enemy->Unsubscribe(&listener);
}

}  // namespace
}  // namespace BrasskeepServer
