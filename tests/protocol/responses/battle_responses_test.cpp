/*
 * Pins down the snapshot a sync response holds for each unit. One test builds a UnitInfo from a
 * live unit on a small level and compares its printed text, so a changed field or format shows at
 * once. Another starts from filled fixtures, changes one field at a time and fixes which
 * differences count for Equals. The last one fixes what a response and a UnitInfo hold before
 * anything is filled in.
 */
#include "protocol/responses/battle_responses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "tests/protocol/protocol_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"

namespace BrasskeepServer {
namespace {

using UnitInfo = SyncGameResponse::UnitInfo;
using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeLevel;
using BrasskeepTest::MakeUnitData;

class UnitInfoTest : public BrasskeepTest::RulesTables {};

TEST_F(UnitInfoTest, TakesTheUnitsStateAndTheCardsOfItsFirstTwoSlots) {
    const auto level = MakeLevel("....\n....");
    ServerUnit* unit =
        level->CreateUnit(0, MakeUnitData(7, UnitType::Turret), 1, 1, ServerUnit::PLAYER_DECK_ID);
    unit->SetCell(level->GetCell(2, 1));
    unit->SetDirection(UnitDirection::Left);
    unit->defencePoints = 2;
    GameData::CardData weapon = MakeCard(5620);
    // Equipping fills the slot's ammo from this capacity, which is why the snapshot prints
    // slot2Ammo:4.
    weapon.ammoCapacity = 4;
    unit->EquipNormal(std::make_shared<const GameData::CardData>(weapon), 1);
    // EquipNormal counts slots from 0. Index 0 stays empty and prints as card 0, index 1 becomes
    // slot2, and this third slot has no place in the text.
    unit->EquipNormal(std::make_shared<const GameData::CardData>(MakeCard(5630)), 2);

    const UnitInfo info(*unit);
    EXPECT_EQ(info.ToString(),
              "UnitInfo{id:1; type:Turret; team:1; health:10; defence:2; rage:0; cell(2,1); direction:Left; "
              "slot1Card:0; slot1Ammo:0; slot2Card:5620; slot2Ammo:4;hand:(); }");

    // A unit that stands on no cell still gives a snapshot, with -1 as its column.
    unit->SetCell(nullptr);
    EXPECT_EQ(UnitInfo(*unit).cellI, -1);
}

TEST(UnitInfo, EqualityIgnoresTheTeamAndTinyRageDifferences) {
    struct Case {
        const char* name;
        void (*change)(UnitInfo&);
        bool equal;
    };
    const Case cases[] = {
        {"unchanged", [](UnitInfo&) {}, true},
        {"another team", [](UnitInfo& u) { u.team = 0; }, true},
        {"rage off by 0.000005", [](UnitInfo& u) { u.rage += 0.000005f; }, true},
        {"rage off by 0.00002", [](UnitInfo& u) { u.rage += 0.00002f; }, false},
        {"hand in another order",
         [](UnitInfo& u) {
             u.hand = std::vector<std::int32_t>{5610, 5600};
         },
         false},
        {"a card less", [](UnitInfo& u) { u.hand = std::vector<std::int32_t>{5600}; }, false},
        {"health", [](UnitInfo& u) { u.health = 13; }, false},
        {"cell", [](UnitInfo& u) { u.cellJ = 7; }, false},
        {"facing", [](UnitInfo& u) { u.direction = UnitDirection::Up; }, false},
        {"second slot ammo", [](UnitInfo& u) { u.slot2Ammo = 0; }, false},
    };
    // The filled info has health 14, cell (5,6) and slot2Ammo 1, so the 13, 7 and 0 of the table
    // are real changes.
    const UnitInfo base = BrasskeepTest::FilledUnitInfo(4);
    for (const Case& c : cases) {
        UnitInfo other = BrasskeepTest::FilledUnitInfo(4);
        c.change(other);
        EXPECT_EQ(base.Equals(&other), c.equal) << c.name;
        // Compared the other way round as well, since Equals must not depend on which side it is
        // called on.
        EXPECT_EQ(other.Equals(&base), c.equal) << c.name;
    }
    EXPECT_FALSE(base.Equals(nullptr));

    // An absent hand and an empty one are equal, although ToString tells them apart as (null) and
    // ().
    UnitInfo missing = BrasskeepTest::FilledUnitInfo(4);
    missing.hand.reset();
    UnitInfo empty = BrasskeepTest::FilledUnitInfo(4);
    empty.hand = std::vector<std::int32_t>{};
    EXPECT_TRUE(missing.Equals(&empty));
    EXPECT_EQ(
        missing.ToString(),
        "UnitInfo{id:4; type:Turret; team:1; health:14; defence:2; rage:0.25; cell(5,6); direction:Left; "
        "slot1Card:5620; slot1Ammo:3; slot2Card:5630; slot2Ammo:1;hand:(null); }");
}

TEST(SyncGameResponse, StartsWithoutUnitsAndWithAnEmptyError) {
    const SyncGameResponse response;
    EXPECT_EQ(response.code, OperationCodes::SyncGame);
    EXPECT_TRUE(response.units.empty());
    EXPECT_EQ(response.error, "");
    // The hand is optional: the next line may look into it only once it is known to be there.
    ASSERT_TRUE(UnitInfo().hand);
    EXPECT_TRUE(UnitInfo().hand->empty());
}

}  // namespace
}  // namespace BrasskeepServer
