/*
 * Checks which cells the area shapes cover and in what order they hand them out. A shape is made
 * by the factory or directly, filled by Init from a start, a direction and a range, and then
 * either asked with IsInside or walked with PrepareForIterate followed by GetNextCell. The order
 * of the cells is part of what is tested, as are the differences between walking and asking. Init
 * discards a prepared walk, so PrepareForIterate has to come after it.
 */
#include "rules/areas/area.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rules/areas/area_factory.h"
#include "rules/areas/area_line.h"
#include "rules/areas/area_round.h"
#include "rules/areas/area_square.h"
#include "tests/support/capture_log.h"

namespace BrasskeepServer::Areas {
namespace {

using AreaType = GameData::CardData::AreaType;
using Cells = std::vector<std::pair<int, int>>;

// The whole walk, (-1, -1) entries of the lines included.
Cells Walk(Area& area) {
    Cells cells;
    // Starts the walk from the beginning, so the same area can be walked more than once.
    area.PrepareForIterate();
    int i = 0;
    int j = 0;
    // The return value alone ends the walk: (-1, -1) can also come with true, for a pair a line
    // reserved but did not fill.
    while (area.GetNextCell(i, j)) {
        cells.emplace_back(i, j);
    }
    // The end of a walk resets both outputs to -1.
    EXPECT_EQ(std::make_pair(i, j), std::make_pair(-1, -1));
    return cells;
}

Cells WithoutGaps(Cells cells) {
    std::erase(cells, std::make_pair(-1, -1));
    return cells;
}

// The type must be one the factory knows, since its null result for others would be dereferenced
// here. The final false makes Init replace the contents instead of adding to them.
std::unique_ptr<Area> Make(AreaType type, int i, int j, UnitDirection direction, int minRange, int maxRange) {
    std::unique_ptr<Area> area = AreaFactory::Create(type);
    area->Init(i, j, direction, minRange, maxRange, false);
    return area;
}

TEST(AreaTest, LinesAndConesFacingUpHoldTheirCellsInBuildOrder) {
    // Start (10, 10), maxRange 3, minRange 0; each line reserves 3 pairs, unfilled pairs are gaps.
    struct Case {
        AreaType type;
        Cells cells;
        size_t walkLength;
    };
    // Up raises j. The ranged line is three full lines side by side. The sector is five lines of 3
    // pairs, 15 in all, of which 1 + 3 + 5 = 9 are filled. The flamer is three lines, whose outer
    // two hold just the farthest cell, so 5 of its 9 pairs are filled.
    const std::vector<Case> cases = {
        {AreaType::Line, {{10, 11}, {10, 12}, {10, 13}}, 3},
        {AreaType::RangedLine,
         {{9, 11}, {9, 12}, {9, 13}, {10, 11}, {10, 12}, {10, 13}, {11, 11}, {11, 12}, {11, 13}},
         9},
        {AreaType::Sector,
         {{8, 13}, {9, 12}, {9, 13}, {10, 11}, {10, 12}, {10, 13}, {11, 12}, {11, 13}, {12, 13}},
         15},
        {AreaType::Flamer, {{9, 13}, {10, 11}, {10, 12}, {10, 13}, {11, 13}}, 9},
    };
    for (const Case& c : cases) {
        const auto area = Make(c.type, 10, 10, UnitDirection::Up, 0, 3);
        const Cells walk = Walk(*area);
        EXPECT_EQ(walk.size(), c.walkLength) << area->Name();
        EXPECT_EQ(WithoutGaps(walk), c.cells) << area->Name();
        for (const auto& [i, j] : c.cells) {
            EXPECT_TRUE(area->IsInside(i, j)) << area->Name();
        }
        // These four shapes begin one step past the start, even with minRange 0.
        EXPECT_FALSE(area->IsInside(10, 10)) << area->Name();
    }
}

TEST(AreaTest, RoundWalksRowsFromTheTopAndSquareFromTheBottom) {
    const auto round = Make(AreaType::Round, 10, 10, UnitDirection::Left, 0, 3);
    const Cells roundWalk = Walk(*round);
    // The round area is a diamond of cells at most 3 steps away, counted along both axes: rows of
    // 1, 3, 5, 7, 5, 3 and 1 make 25. (12, 12) is 2 + 2 = 4 steps away and falls outside.
    ASSERT_EQ(roundWalk.size(), 25u);
    EXPECT_EQ(roundWalk.front(), std::make_pair(10, 13));
    EXPECT_EQ((Cells{roundWalk[1], roundWalk[2], roundWalk[3]}), (Cells{{9, 12}, {10, 12}, {11, 12}}));
    EXPECT_EQ(roundWalk[12], std::make_pair(10, 10));  // the start, in the middle row
    EXPECT_EQ(roundWalk.back(), std::make_pair(10, 7));
    EXPECT_TRUE(round->IsInside(10, 10));
    EXPECT_FALSE(round->IsInside(12, 12));

    const auto square = Make(AreaType::Square, 10, 10, UnitDirection::Up, 2, 3);
    const Cells squareWalk = Walk(*square);
    // Seven by seven cells without the start make 48. Three rows of 7 come before the row of the
    // start, so index 21 is its left end, index 23 the cell before the start and index 24 the one
    // after it.
    ASSERT_EQ(squareWalk.size(), 48u);
    EXPECT_EQ(squareWalk.front(), std::make_pair(7, 7));
    EXPECT_EQ(squareWalk[1], std::make_pair(8, 7));
    EXPECT_EQ(squareWalk[23], std::make_pair(9, 10));
    EXPECT_EQ(squareWalk[24], std::make_pair(11, 10));  // the start is skipped
    EXPECT_EQ(squareWalk.back(), std::make_pair(13, 13));
    EXPECT_TRUE(square->IsInside(11, 10));  // minRange is ignored
    EXPECT_FALSE(square->IsInside(10, 10));
}

TEST(AreaTest, RoundGivesEachRowsFirstPositionUnchecked) {
    const auto ring = Make(AreaType::Round, 5, 5, UnitDirection::Up, 2, 3);
    for (const auto& [i, j] : Walk(*ring)) {
        EXPECT_GE(std::abs(i - 5) + std::abs(j - 5), 2);
    }
    // Of the 25 cells of the full diamond, the start and its four neighbours are nearer than 2
    // steps.
    EXPECT_EQ(Walk(*ring).size(), 20u);

    // With minRange above maxRange nothing is inside, yet every row still gives its first position.
    const auto empty = Make(AreaType::Round, 5, 5, UnitDirection::Up, 4, 3);
    // Seven rows give their left edge, from the top down, although IsInside would accept none of
    // them.
    EXPECT_EQ(Walk(*empty), (Cells{{5, 8}, {4, 7}, {3, 6}, {2, 5}, {3, 4}, {4, 3}, {5, 2}}));
}

// With maxRange 0 the line shapes hold nothing, while round and square still walk the start. The
// square does so even though its IsInside denies that cell, so the two answers must not be swapped
// for each other.
TEST(AreaTest, ZeroRanges) {
    EXPECT_TRUE(Walk(*Make(AreaType::Line, 5, 5, UnitDirection::Up, 0, 0)).empty());
    EXPECT_TRUE(Walk(*Make(AreaType::Sector, 5, 5, UnitDirection::Up, 0, 0)).empty());
    EXPECT_EQ(Walk(*Make(AreaType::Round, 5, 5, UnitDirection::Up, 0, 0)), (Cells{{5, 5}}));
    const auto square = Make(AreaType::Square, 5, 5, UnitDirection::Up, 0, 0);
    EXPECT_EQ(Walk(*square), (Cells{{5, 5}}));
    EXPECT_FALSE(square->IsInside(5, 5));
}

TEST(AreaTest, LineStartsPastItsStartAndLeavesUnfilledPairs) {
    const auto left = Make(AreaType::Line, 5, 5, UnitDirection::Left, 0, 2);
    EXPECT_EQ(Walk(*left), (Cells{{4, 5}, {3, 5}}));
    EXPECT_FALSE(left->IsInside(5, 5));

    const auto far = Make(AreaType::Line, 5, 5, UnitDirection::Up, 2, 3);
    // The line reserves maxRange pairs whatever minRange is: distances 2 and 3 fill two of them
    // and the third remains a gap. A minRange of 1 loses nothing, as lines begin at distance 1
    // anyway.
    EXPECT_EQ(Walk(*far), (Cells{{5, 7}, {5, 8}, {-1, -1}}));
    EXPECT_EQ(Walk(*Make(AreaType::Line, 5, 5, UnitDirection::Down, 1, 2)), (Cells{{5, 4}, {5, 3}}));
}

TEST(AreaTest, SectorFacingRightWidensWithDistance) {
    const auto sector = Make(AreaType::Sector, 0, 0, UnitDirection::Right, 0, 4);
    for (int j = -4; j <= 4; ++j) {
        // At distance d the sector reaches d - 1 cells to each side: 3 at distance 4 and none at
        // distance 1.
        EXPECT_EQ(sector->IsInside(4, j), std::abs(j) <= 3) << j;
        EXPECT_EQ(sector->IsInside(1, j), j == 0) << j;
    }
    EXPECT_EQ(WithoutGaps(Walk(*sector)).size(), 16u);  // 1 + 3 + 5 + 7
}

TEST(AreaTest, InitReplacesThePreviousContents) {
    const auto sector = Make(AreaType::Sector, 0, 0, UnitDirection::Up, 0, 3);
    const Cells first = WithoutGaps(Walk(*sector));
    sector->Init(20, 20, UnitDirection::Up, 0, 3, false);
    for (const auto& [i, j] : first) {
        EXPECT_FALSE(sector->IsInside(i, j));
    }
    EXPECT_EQ(WithoutGaps(Walk(*sector)).size(), 9u);
    // A band of no lines keeps none of the earlier ones either.
    sector->Init(20, 20, UnitDirection::Up, 0, 0, false);
    // Range 0 builds no lines, so clearing must not depend on new lines overwriting the old ones.
    EXPECT_TRUE(Walk(*sector).empty());
    EXPECT_FALSE(sector->IsInside(20, 21));
}

TEST(AreaTest, AdditionalLineIsAppended) {
    AreaLine line;
    line.Init(0, 0, UnitDirection::Up, 0, 2, false);
    // The final true keeps the first line, and the walk runs on from one line into the next in the
    // order they were added.
    line.Init(5, 5, UnitDirection::Right, 0, 1, true);
    EXPECT_EQ(Walk(line), (Cells{{0, 1}, {0, 2}, {6, 5}}));
}

TEST(AreaTest, WalkWithoutPrepareLogsAndGivesNothing) {
    // The list is filled inside a lambda because an initializer list copies its elements and
    // unique_ptr cannot be copied.
    const std::vector<std::pair<std::unique_ptr<Area>, std::string>> areas = [] {
        std::vector<std::pair<std::unique_ptr<Area>, std::string>> v;
        v.emplace_back(std::make_unique<AreaLine>(), "AreaLine: Call GetNextCell without prepare.");
        v.emplace_back(std::make_unique<AreaRound>(), "AreaRound: Call GetNextCell without prepare.");
        v.emplace_back(std::make_unique<AreaSquare>(), "AreaSquare: Call GetNextCell without prepare.");
        return v;
    }();
    for (const auto& [area, message] : areas) {
        // A fresh capture for each shape, so exactly one message is expected every time.
        BrasskeepTest::CaptureLog log;
        area->Init(3, 3, UnitDirection::Up, 0, 2, false);
        // Values other than -1 show that a refused call still resets both outputs.
        int i = 7;
        int j = 7;
        EXPECT_FALSE(area->GetNextCell(i, j));
        EXPECT_EQ(std::make_pair(i, j), std::make_pair(-1, -1));
        EXPECT_EQ(log.Errors(), std::vector<std::string>{message});
    }
    // A walk prepared before Init must be prepared again.
    AreaLine line;
    line.Init(0, 0, UnitDirection::Up, 0, 3, false);
    line.PrepareForIterate();
    // The second Init cancels the preparation, so the walk is refused instead of running over the
    // rebuilt, shorter line.
    line.Init(0, 0, UnitDirection::Up, 0, 1, false);
    BrasskeepTest::CaptureLog log;
    int i = 0;
    int j = 0;
    EXPECT_FALSE(line.GetNextCell(i, j));
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST(AreaTest, FactoryMakesEveryShapeAndRejectsUnknownTypes) {
    const std::vector<std::pair<AreaType, std::string>> shapes = {
        {AreaType::Round, "AreaRound"},           {AreaType::Sector, "AreaSector"},
        {AreaType::Flamer, "AreaFlamer"},         {AreaType::Line, "AreaLine"},
        {AreaType::RangedLine, "AreaRangedLine"}, {AreaType::Square, "AreaSquare"},
    };
    for (const auto& [type, name] : shapes) {
        const auto area = AreaFactory::Create(type);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->Name(), name);
    }
    BrasskeepTest::CaptureLog log;
    // An unknown type gives a logged error and null instead of an exception, so callers have to
    // check the result.
    EXPECT_EQ(AreaFactory::Create(static_cast<AreaType>(9)), nullptr);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"AreaFactory: Unknown area type : 9"});
}

}  // namespace
}  // namespace BrasskeepServer::Areas
