/*
 * Checks path and colour helpers against values worked out by hand: rounding corners with Bezier
 * curves, trimming path ends by a radius, and packing colours into 32-bit integers and hex text.
 * Smoothing returns a new path, while the trimming functions change the one they are given.
 * Computed points are compared with a small tolerance; several cases that must leave a path
 * untouched are compared exactly.
 */
#include "battle/overlays/math_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace BrasskeepClient {
namespace {

using Platform::Color;
using Platform::Vector3;
using Path = MathUtils::Path;

// The size check is an ASSERT because the loop indexes both paths. On a mismatch it leaves this
// helper, but the calling test goes on.
void ExpectNear(const Path& actual, const Path& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(actual[k].x, expected[k].x, 1e-5f);
        EXPECT_NEAR(actual[k].y, expected[k].y, 1e-5f);
        EXPECT_NEAR(actual[k].z, expected[k].z, 1e-5f);
    }
}

TEST(ClientMath, SmoothingRoundsEachCornerFromTheMiddleOfOneSegmentToTheMiddleOfTheNext) {
    const Path corner = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}};
    Path expected = {{0, 0, 0}};
    // With 5 samples per corner t goes from 0 to 1 in steps of 1/5, which is six points. The two
    // path ends bring it to (3 - 2) * 5 + 3 = 8.
    for (const float t : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}) {
        expected.push_back(MathUtils::GetBezierPoint({1, 0, 0}, {2, 0, 0}, {2, 0, 1}, t));
    }
    expected.push_back({2, 0, 2});
    ExpectNear(MathUtils::GetBezierMiddlePointsSmoothPath(corner, 5), expected);
    EXPECT_NEAR(expected[3].x, 1.64f, 1e-5f);  // t = 0.4: 0.36, 0.48 and 0.16 of the three points
    EXPECT_NEAR(expected[3].z, 0.16f, 1e-5f);

    // Two corners: (n - 2) * s + 3 points, the first curve without its end point.
    EXPECT_EQ(
        MathUtils::GetBezierMiddlePointsSmoothPath({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {4, 0, 2}}, 4).size(),
        11u);
    // Nothing to round, or no samples: the very same points.
    const Path line = {{0, 0, 0}, {3, 0, 0}};
    EXPECT_EQ(MathUtils::GetBezierMiddlePointsSmoothPath(line, 5), line);
    EXPECT_EQ(MathUtils::GetBezierMiddlePointsSmoothPath(corner, 0), corner);
    EXPECT_EQ(MathUtils::GetBezierMiddlePointsSmoothPath(corner, -2), corner);
}

TEST(ClientMath, TrimmingDropsThePointsWithinTheRadiusAndPutsTheNewEndOnItsCircle) {
    struct Case {
        const char* name;
        Path path;
        float radius;
        bool fromStart;
        Path expected;
    };
    // In the bent tail, (4, 0, 0) lies 3 from the end, outside the radius of 2, so it stays and
    // the cut falls on the last segment at z = 3 - 2 = 1. When the whole path is inside the
    // radius, the point at the opposite end is what remains.
    const Case cases[] = {
        {"start", {{0, 0, 0}, {10, 0, 0}}, 1, true, {{1, 0, 0}, {10, 0, 0}}},
        {"tail", {{0, 0, 0}, {10, 0, 0}}, 1, false, {{0, 0, 0}, {9, 0, 0}}},
        {"inner points go",
         {{0, 0, 0}, {0.5f, 0, 0}, {0.8f, 0, 0}, {3, 0, 0}},
         1,
         true,
         {{1, 0, 0}, {3, 0, 0}}},
        {"all inside", {{0, 0, 0}, {0.5f, 0, 0}}, 1, true, {{0.5f, 0, 0}}},
        {"all inside, tail", {{0, 0, 0}, {0.5f, 0, 0}}, 1, false, {{0, 0, 0}}},
        {"no radius", {{0, 0, 0}, {10, 0, 0}}, 0, true, {{0, 0, 0}, {10, 0, 0}}},
        {"negative radius", {{0, 0, 0}, {10, 0, 0}}, -1, false, {{0, 0, 0}, {10, 0, 0}}},
        {"empty", {}, 1, false, {}},
        {"bent tail", {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}}, 2, false, {{0, 0, 0}, {4, 0, 0}, {4, 0, 1}}},
        {"a repeated first point", {{1, 0, 1}, {1, 0, 1}, {5, 0, 1}}, 0.5f, true, {{1.5f, 0, 1}, {5, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cut is made in place, so it needs a copy of the const table's path.
        Path path = c.path;
        if (c.fromStart) {
            MathUtils::CutPathStartWithRadius(path, c.radius);
        } else {
            MathUtils::CutPathTailWithRadius(path, c.radius);
        }
        ExpectNear(path, c.expected);
    }
    Path path = {{0, 0, 0}, {10, 0, 0}};
    MathUtils::CutPathWithRadius(path, 1, 0, 0);  // no direction
    MathUtils::CutPathWithRadius(path, 1, 2, 1);  // past the end
    MathUtils::CutPathWithRadius(path, 1, -1, 1);
    EXPECT_EQ(path, (Path{{0, 0, 0}, {10, 0, 0}}));
}

TEST(ClientMath, ColoursPackAsRgbaWithHalvesRoundedToEven) {
    struct Case {
        Color color;
        std::int32_t packed;
        const char* text;
    };
    // Red takes the top byte and alpha the lowest. Opaque white therefore has all 32 bits set and
    // reads as -1 when signed. A NaN channel packs as 0.
    const Case cases[] = {
        {{1, 0.5f, 0, 1}, static_cast<std::int32_t>(0xFF8000FFu), "#FF8000FF"},  // 127.5 rounds to 128
        {{1, 1, 1, 1}, -1, "#FFFFFFFF"},
        {{0, 0, 0, 0}, 0, "#00000000"},
        {{0, 0, 1.5f, 0}, 0x00017E00, "#00017E00"},  // 382.5 rounds to 382, spilling into green
        {{0, 0, 2, 0}, 0x0001FE00, "#0001FE00"},     // 510 spills into the green byte
        {{0, 0, 0, std::numeric_limits<float>::quiet_NaN()}, 0, "#00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MathUtils::ColorToInt(c.color), c.packed);
        EXPECT_EQ(MathUtils::EncodeColor(c.color), c.text);
    }
    const Color back = MathUtils::IntToColor(static_cast<std::int32_t>(0xFF8000FFu));
    EXPECT_FLOAT_EQ(back.r, 1.0f);
    // The 0.5 packed above was stored as 128, so it comes back slightly larger than a half.
    EXPECT_FLOAT_EQ(back.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(back.b, 0.0f);
    EXPECT_FLOAT_EQ(back.a, 1.0f);
    // A byte divided by 255 packs to the same byte again: 0x12 is 18, and 18 / 255 * 255 rounds to
    // 18.
    EXPECT_EQ(MathUtils::ColorToInt(MathUtils::IntToColor(0x12345678)), 0x12345678);
}

}  // namespace
}  // namespace BrasskeepClient
