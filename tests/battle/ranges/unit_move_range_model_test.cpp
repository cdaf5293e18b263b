/*
 * Checks the flood over cell links that finds where a unit can move and what each cell costs.
 * BuildRange takes the unit, a distance budget and the distance one action point buys. It fills a
 * list of cells to stop on, a list of their costs in the same order, and a wider list that also
 * holds cells occupied by units. The expected lists are in the order the flood reaches the cells,
 * so they depend on the order of each cell's links. In the drawings the last line is j = 0.
 */
#include "battle/ranges/unit_move_range_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "rules/level/level_data.h"
#include "tests/battle/support/battle_fixtures.h"

namespace BrasskeepClient {
namespace {

using BrasskeepServer::CellData;
using BrasskeepServer::LevelData;
using BrasskeepServer::ServerUnit;
using BrasskeepTest::MakeLevel;
using BrasskeepTest::PlaceUnit;
using BrasskeepTest::Positions;
using Lines = std::vector<std::string>;
using Costs = std::vector<std::int32_t>;

class UnitMoveRangeModelTest : public BrasskeepTest::RulesTables {
  protected:
    // A link the drawing does not make (diagonal or longer).
    static void Link(LevelData& level, int i1, int j1, int i2, int j2) {
        CellData* a = level.GetCell(i1, j1);
        CellData* b = level.GetCell(i2, j2);
        // The link goes both ways and is added behind the ones the cells already have, so the
        // flood meets it last when it expands either cell.
        a->neighbours.push_back(b);
        b->neighbours.push_back(a);
    }
};

TEST_F(UnitMoveRangeModelTest, NoBudgetGivesOnlyTheOwnCellAtCostZero) {
    const auto level = MakeLevel(
        "...\n"
        "...\n"
        "...");
    const ServerUnit* unit = PlaceUnit(*level, 1, 1);
    UnitMoveRangeModel model(*level);

    const std::vector<CellData*>* cells = model.BuildRange(unit, 0, 4);

    // The returned pointer is the model's own list, not a copy, so a later build changes what it
    // points to.
    ASSERT_EQ(cells, &model.GetValidCells());
    EXPECT_EQ(Positions(*cells), Lines{"(1 , 1)"});
    EXPECT_EQ(model.GetCellsCost(), Costs{0});
    EXPECT_EQ(Positions(model.GetAllCellsInRange()), Lines{"(1 , 1)"});
    EXPECT_EQ(model.GetCellCost(unit->GetCell()), 0);
    // A cell outside the range has no cost of its own and reads as 1, so a cost of 1 does not
    // prove that a cell can be reached.
    EXPECT_EQ(model.GetCellCost(level->GetCell(1, 2)), 1);
}

// The cost is the distance divided by the distance per point, rounded up. With 4 per point,
// distance 4 costs 1, while 4.414 and 5 cost 2. The flood gets to (4, 1) from (3, 0) before it
// expands (4, 0), so the diagonal length counts and not the 5 of the straight way.
TEST_F(UnitMoveRangeModelTest, ACellCostsTheActionPointsThatBuyItsDistance) {
    // (4, 1) is three straight links and one diagonal away: 4.414.
    const auto level = MakeLevel(
        "----.-----\n"
        "..........");
    Link(*level, 3, 0, 4, 1);
    const ServerUnit* unit = PlaceUnit(*level, 0, 0);
    UnitMoveRangeModel model(*level);

    ASSERT_NE(model.BuildRange(unit, 8, 4), nullptr);

    EXPECT_EQ(Positions(model.GetValidCells()),
              (Lines{"(0 , 0)", "(1 , 0)", "(2 , 0)", "(3 , 0)", "(4 , 0)", "(4 , 1)", "(5 , 0)", "(6 , 0)",
                     "(7 , 0)", "(8 , 0)"}));
    EXPECT_EQ(model.GetCellsCost(), (Costs{0, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
    EXPECT_EQ(model.GetCellCost(level->GetCell(4, 0)), 1);
    EXPECT_EQ(model.GetCellCost(level->GetCell(4, 1)), 2);
    // Exactly the budget is reached; one more is not.
    EXPECT_EQ(model.GetCellCost(level->GetCell(8, 0)), 2);
    // (9, 0) is at distance 9, over the budget of 8, so this is the fallback of 1 and not a
    // rounded cost, which would be 3.
    EXPECT_EQ(model.GetCellCost(level->GetCell(9, 0)), 1);
    EXPECT_EQ(model.GetValidCells(), model.GetAllCellsInRange());
}

TEST_F(UnitMoveRangeModelTest, TheFirstExpansionThatReachesACellFixesItsDistance) {
    // (1, 0) and (3, 0) are both at 1; (1, 0) was queued first, so its long link reaches (4, 0) at 4
    // before (3, 0) could offer 2.
    const auto level = MakeLevel(".....");
    Link(*level, 1, 0, 4, 0);
    const ServerUnit* unit = PlaceUnit(*level, 2, 0);
    UnitMoveRangeModel model(*level);

    // With 1 per action point the costs equal the distances. The long link measures 3, so (4, 0)
    // lies at 1 + 3 = 4, which just fits the budget.
    model.BuildRange(unit, 4, 1);

    EXPECT_EQ(Positions(model.GetValidCells()),
              (Lines{"(2 , 0)", "(1 , 0)", "(3 , 0)", "(0 , 0)", "(4 , 0)"}));
    EXPECT_EQ(model.GetCellsCost(), (Costs{0, 1, 1, 2, 4}));
}

// The flood goes on through a unit of the same team, so (2, 0) and (3, 0) keep their distances of
// 2 and 3. The mate's cell is left out of the valid cells and of the costs, which must stay the
// same length, and appears in the wider list alone.
TEST_F(UnitMoveRangeModelTest, AMatesCellIsCrossedButIsNoPlaceToStop) {
    const auto level = MakeLevel(".....");
    const ServerUnit* unit = PlaceUnit(*level, 0, 0);
    PlaceUnit(*level, 1, 0, unit->team);
    UnitMoveRangeModel model(*level);

    model.BuildRange(unit, 3, 1);

    EXPECT_EQ(Positions(model.GetValidCells()), (Lines{"(0 , 0)", "(2 , 0)", "(3 , 0)"}));
    EXPECT_EQ(model.GetCellsCost(), (Costs{0, 2, 3}));
    EXPECT_EQ(Positions(model.GetAllCellsInRange()), (Lines{"(0 , 0)", "(1 , 0)", "(2 , 0)", "(3 , 0)"}));
    EXPECT_EQ(model.GetCellCost(level->GetCell(1, 0)), 1);
}

TEST_F(UnitMoveRangeModelTest, AnEnemyInReachBoundsTheRangeOnceAndSceneryNever) {
    // The enemy at (1, 1) is reached from both (1, 0) and (0, 1); the one at (4, 1) is beyond the
    // budget; the blocked (2, 0) is within it.
    const auto level = MakeLevel(
        ".....\n"
        "..X..");
    const ServerUnit* unit = PlaceUnit(*level, 0, 0);
    PlaceUnit(*level, 1, 1, 1);
    PlaceUnit(*level, 4, 1, 1);
    UnitMoveRangeModel model(*level);

    model.BuildRange(unit, 2, 1);

    // (1, 1) is at distance 2 and within the budget, but an enemy's cell is no place to stop.
    EXPECT_EQ(Positions(model.GetValidCells()), (Lines{"(0 , 0)", "(1 , 0)", "(0 , 1)"}));
    EXPECT_EQ(model.GetCellsCost(), (Costs{0, 1, 1}));
    EXPECT_EQ(Positions(model.GetAllCellsInRange()), (Lines{"(0 , 0)", "(1 , 0)", "(0 , 1)", "(1 , 1)"}));
    // The enemy's cell gives the fallback of 1; its distance of 2 would have cost 2.
    EXPECT_EQ(model.GetCellCost(level->GetCell(1, 1)), 1);
}

TEST_F(UnitMoveRangeModelTest, AWideUnitNeedsTheWholeSquareOnTheCell) {
    // Anchored on (1, 0) the square would cover the blocked (2, 0); on (0, 1) it is free. Its own
    // cell (1, 0), held by itself, is listed as a unit's cell.
    const auto level = MakeLevel(
        "....\n"
        "....\n"
        "..X.");
    // Team 0, size 2: the unit covers (0, 0), (1, 0), (0, 1) and (1, 1), with its anchor at the
    // lowest i and j.
    const ServerUnit* unit = PlaceUnit(*level, 0, 0, 0, 2);
    UnitMoveRangeModel model(*level);

    model.BuildRange(unit, 1, 1);

    EXPECT_EQ(Positions(model.GetValidCells()), (Lines{"(0 , 0)", "(0 , 1)"}));
    EXPECT_EQ(Positions(model.GetAllCellsInRange()), (Lines{"(0 , 0)", "(1 , 0)", "(0 , 1)"}));
}

// A missing unit, a unit without a cell and a level without a grid each return null. The checks
// come before the lists are cleared, so a caller that gets null still finds the previous range in
// the model.
TEST_F(UnitMoveRangeModelTest, AFailedBuildLeavesTheLastResult) {
    const auto level = MakeLevel("...");
    ServerUnit* unit = PlaceUnit(*level, 0, 0);
    ServerUnit* offGrid = PlaceUnit(*level, 2, 0);
    offGrid->SetCell(nullptr);
    UnitMoveRangeModel model(*level);
    model.BuildRange(unit, 1, 1);
    // The wider list is handed out by mutable reference, so what callers append stays in the model
    // until the next successful build.
    model.GetAllCellsInRange().push_back(level->GetCell(2, 0));  // as the overlays add targets

    EXPECT_EQ(model.BuildRange(nullptr, 5, 1), nullptr);
    EXPECT_EQ(model.BuildRange(offGrid, 5, 1), nullptr);
    LevelData unbuilt(false);
    // This failure runs on a temporary model of its own; the two calls above are the ones that
    // test what is kept in the shared model.
    EXPECT_EQ(UnitMoveRangeModel(unbuilt).BuildRange(unit, 5, 1), nullptr);

    EXPECT_EQ(Positions(model.GetValidCells()), (Lines{"(0 , 0)", "(1 , 0)"}));
    EXPECT_EQ(model.GetCellsCost(), (Costs{0, 1}));
    EXPECT_EQ(Positions(model.GetAllCellsInRange()), (Lines{"(0 , 0)", "(1 , 0)", "(2 , 0)"}));
    // The next build starts the lists afresh.
    model.BuildRange(unit, 0, 1);
    EXPECT_EQ(Positions(model.GetAllCellsInRange()), Lines{"(0 , 0)"});
}

TEST_F(UnitMoveRangeModelTest, ALinkToAMissingCellIsPassedOver) {
    const auto level = MakeLevel("...");
    CellData* start = level->GetCell(0, 0);
    // The null goes in front of the real links, so a build that stopped at it would never get to
    // (1, 0).
    start->neighbours.insert(start->neighbours.begin(), nullptr);
    const ServerUnit* unit = PlaceUnit(*level, 0, 0);
    UnitMoveRangeModel model(*level);

    ASSERT_NE(model.BuildRange(unit, 2, 1), nullptr);

    EXPECT_EQ(Positions(model.GetValidCells()), (Lines{"(0 , 0)", "(1 , 0)", "(2 , 0)"}));
}

// The budget alone decides which cells are reached, so both neighbours stay in the list. Their
// price is the largest 32-bit value instead of a division by zero, and the own cell still costs 0.
// Code that adds to such a cost would overflow.
TEST_F(UnitMoveRangeModelTest, NoDistancePerActionPointMakesEveryStepUnaffordable) {
    const auto level = MakeLevel("...");
    const ServerUnit* unit = PlaceUnit(*level, 0, 0);
    UnitMoveRangeModel model(*level);

    model.BuildRange(unit, 2, 0);

    constexpr std::int32_t never = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(model.GetCellsCost(), (Costs{0, never, never}));
}

}  // namespace
}  // namespace BrasskeepClient
