/*
 * Checks SimpleSpline's segment interpolation, its tangents and the arc-length table behind
 * constant-speed lookups. Most tests build a curve with Through, which adds all points and then
 * computes tangents once; the last one relies on the default constructor to do this at each added
 * point. Interpolate addresses a segment and a fraction within it, while InterpolateConstantSpeed
 * takes a fraction of the whole length.
 */
#include "battle/logic/simple_spline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using BrasskeepClient::SimpleSpline;
using Platform::Vector3;

SimpleSpline Through(const std::vector<Vector3>& points) {
    SimpleSpline spline{false};
    for (const Vector3& p : points) {
        spline.AddPoint(p);
    }
    // Has to follow the last AddPoint, since tangents depend on neighbouring points and on whether
    // the two ends coincide.
    spline.RecalcTangents();
    return spline;
}

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(SimpleSplineTest, TheArcLengthTableHasOneHundredRisingSamplesEndingAtOne) {
    const SimpleSpline spline = Through({{0, 0, 0}, {1, 0, 0}, {1, 0, 2}});
    const std::vector<SimpleSpline::TimeLength>& table = spline.GetTimeLengthList();
    ASSERT_EQ(table.size(), 100u);
    // The table starts at 0.01, not at 0: the start of the curve has no sample of its own.
    EXPECT_FLOAT_EQ(table.front().time, 0.01f);
    EXPECT_EQ(table.back().time, 1.0f);
    for (std::size_t k = 1; k < table.size(); ++k) {
        EXPECT_GT(table[k].length, table[k - 1].length);
    }
    EXPECT_EQ(table.back().length, spline.GetTotalLength());
}

TEST(SimpleSplineTest, AStepThroughItsMiddleIsAStraightLineWalkedAtConstantSpeed) {
    const SimpleSpline spline = Through({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}});
    EXPECT_NEAR(spline.GetTotalLength(), 1.0f, 1e-4f);
    // Walking by curve parameter would fail here. The end tangent is 0.25 and the middle one 0.5,
    // so a quarter of the way through the parameter x is 0.25 + 0.125 * (0.25 - 0.5) = 0.219, well
    // outside the tolerance around 0.25.
    for (const float t : {0.1f, 0.25f, 0.5f, 0.9f}) {
        SCOPED_TRACE(t);
        ExpectNear(spline.InterpolateConstantSpeed(t), {t, 0, 0}, 2e-3f);
    }
}

TEST(SimpleSplineTest, EqualArcFractionsCoverEqualDistancesOnABentCurve) {
    // Uneven control spacing: by curve parameter the walk would speed up on the long leg.
    const SimpleSpline spline = Through({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1, 0, 1.5f}, {1, 0, 3}});
    // Short steps, so that each chord is close to its arc.
    constexpr int kSteps = 50;
    const float step = spline.GetTotalLength() / static_cast<float>(kSteps);
    Vector3 previous = spline.InterpolateConstantSpeed(0.0f);
    for (int k = 1; k <= kSteps; ++k) {
        const Vector3 p = spline.InterpolateConstantSpeed(static_cast<float>(k) / static_cast<float>(kSteps));
        // Measured from the previous point, so that a local change of speed shows up at its own
        // step. The 5 percent leaves room for chords being shorter than their arcs at the bend.
        EXPECT_NEAR(Vector3::Distance(p, previous), step, step * 0.05f) << "step " << k;
        previous = p;
    }
}

TEST(SimpleSplineTest, LookupsAtAndBeyondTheEndsGiveTheEndPoints) {
    const SimpleSpline spline = Through({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});
    struct Case {
        float t;
        Vector3 expected;
    };
    // Fractions below 0 and above 1 are clamped, and the end points must come back exactly,
    // without rounding error.
    for (const Case& c :
         std::vector<Case>{{0.0f, {0, 0, 0}}, {-0.5f, {0, 0, 0}}, {1.0f, {1, 0, 1}}, {2.0f, {1, 0, 1}}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(spline.InterpolateConstantSpeed(c.t), c.expected);
    }
}

// Three points make segments 0 and 1. Index 2 still names a point and returns it whatever the
// fraction; indices outside 0 to 2 give zero.
TEST(SimpleSplineTest, SegmentInterpolationHitsThePointsExactlyAndIsZeroOffTheCurve) {
    const SimpleSpline spline = Through({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});
    EXPECT_EQ(spline.Interpolate(0, 1.0f), (Vector3{1, 0, 0}));
    EXPECT_EQ(spline.Interpolate(1, 0.0f), (Vector3{1, 0, 0}));
    EXPECT_EQ(spline.Interpolate(2, 0.5f), (Vector3{1, 0, 1}));  // the last point has no segment
    EXPECT_EQ(spline.Interpolate(-1, 0.5f), Vector3::zero());
    EXPECT_EQ(spline.Interpolate(3, 0.5f), Vector3::zero());
}

TEST(SimpleSplineTest, ACurveEndingWhereItStartedTakesItsTangentsAcrossTheSeam) {
    const std::vector<Vector3> square = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
    // First tangent 0.5 * (P1 - P3) = (0.5, 0, -0.5); an open curve's would be (0.5, 0, 0).
    ExpectNear(Through(square).Interpolate(0, 0.5f), {0.5f, 0, -0.125f});
    std::vector<Vector3> open = square;
    // Moving the end off the start opens the curve. Only the first tangent of segment 0 changes,
    // to z = 0, which halves the dip: 0.125 * (0 - 0.5) = -0.0625.
    open.back() = {0, 0, 0.5f};
    ExpectNear(Through(open).Interpolate(0, 0.5f), {0.5f, 0, -0.0625f});
}

TEST(SimpleSplineTest, ClearForgetsPointsAndTable) {
    SimpleSpline spline = Through({{0, 0, 0}, {1, 0, 0}});
    spline.Clear();
    EXPECT_EQ(spline.GetNumPoints(), 0);
    EXPECT_EQ(spline.GetTotalLength(), 0.0f);
    EXPECT_TRUE(spline.GetTimeLengthList().empty());
}

TEST(SimpleSplineTest, WithAutoCalcEachPointRebuildsTheTable) {
    // No RecalcTangents call follows, so the length can only come from the rebuild done by
    // AddPoint.
    SimpleSpline spline;
    spline.AddPoint({0, 0, 0});
    spline.AddPoint({2, 0, 0});
    EXPECT_NEAR(spline.GetTotalLength(), 2.0f, 1e-4f);
}

}  // namespace
