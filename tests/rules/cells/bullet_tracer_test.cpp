#include "rules/cells/bullet_tracer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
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

TEST(BulletTracerTest, AgreesWithAWalkOverTheWholeBoxOnEveryLine) {
    // Every line between two cells of a scattered 12 x 12 field, against the plain rule: the end
    // must let it pass and no blocker of the bounding box may touch it.
    constexpr int N = 12;
    const auto blocked = [](int i, int j) { return (i * 5 + j * 3 + i * j) % 7 == 0; };
    const auto shootable = [&blocked](int i, int j) { return !blocked(i, j); };
    const auto wholeBox = [&](int si, int sj, int ei, int ej) {
        if (blocked(ei, ej)) {
            return false;
        }
        for (int i = std::min(si, ei); i <= std::max(si, ei); ++i) {
            for (int j = std::min(sj, ej); j <= std::max(sj, ej); ++j) {
                if (blocked(i, j) && BulletTracer::IsCollide(i + 0.5f, j + 0.5f, BulletTracer::BLOCKER_SIZE,
                                                             si + 0.5f, sj + 0.5f, ei + 0.5f, ej + 0.5f)) {
                    return false;
                }
            }
        }
        return true;
    };
    int free = 0;
    for (int si = 0; si < N; ++si) {
        for (int sj = 0; sj < N; ++sj) {
            for (int ei = 0; ei < N; ++ei) {
                for (int ej = 0; ej < N; ++ej) {
                    const bool expected = wholeBox(si, sj, ei, ej);
                    ASSERT_EQ(BulletTracer::Trace(si, sj, ei, ej, shootable), expected)
                        << "(" << si << ", " << sj << ") -> (" << ei << ", " << ej << ")";
                    free += expected ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(free, 0);  // the field is neither open nor closed
    EXPECT_LT(free, N * N * N * N);
}

TEST(BulletTracerTest, ABoxReachingTheIntMaximumEndsThere) {
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        int startI, startJ, endI, endJ;
    };
    for (const Case& c :
         {Case{kMax - 1, kMax - 1, kMax, kMax}, Case{kMax, 3, kMax - 2, 0}, Case{0, kMax, 1, kMax}}) {
        const auto [minI, maxI] = std::minmax(c.startI, c.endI);
        const auto [minJ, maxJ] = std::minmax(c.startJ, c.endJ);
        std::size_t asked = 0;
        const auto insideTheBox = [&](int i, int j) {
            ++asked;
            EXPECT_TRUE(i >= minI && i <= maxI && j >= minJ && j <= maxJ) << i << ", " << j;
            return true;
        };
        EXPECT_TRUE(BulletTracer::Trace(c.startI, c.startJ, c.endI, c.endJ, insideTheBox));
        const auto cells =
            static_cast<std::size_t>(maxI - minI + 1) * static_cast<std::size_t>(maxJ - minJ + 1);
        EXPECT_LE(asked, cells + 1);  // the end cell, then no cell twice
    }
}

}  // namespace
}  // namespace BrasskeepServer
