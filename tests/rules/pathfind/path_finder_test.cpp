/*
 * Checks path search on small hand-made levels: the routes FindPath picks, the cost table
 * LeastCosts fills, and how CellPath steps share and release their beginnings. A test builds a
 * level from explicit cells and links or from a drawing, places units on it, searches, and
 * compares the route as position strings from start to goal. Where two cells can share a position,
 * the tests compare cell pointers instead, because the strings cannot tell them apart. Many
 * searches run twice or on an edited level, so nothing remembered from an earlier search may
 * change a later answer.
 */
#include "rules/pathfind/path_finder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/cells/grid_utils.h"
#include "rules/level/level_data.h"
#include "rules/level/level_file.h"
#include "tests/rules/support/rules_fixtures.h"

namespace BrasskeepServer::PathFind {
namespace {

using BrasskeepTest::MakeLevel;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::Positions;
using Lines = std::vector<std::string>;

// A level from cells and links only.
std::unique_ptr<LevelData> LevelWith(int size, const std::vector<LevelFile::Cell>& cells,
                                     const std::vector<LevelFile::Link>& links) {
    // A link is given as from i, from j, to i, to j, so {0, 1, 1, 2} leads from (0, 1) to (1, 2).
    // The order of the links is passed on untouched because the tie-break test depends on it.
    LevelFile file;
    file.cellNumI = size;
    file.cellNumJ = size;
    file.cells = cells;
    file.links = links;
    auto level = std::make_unique<LevelData>(true);
    level->Init(file, false);
    return level;
}

class PathFinderTest : public BrasskeepTest::RulesTables {
  protected:
    // The new unit gets its cell here, since a search judges enemies and allies by where they
    // stand. Team 0 is the searcher's side in these tests and team 1 the enemy's. The pointer is
    // not owned by the caller.
    ServerUnit* Place(LevelData& level, int i, int j, int team = 0) {
        ServerUnit* unit = level.CreateUnit(0, MakeUnitData(1), team, 1, ServerUnit::PLAYER_DECK_ID);
        unit->SetCell(level.GetCell(i, j));
        return unit;
    }
};

// The middle cell (1, 1) is closed, which leaves two detours of two diagonal steps each. Both cost
// 1.41 + 1.41 = 2.83, so only the order of the links from the start can decide between them.
TEST_F(PathFinderTest, EqualDetoursGoTheWayTheFileLinksFirst) {
    const std::vector<LevelFile::Cell> cells = {{0, 1, false, CoverType::None, false},
                                                {1, 1, true, CoverType::None, false},
                                                {2, 1, false, CoverType::None, false},
                                                {1, 2, false, CoverType::None, false},
                                                {1, 0, false, CoverType::None, false}};
    const LevelFile::Link up{0, 1, 1, 2};
    const LevelFile::Link down{0, 1, 1, 0};
    // These include the straight way through (1, 1), which would cost 2 and win if the closed cell
    // were not refused.
    const std::vector<LevelFile::Link> rest = {{0, 1, 1, 1}, {1, 1, 2, 1}, {1, 2, 2, 1}, {1, 0, 2, 1}};
    struct Case {
        std::vector<LevelFile::Link> links;
        Lines route;
    };
    const Case cases[] = {
        {{up, down}, {"(0 , 1)", "(1 , 2)", "(2 , 1)"}},
        {{down, up}, {"(0 , 1)", "(1 , 0)", "(2 , 1)"}},
    };
    for (const Case& c : cases) {
        std::vector<LevelFile::Link> links = c.links;
        links.insert(links.end(), rest.begin(), rest.end());
        auto level = LevelWith(3, cells, links);
        ServerUnit* unit = Place(*level, 0, 1);
        const auto path =
            PathFinder::FindPath(*level, *unit, level->GetCell(0, 1), level->GetCell(2, 1), false, -1);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(Positions(path->GetCells()), c.route);
        EXPECT_FLOAT_EQ(path->GetTotalCost(), 2.0f * std::sqrt(2.0f));
        // The cost 2.83 becomes 3, so the integer form does not simply cut off the fraction.
        EXPECT_EQ(path->GetTotalCostInt(), 3);
    }
}

// The path has two steps, yet a limit of 2 refuses it, so the limit is no count of steps. Its cost
// of 2.83 and its Length of 3 are both above 2, and neither is above 3.
TEST_F(PathFinderTest, TwoDiagonalStepsNeedMaxLengthThree) {
    auto level = LevelWith(3,
                           {{0, 0, false, CoverType::None, false},
                            {1, 1, false, CoverType::None, false},
                            {2, 2, false, CoverType::None, false}},
                           {{0, 0, 1, 1}, {1, 1, 2, 2}});
    ServerUnit* unit = Place(*level, 0, 0);
    CellData* from = level->GetCell(0, 0);
    CellData* to = level->GetCell(2, 2);
    EXPECT_EQ(PathFinder::FindPath(*level, *unit, from, to, false, 2), nullptr);
    const auto path = PathFinder::FindPath(*level, *unit, from, to, false, 3);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->Length(), 3u);
    // Only the start itself fits maxLength 0.
    EXPECT_EQ(PathFinder::FindPath(*level, *unit, from, level->GetCell(1, 1), false, 0), nullptr);
    const auto stay = PathFinder::FindPath(*level, *unit, from, from, false, 0);
    ASSERT_NE(stay, nullptr);
    // Length counts cells, the start included, so staying in place has Length 1 although it costs
    // nothing and has no previous steps.
    EXPECT_EQ(stay->Length(), 1u);
    EXPECT_EQ(stay->GetTotalCost(), 0.0f);
    EXPECT_EQ(stay->PreviousSteps(), nullptr);
}

TEST_F(PathFinderTest, EveryStepCostsExactlyItsDistance) {
    // Straight, diagonal and longer links; each partial cost is the float sum of the distances.
    auto level = LevelWith(5,
                           {{0, 0, false, CoverType::None, false},
                            {1, 0, false, CoverType::None, false},
                            {2, 1, false, CoverType::None, false},
                            {4, 2, false, CoverType::None, false},
                            {4, 4, false, CoverType::None, false}},
                           {{0, 0, 1, 0}, {1, 0, 2, 1}, {2, 1, 4, 2}, {4, 2, 4, 4}});
    ServerUnit* unit = Place(*level, 0, 0);
    const auto path =
        PathFinder::FindPath(*level, *unit, level->GetCell(0, 0), level->GetCell(4, 4), false, -1);
    ASSERT_NE(path, nullptr);
    const std::vector<CellData*> cells = path->GetCells();
    ASSERT_EQ(cells.size(), 5u);
    // The sum is built in the same order as the path, from the start onward, because float
    // addition depends on order and the comparison below is exact. The steps are 1, 1.41, 2.24 and
    // 2, about 6.65 together.
    float expected = 0.0f;
    for (std::size_t k = 1; k < cells.size(); ++k) {
        expected += PathFinder::Distance(*cells[k - 1], *cells[k]);
    }
    EXPECT_EQ(path->GetTotalCost(), expected);
}

TEST_F(PathFinderTest, EnemiesBlockUnlessJumpingAndNeverAsDestination) {
    // The last line of a drawing is row j = 0, so the X is cell (1, 1) and the bottom row is open.
    auto level = MakeLevel(
        ".X.\n"
        "...");
    ServerUnit* unit = Place(*level, 0, 0);
    // The enemy at (1, 0) and the blocked (1, 1) together close the whole column between start and
    // goal, so without jumping there is no path at all.
    ServerUnit* enemy = Place(*level, 1, 0, 1);
    Place(*level, 2, 1, 0);  // an ally on the way round is fine to pass
    CellData* to = level->GetCell(2, 0);
    EXPECT_EQ(PathFinder::FindPath(*level, *unit, unit->GetCell(), to, false, -1), nullptr);
    const auto jump = PathFinder::FindPath(*level, *unit, unit->GetCell(), to, true, -1);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(Positions(jump->GetCells()), (Lines{"(0 , 0)", "(1 , 0)", "(2 , 0)"}));
    // Jumping lets the unit pass over an enemy's cell but not end on it. A blocked cell is refused
    // as a goal as well, and a null start gives a null path instead of a crash.
    EXPECT_EQ(PathFinder::FindPath(*level, *unit, unit->GetCell(), enemy->GetCell(), true, -1), nullptr);
    EXPECT_EQ(PathFinder::FindPath(*level, *unit, unit->GetCell(), level->GetCell(1, 1), true, -1), nullptr);
    EXPECT_EQ(PathFinder::FindPath(*level, *unit, nullptr, to, true, -1), nullptr);
}

// Both (0, 0) and (1, 0) link to themselves, and (1, 0) links back to the start. A search that
// took such links would repeat cells in the route or never finish.
TEST_F(PathFinderTest, SelfLinksAndLinksBackAreNeverSteppedTwice) {
    auto level = LevelWith(3,
                           {{0, 0, false, CoverType::None, false},
                            {1, 0, false, CoverType::None, false},
                            {2, 0, false, CoverType::None, false}},
                           {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 0, 2, 0}});
    ServerUnit* unit = Place(*level, 0, 0);
    const auto path = PathFinder::FindPath(*level, *unit, unit->GetCell(), level->GetCell(2, 0), false, -1);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(Positions(path->GetCells()), (Lines{"(0 , 0)", "(1 , 0)", "(2 , 0)"}));
    EXPECT_TRUE(path->Contains(level->GetCell(1, 0)));
    EXPECT_FALSE(path->Contains(nullptr));
}

// Two different cells stand at (0, 0), and the link between them has distance 0. If costs were
// kept by position, the map's cell would already count as reached when the search starts from the
// twin, and the way on would be lost. The total is 0 + 1 + 1 = 2.
TEST_F(PathFinderTest, CostsBelongToCellObjectsNotPositions) {
    auto level = LevelWith(3,
                           {{0, 0, false, CoverType::None, false},
                            {1, 0, false, CoverType::None, false},
                            {2, 0, false, CoverType::None, false}},
                           {{0, 0, 1, 0}, {1, 0, 2, 0}});
    ServerUnit* unit = Place(*level, 0, 0);
    // A cell outside the map at the map cell's position, linked to it at cost 0.
    CellData twin(0, 0);
    twin.neighbours = {level->GetCell(0, 0)};
    for (int search = 0; search < 2; ++search) {  // the second search must not see the first one's costs
        const auto path = PathFinder::FindPath(*level, *unit, &twin, level->GetCell(2, 0), false, -1);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(Positions(path->GetCells()), (Lines{"(0 , 0)", "(0 , 0)", "(1 , 0)", "(2 , 0)"}));
        // Both first entries print as (0 , 0), so only the pointer shows that the route starts at
        // the twin.
        EXPECT_EQ(path->GetCells().front(), &twin);
        EXPECT_EQ(path->GetTotalCost(), 2.0f);
    }
}

// The straight way costs 2 and the round one 2.83, so the straight route is expected whenever (1,
// 0) is in the origin's list, wherever it stands there.
TEST_F(PathFinderTest, AnEditedNeighbourListIsFollowedAtOnce) {
    // (0, 0) reaches (2, 0) straight through (1, 0) or round through (1, 1).
    auto level = LevelWith(3,
                           {{0, 0, false, CoverType::None, false},
                            {1, 0, false, CoverType::None, false},
                            {2, 0, false, CoverType::None, false},
                            {1, 1, false, CoverType::None, false}},
                           {{0, 0, 1, 0}, {0, 0, 1, 1}, {1, 0, 2, 0}, {1, 1, 2, 0}});
    ServerUnit* unit = Place(*level, 0, 0);
    CellData* origin = level->GetCell(0, 0);
    CellData* straight = level->GetCell(1, 0);
    CellData* round = level->GetCell(1, 1);
    const Lines straightRoute = {"(0 , 0)", "(1 , 0)", "(2 , 0)"};
    const Lines roundRoute = {"(0 , 0)", "(1 , 1)", "(2 , 0)"};
    struct Case {
        const char* edit;
        void (*apply)(NeighbourList&, CellData* straight, CellData* round);
        Lines route;
    };
    // The order of these cases matters, because each edit is applied to the list the previous one
    // left. The list goes from {straight, round} to {round, null}, {round}, {straight, round} and
    // finally {round}.
    const Case cases[] = {
        {"as built", [](NeighbourList&, CellData*, CellData*) {}, straightRoute},
        {"same length, other cells",
         [](NeighbourList& list, CellData*, CellData* r) {
             // The list still has two entries, so comparing lengths alone would miss the change.
             // The null entry has to be skipped by the search.
             list = std::vector<CellData*>{r, nullptr};
         },
         roundRoute},
        {"shorter", [](NeighbourList& list, CellData*, CellData* r) { list = {r}; }, roundRoute},
        {"inserted first", [](NeighbourList& list, CellData* s, CellData*) { list.insert(list.begin(), s); },
         straightRoute},
        {"cleared and grown",
         [](NeighbourList& list, CellData*, CellData* r) {
             // Emptying and refilling the list in place must be noticed just like an assignment.
             list.clear();
             list.push_back(r);
         },
         roundRoute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        c.apply(origin->neighbours, straight, round);
        const auto path = PathFinder::FindPath(*level, *unit, origin, level->GetCell(2, 0), false, -1);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(Positions(path->GetCells()), c.route);
    }
}

TEST_F(PathFinderTest, SearchesOnManyLevelsInTurnFollowEachLevelsOwnLinks) {
    // The same cells on every level; the odd ones link (0, 0) only the round way.
    const std::vector<LevelFile::Cell> cells = {{0, 0, false, CoverType::None, false},
                                                {1, 0, false, CoverType::None, false},
                                                {2, 0, false, CoverType::None, false},
                                                {1, 1, false, CoverType::None, false}};
    const std::vector<LevelFile::Link> both = {{0, 0, 1, 0}, {0, 0, 1, 1}, {1, 0, 2, 0}, {1, 1, 2, 0}};
    const std::vector<LevelFile::Link> round = {{0, 0, 1, 1}, {1, 0, 2, 0}, {1, 1, 2, 0}};
    // All six levels stay alive to the end, so the searches can come back to any of them.
    std::vector<std::unique_ptr<LevelData>> levels;
    std::vector<ServerUnit*> units;
    for (int k = 0; k < 6; ++k) {
        levels.push_back(LevelWith(3, cells, k % 2 == 0 ? both : round));
        units.push_back(Place(*levels.back(), 0, 0));
    }
    // More levels than the search keeps links for. Four levels are read, then searched again from
    // their kept links; two more push out the least recent; the kept ones are searched again
    // between them, and the pushed-out ones read afresh.
    const std::size_t order[] = {0, 1, 2, 3, 3, 2, 1, 0, 4, 5, 0, 1, 4, 5, 2, 3};
    for (std::size_t n = 0; n < std::size(order); ++n) {
        const std::size_t k = order[n];
        SCOPED_TRACE("search " + std::to_string(n) + ", level " + std::to_string(k));
        LevelData& level = *levels[k];
        const auto path =
            PathFinder::FindPath(level, *units[k], level.GetCell(0, 0), level.GetCell(2, 0), false, -1);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(Positions(path->GetCells()),
                  (Lines{"(0 , 0)", k % 2 == 0 ? "(1 , 0)" : "(1 , 1)", "(2 , 0)"}));
        for (const CellData* cell : path->GetCells()) {
            // Every level has cells at the same positions, so the strings would match even if the
            // links came from the wrong level. Only the pointers reveal that.
            EXPECT_EQ(cell, level.GetCell(cell->i, cell->j));  // the level's own, not another's
        }
    }
}

TEST_F(PathFinderTest, ALinkToAnotherMapsCellIsWalked) {
    // (1, 0) has a map cell, linked to nothing; the way across is a cell of no map at its position.
    auto level = LevelWith(3,
                           {{0, 0, false, CoverType::None, false},
                            {1, 0, false, CoverType::None, false},
                            {2, 0, false, CoverType::None, false}},
                           {});
    ServerUnit* unit = Place(*level, 0, 0);
    // The bridge is never added to the map, so it can be reached only through the neighbour list
    // set below.
    CellData bridge(1, 0);
    bridge.neighbours = {level->GetCell(2, 0)};
    // A null neighbour ahead of the real one must be passed over and not end the scan.
    level->GetCell(0, 0)->neighbours = {nullptr, &bridge};
    for (int search = 0; search < 2; ++search) {
        const auto path =
            PathFinder::FindPath(*level, *unit, level->GetCell(0, 0), level->GetCell(2, 0), false, -1);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(Positions(path->GetCells()), (Lines{"(0 , 0)", "(1 , 0)", "(2 , 0)"}));
        // The map's own (1, 0) would print the same, so the pointer proves that the bridge was
        // walked.
        EXPECT_EQ(path->GetCells()[1], &bridge);
    }
    // The bridge's list is edited after two searches have followed it. The next search must see it
    // empty and find no way, although the link onto the bridge is still there.
    bridge.neighbours.clear();
    EXPECT_EQ(PathFinder::FindPath(*level, *unit, level->GetCell(0, 0), level->GetCell(2, 0), false, -1),
              nullptr);
}

TEST_F(PathFinderTest, ALargeUnitPassesOnlyWhereItsWholeSquareFits) {
    // Five by three; a size-2 unit anchored at (i, j) covers (i..i+1, j..j+1).
    struct Case {
        const char* drawing;
        int size;
        // No value means that no path is expected.
        std::optional<Lines> route;
    };
    const Case cases[] = {
        // Every square between the ends covers the blocked (2, 1).
        {".....\n"
         "..X..\n"
         ".....",
         2, std::nullopt},
        {".....\n"
         "..X..\n"
         ".....",
         1, Lines{"(0 , 0)", "(1 , 0)", "(2 , 0)", "(3 , 0)"}},
        // Only the top row is blocked: the bottom squares fit.
        {"..X..\n"
         ".....\n"
         ".....",
         2, Lines{"(0 , 0)", "(1 , 0)", "(2 , 0)", "(3 , 0)"}},
        // The bottom row is blocked in the middle: round through the squares one row up.
        {".....\n"
         ".....\n"
         "..X..",
         2, Lines{"(0 , 0)", "(0 , 1)", "(1 , 1)", "(2 , 1)", "(3 , 1)", "(3 , 0)"}},
    };
    // The goal (3, 0) is the last anchor in its row for size 2, as its square covers columns 3 and
    // 4. In the last case the blocked cell is (2, 0), which lies under the squares at (1, 0) and
    // (2, 0). The squares at (1, 1) and (2, 1) cover only rows 1 and 2, so the unit goes up,
    // across and down again in five steps.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drawing) + " size " + std::to_string(c.size));
        auto level = MakeLevel(c.drawing);
        ServerUnit* unit =
            level->CreateUnit(0, MakeUnitData(1, UnitType::Unit, c.size), 0, 1, ServerUnit::PLAYER_DECK_ID);
        unit->SetCell(level->GetCell(0, 0));
        const auto path =
            PathFinder::FindPath(*level, *unit, level->GetCell(0, 0), level->GetCell(3, 0), false, -1);
        if (!c.route.has_value()) {
            EXPECT_EQ(path, nullptr);
            continue;
        }
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(Positions(path->GetCells()), *c.route);
    }
}

// FindPath serves as the yardstick here: for each cell of the map, the flooded cost is compared
// with the cost of a separate search to that cell.
TEST_F(PathFinderTest, LeastCostsBoundEverySearchAndKnowWhereNoneEnds) {
    // Blocked cells and enemies in the way, an ally on it; a size-2 unit fits on fewer squares.
    const char* drawing =
        "........\n"
        "........\n"
        "..X..X..\n"
        "........\n"
        ".....X..";
    for (const int size : {1, 2}) {
        SCOPED_TRACE("size " + std::to_string(size));
        auto level = MakeLevel(drawing);
        ServerUnit* unit =
            level->CreateUnit(0, MakeUnitData(1, UnitType::Unit, size), 0, 1, ServerUnit::PLAYER_DECK_ID);
        unit->SetCell(level->GetCell(0, 0));
        Place(*level, 4, 0, 1);
        Place(*level, 4, 3, 1);
        Place(*level, 2, 3, 0);
        // A flood that stops past a horizon is exact below it and still never above a path's cost.
        for (const float horizon : {std::numeric_limits<float>::infinity(), 2.5f}) {
            SCOPED_TRACE("horizon " + std::to_string(horizon));
            std::vector<float> costs;
            // Costs come back with one entry per cell of the map, to be read through IndexInMap.
            ASSERT_TRUE(PathFinder::LeastCosts(*level, *unit, unit->GetCell(), costs, horizon));
            ASSERT_EQ(costs.size(), level->map.CellCount());
            int reached = 0;
            int beyond = 0;
            for (CellData* cell : level->map.Slots()) {
                SCOPED_TRACE(cell->ToString());
                const float least = costs[cell->IndexInMap()];
                const auto path = PathFinder::FindPath(*level, *unit, unit->GetCell(), cell, false, -1);
                if (path != nullptr) {
                    ++reached;
                    // This holds at either horizon: a least cost may be too low past the horizon,
                    // but never above what a real path costs.
                    EXPECT_LE(least, path->GetTotalCost());
                    if (path->GetTotalCost() <= horizon) {
                        EXPECT_FLOAT_EQ(least, path->GetTotalCost());
                    } else {
                        // With the infinite horizon this branch is never taken. With 2.5 it is
                        // reached by cells such as (0, 3), which is three straight steps away and
                        // costs 3.
                        ++beyond;
                    }
                } else if (GridUtils::CanUnitOccupyCell(cell, *unit) && horizon > 100.0f) {
                    EXPECT_EQ(least, std::numeric_limits<float>::infinity());
                }
            }
            EXPECT_GT(reached, 4);  // the fixture leaves paths to check
            if (horizon < 100.0f) {
                // Without a cell past the horizon, the bound for that case would go untested.
                EXPECT_GT(beyond, 0);
            }
        }
    }
}

TEST_F(PathFinderTest, LeastCostsRefuseWhatTheyCannotTellByCell) {
    auto level = MakeLevel("...");
    ServerUnit* unit = Place(*level, 0, 0);
    // The vector starts with a value in it, so finding it empty shows that a refusal clears the
    // old contents.
    std::vector<float> costs{1.0f};
    EXPECT_FALSE(PathFinder::LeastCosts(*level, *unit, nullptr, costs));
    EXPECT_TRUE(costs.empty());
    // The stray shares the position of a map cell but is not in the map, so it has no entry of its
    // own in the costs and is refused as a start.
    CellData stray(0, 0);
    EXPECT_FALSE(PathFinder::LeastCosts(*level, *unit, &stray, costs));
    // A link to a cell of no map.
    CellData bridge(1, 0);
    level->GetCell(0, 0)->neighbours = {&bridge};
    EXPECT_FALSE(PathFinder::LeastCosts(*level, *unit, unit->GetCell(), costs));
    EXPECT_TRUE(costs.empty());
    level->GetCell(0, 0)->neighbours = {level->GetCell(1, 0)};
    // With the neighbour back inside the map the flood succeeds again, so the refusal below can
    // come only from the cell added in between.
    ASSERT_TRUE(PathFinder::LeastCosts(*level, *unit, unit->GetCell(), costs));
    // A second cell at a taken position: the first one leaves the grid but not the map.
    level->map.AddCellData(std::make_unique<CellData>(2, 0));
    EXPECT_FALSE(PathFinder::LeastCosts(*level, *unit, unit->GetCell(), costs));
    EXPECT_TRUE(costs.empty());
}

// Two steps added to the same start must both point at that one object and not at copies. The cost
// of a step is what the caller passes in: the second one costs 0.5 although it stays on the same
// cell.
TEST_F(PathFinderTest, CellPathSharesItsBeginningAndDistanceIsEuclidean) {
    auto level = MakeLevel("....");
    auto start = std::make_shared<const CellPath>(level->GetCell(0, 0));
    const auto a = CellPath::AddStep(start, level->GetCell(1, 0), 1.0f);
    const auto b = CellPath::AddStep(start, level->GetCell(0, 0), 0.5f);
    EXPECT_EQ(a->PreviousSteps(), start.get());
    EXPECT_EQ(b->PreviousSteps(), start.get());
    EXPECT_EQ(a->GetTotalCostInt(), 1);
    EXPECT_EQ(PathFinder::Distance(*level->GetCell(2, 0), *level->GetCell(2, 0)), 0.0f);
    CellData far(3, 4);
    // Offsets of 3 and 4 give the square root of 9 + 16, exactly 5.
    EXPECT_EQ(PathFinder::Distance(*level->GetCell(0, 0), far), 5.0f);
}

TEST_F(PathFinderTest, AStepAddedToAFoundPathKeepsTheFoundStepsAlive) {
    auto level = MakeLevel("....");
    ServerUnit* unit = Place(*level, 0, 0);
    auto found = PathFinder::FindPath(*level, *unit, level->GetCell(0, 0), level->GetCell(2, 0), false, -1);
    ASSERT_NE(found, nullptr);
    // Taken before the move, because found is null afterwards. This raw pointer owns nothing, so
    // the longer path alone has to keep the earlier steps alive.
    const CellPath* middle = found->PreviousSteps();
    const auto longer = CellPath::AddStep(std::move(found), level->GetCell(3, 0), 1.0f);
    EXPECT_EQ(longer->PreviousSteps()->PreviousSteps(), middle);
    EXPECT_EQ(longer->GetCells(), (std::vector<CellData*>{level->GetCell(0, 0), level->GetCell(1, 0),
                                                          level->GetCell(2, 0), level->GetCell(3, 0)}));
    // Two steps of 1 from the search and one added step of 1 make 3.
    EXPECT_EQ(longer->GetTotalCost(), 3.0f);
}

TEST_F(PathFinderTest, LongPathsAreReleasedWithoutDeepRecursion) {
    auto level = MakeLevel(".");
    std::shared_ptr<const CellPath> path = std::make_shared<const CellPath>(level->GetCell(0, 0));
    // Each new step holds the one before it, and overwriting path leaves the newest step as the
    // only outside owner of the chain.
    for (int k = 0; k < 200000; ++k) {
        path = CellPath::AddStep(path, level->GetCell(0, 0), 1.0f);
    }
    EXPECT_EQ(path->Length(), 200001u);
    // This drops the last owner, so 200001 linked steps go at once. If each destructor released
    // the previous step by recursion, the nesting could exhaust the stack.
    path.reset();
}

}  // namespace
}  // namespace BrasskeepServer::PathFind
