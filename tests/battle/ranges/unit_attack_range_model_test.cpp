/*
 * Tests which cells a unit can target with a card and how much cover scales the damage there.
 * Levels are drawn as text, with the bottom line as j = 0, and units and cards are set up to
 * isolate one rule at a time: range, line of fire, cover or missing input. CalculateForCell
 * replaces the model's stored set of cells and modifiers, which IsValidTarget, GetDamageModifier
 * and GetValidCells then read until the next calculation or Reset.
 */
#include "battle/ranges/unit_attack_range_model.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/serializer/serializer.h"
#include "rules/level/level_data.h"
#include "tests/battle/support/battle_fixtures.h"

namespace BrasskeepClient {
namespace {

using BrasskeepServer::CellData;
using BrasskeepServer::CoverType;
using BrasskeepServer::LevelData;
using BrasskeepServer::ServerUnit;
using BrasskeepServer::GameData::CardData;
using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeLevel;
using BrasskeepTest::PlaceUnit;
using Targets = std::vector<std::pair<std::string, float>>;

// Open ground without any cover. A unit at (5, 5) has neighbours on every side, so the edge of the
// level cannot hide a range mistake.
constexpr const char* TEN_BY_TEN =
    "..........\n"
    "..........\n"
    "..........\n"
    "..........\n"
    "..........\n"
    "..........\n"
    "..........\n"
    "..........\n"
    "..........\n"
    "..........";

// Adds the cover damage records to the shared rules tables. Just None and High get one, as the
// modifiers checked here come from those two.
class UnitAttackRangeModelTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        // The override replaces the base setup, so it has to be called explicitly, and before the
        // records are added on top of its tables.
        RulesTables::SetUp();
        for (const auto& [cover, percent] :
             {std::pair{CoverType::None, 100}, std::pair{CoverType::High, 50}}) {
            BrasskeepServer::GameData::CoverData record;
            record.id = static_cast<int>(cover);
            // A percentage of the full damage: 50 for high cover turns into a modifier of 0.5, and
            // 100 for no cover into 1.
            record.damagePercent = percent;
            BrasskeepServer::GameData::CoversDB::Instance().AddItem(
                BrasskeepServer::Serializer::GetData(record));
        }
    }

    // Aimed at any cell that is free and shootable or holds someone.
    static CardData CellCard(int range) {
        CardData card = MakeCard(1, range);
        card.selectionType = CardData::SelectionType::Cell;
        card.targetType = CardData::TargetType::Everyone;
        return card;
    }
    // Aimed at units of the other side: empty cells, allies and the shooter's own cell are no
    // targets for it.
    static CardData EnemyCard(int range) {
        CardData card = MakeCard(2, range);
        card.selectionType = CardData::SelectionType::Unit;
        card.targetType = CardData::TargetType::Enemy;
        return card;
    }
    // Keeps the order in which the model lists its cells, so comparing with a literal list also
    // fixes that order: by i first, then by j.
    static Targets Listed(const UnitAttackRangeModel::ValidCells& cells) {
        Targets targets;
        for (const auto& [cell, modifier] : cells) {
            targets.emplace_back(cell->ToString(), modifier);
        }
        return targets;
    }
};

TEST_F(UnitAttackRangeModelTest, RangeFifteenFromFiveFiveReachesTheNineNearestCells) {
    const auto level = MakeLevel(TEN_BY_TEN);
    const ServerUnit* unit = PlaceUnit(*level, 5, 5);
    const CardData card = CellCard(15);
    UnitAttackRangeModel model;

    // Range 15 takes in the diagonal neighbours and ends before the cells two steps away, which
    // leaves a block of 3 by 3. The shooter's own cell belongs to it because this card may target
    // anyone.
    const auto& cells = model.CalculateForCell(level.get(), unit, unit->GetCell(), &card);

    // The result is a reference to the model's own set, not a copy, so the next calculation
    // changes what the caller holds.
    EXPECT_EQ(&cells, &model.GetValidCells());
    EXPECT_EQ(Listed(cells), (Targets{{"(4 , 4)", 1.0f},
                                      {"(4 , 5)", 1.0f},
                                      {"(4 , 6)", 1.0f},
                                      {"(5 , 4)", 1.0f},
                                      {"(5 , 5)", 1.0f},
                                      {"(5 , 6)", 1.0f},
                                      {"(6 , 4)", 1.0f},
                                      {"(6 , 5)", 1.0f},
                                      {"(6 , 6)", 1.0f}}));
}

TEST_F(UnitAttackRangeModelTest, SomethingMissingIsLoggedAndLeavesNoTargets) {
    const auto level = MakeLevel(TEN_BY_TEN);
    const ServerUnit* unit = PlaceUnit(*level, 5, 5);
    const CardData card = CellCard(15);
    // A level that was not built counts as a missing map: its pointer is valid, yet the message
    // says the map is null.
    const LevelData unbuilt(false);
    struct Case {
        const LevelData* level;
        const ServerUnit* unit;
        const CardData* card;
        std::string message;
    };
    const Case cases[] = {
        {level.get(), unit, nullptr,
         "UnitAttackRangeModel: map is null: False, unit is null: False, card is null: True"},
        {level.get(), nullptr, &card,
         "UnitAttackRangeModel: map is null: False, unit is null: True, card is null: False"},
        {nullptr, unit, &card,
         "UnitAttackRangeModel: map is null: True, unit is null: False, card is null: False"},
        {&unbuilt, nullptr, nullptr,
         "UnitAttackRangeModel: map is null: True, unit is null: True, card is null: True"},
    };
    UnitAttackRangeModel model;
    for (const Case& c : cases) {
        // A good calculation comes first, so an empty result afterwards proves that the failed
        // call cleared the old targets.
        model.CalculateForCell(level.get(), unit, unit->GetCell(), &card);
        ASSERT_FALSE(model.GetValidCells().empty());
        // Made anew for each case and after the good call, so it holds the one message expected
        // from the failing call.
        BrasskeepTest::CaptureLog log;

        // The cell comes from the placed unit, because the case's own unit may be null.
        EXPECT_TRUE(model.CalculateForCell(c.level, c.unit, unit->GetCell(), c.card).empty()) << c.message;

        EXPECT_EQ(log.Errors(), std::vector<std::string>{c.message});
    }
    // A unit off the grid has no targets either; nothing to report.
    BrasskeepTest::CaptureLog log;
    // A null cell differs from a null unit: it is an ordinary state, so the targets are cleared
    // without a log line.
    EXPECT_TRUE(model.CalculateForCell(level.get(), unit, nullptr, &card).empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(UnitAttackRangeModelTest, FullCoverOnTheLineOfFireStopsTheShot) {
    struct Case {
        const char* what;
        const char* drawing;
        int shooterJ;  // the shooter stands at i = 0
        int targetI;
        int targetJ;
        bool valid;
    };
    // In the first case the wall at (1, 1) lies on the row from (0, 1) to (3, 1) and stops the
    // shot. In the second, the diagonal from (0, 0) to (2, 2) passes between the walls at (1, 2)
    // and (2, 1), touching just their corners, and gets through.
    const Case cases[] = {
        {"straight behind a wall", "....\n.#..\n....", 1, 3, 1, false},
        {"between two walls' corners", ".#.\n..#\n...", 0, 2, 2, true},
        {"in the open", "....\n....\n....", 1, 3, 1, true},
    };
    const CardData card = EnemyCard(50);
    for (const Case& c : cases) {
        const auto level = MakeLevel(c.drawing);
        const ServerUnit* shooter = PlaceUnit(*level, 0, c.shooterJ);
        // The last argument puts the target on the other side; without it the enemy card would not
        // accept the unit.
        PlaceUnit(*level, c.targetI, c.targetJ, 1);
        UnitAttackRangeModel model;

        model.CalculateForCell(level.get(), shooter, shooter->GetCell(), &card);

        EXPECT_EQ(model.IsValidTarget(level->GetCell(c.targetI, c.targetJ)), c.valid) << c.what;
        // The count also shows that no other cell, such as the shooter's own, slipped into the
        // set.
        EXPECT_EQ(model.GetValidCells().size(), c.valid ? 1u : 0u) << c.what;
    }
}

TEST_F(UnitAttackRangeModelTest, CoverInFrontOfTheTargetScalesItsDamage) {
    // (3, 0) stands behind the high cover at (2, 0). (2, 2) is shot at exactly diagonally, where
    // cover counts for nothing, though the line passes the high cover at (1, 1). The ally at
    // (0, 1) is no target.
    const auto level = MakeLevel(
        "....\n"
        ".H..\n"
        "..H.");
    const ServerUnit* shooter = PlaceUnit(*level, 0, 0);
    PlaceUnit(*level, 3, 0, 1);
    PlaceUnit(*level, 2, 2, 1);
    PlaceUnit(*level, 0, 1, 0);
    const CardData card = EnemyCard(40);
    UnitAttackRangeModel model;

    model.CalculateForCell(level.get(), shooter, shooter->GetCell(), &card);

    // Both targets are in range and neither is blocked: high cover lowers damage but does not stop
    // the shot as full cover does.
    EXPECT_EQ(Listed(model.GetValidCells()), (Targets{{"(2 , 2)", 1.0f}, {"(3 , 0)", 0.5f}}));
    EXPECT_FLOAT_EQ(model.GetDamageModifier(level->GetCell(3, 0)), 0.5f);
}

TEST_F(UnitAttackRangeModelTest, QueriesOfCellsThatAreNoTarget) {
    const auto level = MakeLevel(TEN_BY_TEN);
    const ServerUnit* shooter = PlaceUnit(*level, 5, 5);
    // One enemy next to the shooter gives the model a real target, so the refusals below do not
    // come from an empty set.
    PlaceUnit(*level, 6, 5, 1);
    const CardData card = EnemyCard(15);
    UnitAttackRangeModel model;
    model.CalculateForCell(level.get(), shooter, shooter->GetCell(), &card);
    ASSERT_TRUE(model.IsValidTarget(level->GetCell(6, 5)));

    EXPECT_FALSE(model.IsValidTarget(nullptr));
    EXPECT_FALSE(model.IsValidTarget(level->GetCell(5, 5)));
    // A cell that is no target, or a null one, gets the neutral modifier 1, which leaves damage
    // unchanged. A modifier of 1 therefore does not say that a cell can be hit; IsValidTarget
    // does.
    EXPECT_FLOAT_EQ(model.GetDamageModifier(nullptr), 1.0f);
    EXPECT_FLOAT_EQ(model.GetDamageModifier(level->GetCell(4, 5)), 1.0f);

    model.Reset();
    EXPECT_TRUE(model.GetValidCells().empty());
    // The same cell was valid before Reset, so the query reads the stored set and does not
    // calculate again.
    EXPECT_FALSE(model.IsValidTarget(level->GetCell(6, 5)));
}

}  // namespace
}  // namespace BrasskeepClient
