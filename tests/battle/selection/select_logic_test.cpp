/*
 * Checks the choice of selection logic for a card's selection type and the radius a card is shown
 * to affect. The radius can come from another card: a spawning card leads through UnitsDB to the
 * unit's death card in CardsDB, so both tables must be filled before the query.
 */
#include "battle/selection/select_logic.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/selection/cell_select_logic.h"
#include "battle/selection/unit_select_logic.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "tests/rules/support/rules_fixtures.h"

namespace BrasskeepClient {
namespace {

using BrasskeepServer::GameData::CardData;
using BrasskeepServer::GameData::CardsDB;
using BrasskeepServer::GameData::UnitsDB;
using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeUnitData;

using SelectionTables = BrasskeepTest::RulesTables;

TEST(SelectLogicFactory, UnitAndSelfCardsSelectUnitsCellCardsCellsAndOtherTypesNothing) {
    // A null result would also fail the cast, so one check covers both existence and type. The
    // temporary owner lives until the comparison is done.
    EXPECT_NE(dynamic_cast<UnitSelectLogic*>(SelectLogicFactory::Create(CardData::SelectionType::Self).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<UnitSelectLogic*>(SelectLogicFactory::Create(CardData::SelectionType::Unit).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CellSelectLogic*>(SelectLogicFactory::Create(CardData::SelectionType::Cell).get()),
              nullptr);
    // A value without a logic gives null, which callers must be ready for.
    EXPECT_EQ(SelectLogicFactory::Create(static_cast<CardData::SelectionType>(3)), nullptr);
}

TEST_F(SelectionTables, AThrownGrenadeShowsTheBlastOfTheCardItExplodesWith) {
    CardData blast = MakeCard(20);
    blast.radius = 2;
    CardsDB::SetItems({blast});
    auto grenadeUnit = MakeUnitData(30, BrasskeepServer::UnitType::Mine);
    grenadeUnit.deathCard = 20;
    auto dud = MakeUnitData(31, BrasskeepServer::UnitType::Mine);
    UnitsDB::SetItems({grenadeUnit, dud});

    CardData grenade = MakeCard(21);
    // The grenade's own radius is 0, so the 2 can come only from the chain card 21, unit 30, death
    // card 20.
    grenade.radius = 0;
    grenade.actionType = CardData::ActionType::SpawnUnit;
    grenade.actionParameters[0] = 30;
    EXPECT_EQ(SelectLogic::GetCardAffectRadius(&grenade), 2);
    grenade.actionParameters[0] = 31;  // a unit without a death card: the card's own radius
    EXPECT_EQ(SelectLogic::GetCardAffectRadius(&grenade), 0);

    CardData plain = MakeCard(22);
    plain.radius = 1;
    EXPECT_EQ(SelectLogic::GetCardAffectRadius(&plain), 1);
    // A negative radius is raised to 0.
    plain.radius = -3;
    EXPECT_EQ(SelectLogic::GetCardAffectRadius(&plain), 0);
    EXPECT_EQ(SelectLogic::GetCardAffectRadius(nullptr), 0);
}

}  // namespace
}  // namespace BrasskeepClient
