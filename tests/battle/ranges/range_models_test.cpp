/*
 * Checks that the range models built from one level start without cells and that, for a unit
 * placed on that level, the move range and the move path both work with the level's own cells.
 */
#include "battle/ranges/range_models.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/battle/support/battle_fixtures.h"

namespace BrasskeepClient {
namespace {

using BrasskeepTest::Positions;
using Lines = std::vector<std::string>;

class RangeModelsTest : public BrasskeepTest::RulesTables {};

TEST_F(RangeModelsTest, BothMoveModelsWorkOnTheLevelTheSetBelongsTo) {
    const auto level = BrasskeepTest::MakeLevel("...");
    const BrasskeepServer::ServerUnit* unit = BrasskeepTest::PlaceUnit(*level, 0, 0);
    RangeModels models(*level);
    EXPECT_TRUE(models.moveRange.GetValidCells().empty());
    EXPECT_TRUE(models.attackRange.GetValidCells().empty());

    models.moveRange.BuildRange(unit, 2, 2);
    // Init ties the path to the unit before UpdatePath extends it. In a single row there is one
    // way to (2, 0), so path and range list the same cells.
    models.movePath.Init(unit, 2);
    models.movePath.UpdatePath(level->GetCell(2, 0));

    EXPECT_EQ(Positions(models.moveRange.GetValidCells()), (Lines{"(0 , 0)", "(1 , 0)", "(2 , 0)"}));
    EXPECT_EQ(Positions(models.movePath.GetPath()), (Lines{"(0 , 0)", "(1 , 0)", "(2 , 0)"}));
}

}  // namespace
}  // namespace BrasskeepClient
