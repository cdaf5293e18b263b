/*
 * Checks how the move path model builds, refuses, stores and clears a unit's path on a small drawn
 * level. Each test calls Init with the unit and a range in steps before expecting a path, then
 * UpdatePath with a target cell. The path starts with the unit's own cell, so a path of n steps
 * lists n + 1 cells.
 */
#include "battle/ranges/unit_move_path_model.h"

#include <gtest/gtest.h>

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

class UnitMovePathModelTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        // A wall right of the unit, with a way round below it (4 steps to (2, 1)) and above it (6).
        level = MakeLevel(
            "....\n"
            ".X..\n"
            ".X..\n"
            "....");
        unit = PlaceUnit(*level, 0, 1);
        // Team 1 makes this unit an enemy of the mover, which is on team 0; its cell is a refused
        // target below.
        PlaceUnit(*level, 3, 0, 1);
    }

    CellData* Cell(int i, int j) const { return level->GetCell(i, j); }

    std::unique_ptr<LevelData> level;
    ServerUnit* unit = nullptr;
};

TEST_F(UnitMovePathModelTest, UpdatePathBeforeInitDoesNothing) {
    UnitMovePathModel model(*level);

    model.UpdatePath(Cell(2, 1));

    EXPECT_TRUE(model.GetPath().empty());
    EXPECT_FALSE(model.HasPath());
}

TEST_F(UnitMovePathModelTest, ThePathRunsFromTheOwnersCellToTheTarget) {
    UnitMovePathModel model(*level);
    model.Init(unit, 4);

    model.UpdatePath(Cell(2, 1));

    EXPECT_EQ(Positions(model.GetPath()), (Lines{"(0 , 1)", "(0 , 0)", "(1 , 0)", "(2 , 0)", "(2 , 1)"}));
    EXPECT_TRUE(model.HasPath());
}

// HasPath needs at least one step: the start cell gives a list of one cell and still counts as no
// path. The range of 9 rules out distance as the reason for the enemy's and the blocked cell,
// while (3, 3) is 5 steps away and fails against 4.
TEST_F(UnitMovePathModelTest, NoPathWithoutAStepOrAWayWithinTheRange) {
    struct Case {
        const char* what;
        int targetI;
        int targetJ;
        int range;
        Lines path;
    };
    const Case cases[] = {
        {"the start cell", 0, 1, 4, {"(0 , 1)"}},
        {"an enemy's cell", 3, 0, 9, {}},
        {"a blocked cell", 1, 1, 9, {}},
        {"beyond the range", 3, 3, 4, {}},
    };
    for (const Case& c : cases) {
        UnitMovePathModel model(*level);
        model.Init(unit, c.range);

        model.UpdatePath(Cell(c.targetI, c.targetJ));

        EXPECT_EQ(Positions(model.GetPath()), c.path) << c.what;
        EXPECT_FALSE(model.HasPath()) << c.what;
    }
}

TEST_F(UnitMovePathModelTest, RestoreBringsBackThePathStoredBeforeAFailedUpdate) {
    UnitMovePathModel model(*level);
    model.Init(unit, 4);
    model.UpdatePath(Cell(1, 0));
    const Lines good = Positions(model.GetPath());

    model.StorePath();
    model.UpdatePath(Cell(3, 3));
    // The update must really have lost the path, or the restore would prove nothing.
    ASSERT_FALSE(model.HasPath());
    model.RestoreOldPath();

    EXPECT_EQ(Positions(model.GetPath()), good);
    EXPECT_TRUE(model.HasPath());
}

// A null target, or an owner without a cell, returns before the path is touched, unlike an
// unreachable target, which loses it.
TEST_F(UnitMovePathModelTest, AMissingStartOrTargetLeavesThePath) {
    UnitMovePathModel model(*level);
    model.Init(unit, 4);
    model.UpdatePath(Cell(1, 0));
    const Lines before = Positions(model.GetPath());

    model.UpdatePath(nullptr);
    EXPECT_EQ(Positions(model.GetPath()), before);

    unit->SetCell(nullptr);
    model.UpdatePath(Cell(2, 0));
    EXPECT_EQ(Positions(model.GetPath()), before);
}

TEST_F(UnitMovePathModelTest, ClearPathKeepsTheOwnerAndRange) {
    UnitMovePathModel model(*level);
    model.Init(unit, 3);
    model.UpdatePath(Cell(1, 0));

    model.ClearPath();
    EXPECT_TRUE(model.GetPath().empty());

    model.UpdatePath(Cell(2, 0));
    EXPECT_EQ(Positions(model.GetPath()), (Lines{"(0 , 1)", "(0 , 0)", "(1 , 0)", "(2 , 0)"}));
    // With (3, 0) held by the enemy the way to (3, 1) takes 5 steps, so the refusal shows that the
    // range of 3 outlived ClearPath.
    model.UpdatePath(Cell(3, 1));
    EXPECT_FALSE(model.HasPath());
}

}  // namespace
}  // namespace BrasskeepClient
