#include "rules/cells/bullet_tracer.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "tests/rules/support/rules_fixtures.h"

namespace BrasskeepServer {
namespace {

using Cells = std::vector<std::pair<int, int>>;

// A predicate that rejects exactly the listed cells.
auto Blocking(const Cells& blocked) {
    return [set = std::set<std::pair<int, int>>(blocked.begin(), blocked.end())](int i, int j) {
        return !set.contains({i, j});
    };
}

TEST(BulletTracerTest, BlockersBetweenTheCentresDecide) {
    struct Case {
        int startI, startJ, endI, endJ;
        Cells blocked;
        bool free;
    };
    const std::vector<Case> cases = {
        {0, 0, 2, 2, {{1, 0}, {0, 1}}, true},  // the diagonal slips through the corner gap
        {0, 0, 2, 2, {{1, 1}}, false},        {0, 0, 2, 1, {{1, 0}}, false},
        {0, 0, 2, 1, {{1, 1}}, false},        {0, 0, 3, 0, {{1, 0}}, false},
        {0, 0, 3, 0, {{1, 1}}, true},         {0, 0, 2, 2, {{2, 2}}, false},  // the end cell itself
        {0, 0, 0, 0, {{0, 0}}, false},         // to itself: only the end-cell test
        {0, 0, 2, 0, {{0, 0}}, false},         // a blocked start blocks what leaves it
        {3, 3, 0, 0, {{2, 1}, {1, 2}}, true},  // reversed direction, off-diagonal blockers
        {0, 0, 5, 1, {{2, 0}}, false},        {0, 0, 5, 1, {{3, 1}}, false},
        {0, 0, 5, 1, {{4, 0}}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BulletTracer::Trace(c.startI, c.startJ, c.endI, c.endJ, Blocking(c.blocked)), c.free)
            << "(" << c.startI << ", " << c.startJ << ") -> (" << c.endI << ", " << c.endJ << ")";
    }
}

TEST(BulletTracerTest, TracesAgainstTheCellMap) {
    // Cells without a map cell and positions outside the map never block.
    const auto level = BrasskeepTest::MakeLevel(
        "...\n"
        ".#.\n"
        "#.-");
    const CellMapData& map = level->map;
    const auto shootable = [&map](int i, int j) { return map.IsShootable(i, j); };
    EXPECT_FALSE(BulletTracer::Trace(0, 2, 2, 0, shootable));  // through the full cover at (1, 1)
    EXPECT_TRUE(BulletTracer::Trace(1, 0, 2, 0, shootable));   // (2, 0) has no cell
    EXPECT_TRUE(BulletTracer::Trace(1, 0, 5, 0, shootable));   // outside the map
    EXPECT_FALSE(BulletTracer::Trace(1, 2, 0, 0, shootable));  // ends on full cover
    EXPECT_TRUE(BulletTracer::TraceNullAndJumpOver(0, 2, 2, 2, shootable));
}

TEST(BulletTracerTest, SquareEdgesAndSegments) {
    // Through the square, grazing its corner, and wholly inside it (no edge touched).
    EXPECT_TRUE(BulletTracer::IsCollide(1.5f, 1.5f, 0.95f, 0.0f, 1.5f, 3.0f, 1.5f));
    EXPECT_TRUE(BulletTracer::IsCollide(1.5f, 1.5f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(BulletTracer::IsCollide(1.5f, 1.5f, 0.95f, 1.4f, 1.4f, 1.6f, 1.6f));
    EXPECT_FALSE(BulletTracer::IsCollide(1.5f, 1.5f, 0.95f, 0.0f, 3.0f, 3.0f, 3.0f));
    // Touching ends count; parallel segments apart do not.
    EXPECT_TRUE(BulletTracer::IsCollideLineAndLine(0, 0, 1, 1, 1, 1, 2, 0));
    EXPECT_FALSE(BulletTracer::IsCollideLineAndLine(0, 0, 2, 0, 0, 1, 2, 1));
    EXPECT_TRUE(BulletTracer::IntersectBound(3, 1, 2, 5));
    EXPECT_FALSE(BulletTracer::IntersectBound(0, 1, 1.5f, 2));
    EXPECT_FLOAT_EQ(BulletTracer::Area(0, 0, 2, 0, 0, 3), 6.0f);
}

}  // namespace
}  // namespace BrasskeepServer
