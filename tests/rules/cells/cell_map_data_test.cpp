/*
 * Checks the grid that places cells by position and answers lookups, cover, range and shooting
 * queries about them. Maps are built by hand or drawn as text, where the bottom row is j = 0 and i
 * grows to the right. Keeping a cell and placing it are separate matters: the map holds on to
 * cells that lie outside the grid or have been displaced, while lookups see only the cell that
 * currently fills a slot. Build has to come before cells are added if they are to be found by
 * position.
 */
#include "rules/cells/cell_map_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/rules/support/rules_fixtures.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::Positions;

TEST(CellMapDataTest, UnbuiltMapHoldsNothing) {
    CellMapData map;
    // One zero dimension is enough to leave the map unbuilt. Adding a cell still returns a usable
    // pointer, but no position leads to it.
    map.Build(0, 10);
    EXPECT_FALSE(map.IsBuilt());
    CellData* kept = map.AddCellData(std::make_unique<CellData>(0, 0));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(map.GetCellData(0, 0), nullptr);
    EXPECT_TRUE(map.OutOfMap(0, 0));
    EXPECT_TRUE(map.OutOfMap(kept));
    // A position without a cell never blocks a shot, so shooting is allowed even where nothing
    // exists.
    EXPECT_TRUE(map.IsShootable(0, 0));
    EXPECT_FALSE(map.IsExist(0, 0));
    EXPECT_EQ(map.AddCellData(nullptr), nullptr);
}

TEST(CellMapDataTest, LookupsInsideAndOutside) {
    CellMapData map;
    // Read from the bottom up: (0, 0) is plain, (1, 0) has no cell, (0, 1) can be jumped over and
    // (1, 1) is full cover.
    BrasskeepTest::DrawMap(map,
                           "J#\n"
                           ".-");
    EXPECT_EQ(map.cellNumI, 2);
    EXPECT_EQ(map.cellNumJ, 2);
    EXPECT_TRUE(map.IsExist(0, 0));
    EXPECT_FALSE(map.IsExist(1, 0));  // no cell
    EXPECT_TRUE(map.OutOfMap(2, 0));
    EXPECT_TRUE(map.OutOfMap(-1, 0));
    EXPECT_TRUE(map.OutOfMap(nullptr));
    EXPECT_FALSE(map.IsShootable(1, 1));
    EXPECT_TRUE(map.IsShootable(1, 0));
    EXPECT_TRUE(map.IsShootable(-3, 9));
    EXPECT_TRUE(map.IsExistAndCanJumpOver(0, 1));
    EXPECT_FALSE(map.IsExistAndCanJumpOver(0, 0));
    EXPECT_FALSE(map.IsExistAndCanJumpOver(1, 0));
    // Outside the grid a cell is kept by the map but not placed.
    CellData* outside = map.AddCellData(std::make_unique<CellData>(5, 5));
    EXPECT_TRUE(map.OutOfMap(outside));
    EXPECT_EQ(map.GetCellData(5, 5), nullptr);
}

TEST(CellMapDataTest, ShootingFollowsTheCoverOfTheCellTheGridHolds) {
    CellMapData map;
    map.Build(2, 1);
    auto walled = std::make_unique<CellData>(0, 0);
    // The cover is set before the cell has a map to tell, so adding it must take over the cover it
    // already carries. Later calls on the placed cell have to reach the map by themselves.
    walled->SetCoverType(CoverType::Full);  // before the map has it
    CellData* first = map.AddCellData(std::move(walled));
    EXPECT_FALSE(map.IsShootable(0, 0));
    first->SetCoverType(CoverType::Low);
    EXPECT_TRUE(map.IsShootable(0, 0));
    first->SetCoverType(CoverType::Full);
    EXPECT_FALSE(map.IsShootable(0, 0));
    // A second cell takes the position: the displaced one's cover no longer counts.
    CellData* second = map.AddCellData(std::make_unique<CellData>(0, 0));
    EXPECT_TRUE(map.IsShootable(0, 0));
    // Both cells share position (0, 0), so an update made by position alone would wrongly close
    // the slot now held by the second cell.
    first->SetCoverType(CoverType::Full);
    EXPECT_TRUE(map.IsShootable(0, 0));
    second->SetCoverType(CoverType::Full);
    EXPECT_FALSE(map.IsShootable(0, 0));
    EXPECT_TRUE(map.IsShootable(1, 0));  // a slot without a cell
    // The counter has to grow on a cover change too, or a result remembered against the old value
    // would pass for current.
    const std::uint64_t before = map.CellChanges();
    second->SetCoverType(CoverType::None);
    EXPECT_GT(map.CellChanges(), before);
}

TEST(CellMapDataTest, LaterCellReplacesEarlierAndTheEarlierStaysValid) {
    CellMapData map;
    map.Build(2, 2);
    CellData* first = map.AddCellData(std::make_unique<CellData>(1, 1));
    CellData* second = map.AddCellData(std::make_unique<CellData>(1, 1));
    EXPECT_EQ(map.GetCellData(1, 1), second);
    // The pointer stays usable because the map keeps owning a displaced cell. Freeing it on
    // replacement would leave callers with a dangling pointer.
    first->SetBusy(true);  // still a live object
    EXPECT_FALSE(second->IsBusy());
}

// Reserved or not, a made cell is placed, indexed and kept as a handed-over one.
TEST(CellMapDataTest, MadeCellsShareTheIndexWithHandedOverOnes) {
    CellMapData map;
    map.Build(3, 3);
    // With two reserved, a and b use up the reservation and the next made cell goes past it. The
    // pointers taken earlier must survive that growth, as they are all read again below.
    map.ReserveCells(2);
    CellData* a = map.AddCell(0, 1);
    CellData* handed = map.AddCellData(std::make_unique<CellData>(2, 2));
    CellData* b = map.AddCell(0, 1);      // the last reserved slot; displaces a
    CellData* extra = map.AddCell(1, 0);  // beyond the reservation
    CellData* outside = map.AddCell(7, 0);
    EXPECT_EQ(map.CellCount(), 5u);
    std::vector<std::uint32_t> indexes;
    for (const CellData* cell : {a, handed, b, extra, outside}) {
        EXPECT_EQ(cell->MapId(), map.Id());
        indexes.push_back(cell->IndexInMap());
    }
    // Indexes follow the order of adding, whichever way a cell came in. The displaced a and the
    // unplaced outside cell keep theirs, so an index identifies a kept cell and not a grid slot.
    EXPECT_EQ(indexes, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(map.GetCellData(0, 1), b);
    EXPECT_EQ(map.GetCellData(1, 0), extra);
    EXPECT_EQ(map.GetCellData(2, 2), handed);
    EXPECT_EQ(std::make_pair(b->i, b->j), std::make_pair(0, 1));
    EXPECT_TRUE(map.OutOfMap(outside));
    a->SetBusy(true);  // displaced, still a live object
    EXPECT_FALSE(b->IsBusy());
    EXPECT_EQ(b->neighbours.size(), 0u);
}

TEST(CellMapDataTest, CellsInRangeByIThenJ) {
    CellMapData map;
    BrasskeepTest::DrawMap(map,
                           "..........\n"
                           "..........\n"
                           "..........\n"
                           "..........\n"
                           "..........\n"
                           "..........\n"
                           "..........\n"
                           "..........\n"
                           "..........\n"
                           "..........");
    // The leftover null entry shows that the query replaces the vector's contents instead of
    // appending to them.
    std::vector<CellData*> cells{nullptr};
    // The squared range is 2.25 and a diagonal neighbour lies at 1 + 1 = 2, so the full 3 x 3
    // block is in.
    map.GetCellsInRange(*map.GetCellData(5, 5), 1.5f, cells);
    EXPECT_EQ(Positions(cells),
              (std::vector<std::string>{"(4 , 4)", "(4 , 5)", "(4 , 6)", "(5 , 4)", "(5 , 5)", "(5 , 6)",
                                        "(6 , 4)", "(6 , 5)", "(6 , 6)"}));
    map.GetCellsInRange(*map.GetCellData(5, 5), 2.0f, cells);
    // The nine cells from before plus the four at two steps straight out: 4 + 0 is not above the
    // squared range of 4.
    EXPECT_EQ(cells.size(), 13u);  // (5, 7) at 2 is in now, the corners at 2.83 are not
    map.GetCellsInRange(*map.GetCellData(5, 5), 0.0f, cells);
    EXPECT_EQ(Positions(cells), std::vector<std::string>{"(5 , 5)"});
    map.GetCellsInRange(*map.GetCellData(0, 0), 1.0f, cells);  // the map's edge cuts it
    EXPECT_EQ(Positions(cells), (std::vector<std::string>{"(0 , 0)", "(0 , 1)", "(1 , 0)"}));
}

// The plain rule, a float compare of di² + dj² with the squared range, decides for every cell.
TEST(CellMapDataTest, CellsInRangeAndIsInRangeFollowThePlainRuleForOddRanges) {
    CellMapData map;
    BrasskeepTest::DrawMap(map,
                           "........\n"
                           "........\n"
                           "........\n"
                           "........\n"
                           "........\n"
                           "........");
    const CellData& start = *map.GetCellData(2, 3);
    // The two values near 2.236 lie by the square root of 5, the distance of a cell 1 and 2 steps
    // away, where rounding decides. The huge, negative and NaN ranges probe the conversion to a
    // whole number of steps.
    for (const float range : {0.0f, 0.5f, 1.0f, 1.5f, 2.2360679f, 2.2360680f, 3.0f, 9.9f, 1e30f, -0.5f, -1.0f,
                              -7.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(range);
        std::vector<CellData*> cells;
        map.GetCellsInRange(start, range, cells);
        std::vector<const CellData*> expected;
        // The cap at 100 keeps the cast to int defined for 1e30 and still exceeds the map. NaN
        // becomes -1, which no offset satisfies. For -0.5 the ceiling is 0 and the squared range
        // 0.25, so the start cell alone is in; for -1.0 the step limit is -1 and nothing is.
        const int r = std::isnan(range) ? -1 : static_cast<int>(std::ceil(std::min(range, 100.0f)));
        for (int i = 0; i < map.cellNumI; ++i) {
            for (int j = 0; j < map.cellNumJ; ++j) {
                const int di = i - start.i;
                const int dj = j - start.j;
                const bool inRange = std::abs(di) <= r && std::abs(dj) <= r &&
                                     static_cast<float>(di * di + dj * dj) <= range * range;
                if (inRange) {
                    expected.push_back(map.GetCellData(i, j));
                }
                EXPECT_EQ(map.IsInRange(start, *map.GetCellData(i, j), range), inRange) << i << ", " << j;
            }
        }
        EXPECT_EQ(std::vector<const CellData*>(cells.begin(), cells.end()), expected);
    }
}

TEST(CellMapDataTest, CoverInDirectionIsTheTargetsNeighbourTowardsTheShooter) {
    CellMapData map;
    BrasskeepTest::DrawMap(map,
                           "..L..\n"
                           ".H.#.\n"
                           ".....\n"
                           ".....\n"
                           ".....");
    const CellData& origin = *map.GetCellData(0, 0);
    CellData* coverCell = nullptr;
    // The larger offset picks the side. From (0, 0) to (4, 3) i differs by 4 and j by 3, so the
    // neighbour is one step back along i, at (3, 3). For the target (1, 4) j dominates and gives
    // (1, 3).
    EXPECT_EQ(map.GetCoverInDirection(origin, *map.GetCellData(4, 3), coverCell), CoverType::Full);
    EXPECT_EQ(coverCell->ToString(), "(3 , 3)");
    EXPECT_EQ(map.GetCoverInDirection(origin, *map.GetCellData(1, 4), coverCell), CoverType::High);
    EXPECT_EQ(coverCell->ToString(), "(1 , 3)");
    // Cleared first, since it still points at the cell found by the previous query.
    coverCell = nullptr;
    EXPECT_EQ(map.GetCoverInDirection(origin, *map.GetCellData(3, 3), coverCell), CoverType::None);
    EXPECT_EQ(coverCell, nullptr);  // an exact diagonal
    EXPECT_EQ(map.GetCoverInDirection(origin, origin, coverCell), CoverType::None);
    EXPECT_EQ(coverCell, nullptr);
    // A neighbour without cover is still the cover cell.
    EXPECT_EQ(map.GetCoverInDirection(*map.GetCellData(2, 0), *map.GetCellData(2, 4), coverCell),
              CoverType::None);
    EXPECT_EQ(coverCell->ToString(), "(2 , 3)");
}

TEST(CellMapDataTest, CoversAroundACellComeFromItsStraightLinks) {
    CellMapData map;
    BrasskeepTest::DrawMap(map,
                           ".#.\n"
                           "L.H\n"
                           ".-.");
    CellData* centre = map.GetCellData(1, 1);
    // GetCoversForCell is static and gets no map, so all it can go by is the cell's own neighbour
    // list. This extra link has no straight direction to be filed under.
    centre->neighbours.push_back(map.GetCellData(2, 2));  // a diagonal link is ignored
    std::array<CoverType, DIRECTIONS_COUNT> covers{};
    // Starting from Full proves that directions without a linked cell are written as well;
    // otherwise Down would keep the stale value.
    covers.fill(CoverType::Full);
    CellMapData::GetCoversForCell(centre, covers);
    EXPECT_EQ(covers[static_cast<int>(UnitDirection::Up)], CoverType::Full);
    EXPECT_EQ(covers[static_cast<int>(UnitDirection::Down)], CoverType::None);  // no cell below
    EXPECT_EQ(covers[static_cast<int>(UnitDirection::Right)], CoverType::High);
    EXPECT_EQ(covers[static_cast<int>(UnitDirection::Left)], CoverType::Low);
    // A null cell is accepted and resets the whole array, so no covers of the previous cell
    // linger.
    CellMapData::GetCoversForCell(nullptr, covers);
    EXPECT_EQ(covers, (std::array<CoverType, DIRECTIONS_COUNT>{}));
}

}  // namespace
}  // namespace BrasskeepServer
