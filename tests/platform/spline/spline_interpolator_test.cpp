/*
 * Checks a spline that runs through timed points, both by asking for positions at given times and
 * by letting the engine move an object along it. Sampling needs only the points; a run must be
 * started and then advances with each engine step. The expected positions are worked out from the
 * cubic Hermite formula, so they change with the rule for tangents.
 */
#include "platform/spline/spline_interpolator.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/scene/transform.h"

namespace Platform {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected) {
    // Compares by distance, so one tolerance covers all three axes, and prints the actual point on
    // failure.
    EXPECT_NEAR(Vector3::Distance(actual, expected), 0.0f, 1e-4f)
        << actual.x << ", " << actual.y << ", " << actual.z;
}

// Four points one second apart around three sides of a square.
class Flight : public ::testing::Test {
  protected:
    Flight() : spline(engine.CreateObject("Rig").AddComponent<SplineInterpolator>()) {
        const Vector3 points[] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
        // Point i comes at second i and is turned by i * 90 degrees. The ease pair {0, 1} spans
        // the whole segment, so it holds nothing back.
        for (int i = 0; i < 4; ++i) {
            spline.AddPoint(points[i], Quaternion::Euler(0, 90.0f * static_cast<float>(i), 0),
                            static_cast<float>(i), {0, 1});
        }
    }
    // The engine must come before the reference, whose initialiser creates the component in it.
    Engine engine;
    SplineInterpolator& spline;
};

TEST_F(Flight, TheCurvePassesThroughEachPointAtItsTimeAndFollowsTheHermiteSegmentsBetween) {
    struct Case {
        float time;
        Vector3 point;
    };
    // At the middle of a segment the formula gives the midpoint plus an eighth of the start
    // tangent minus an eighth of the end tangent. At 0.5 s the tangents are (1, 0, 0) and (1, 0,
    // 1), so (1, 0, 0) becomes (1, 0, -0.125).
    const Case cases[] = {
        {0.0f, {0, 0, 0}},
        {1.0f, {2, 0, 0}},
        {2.0f, {2, 0, 2}},
        {3.0f, {0, 0, 2}},
        // Tangents are half the chords of the neighbours; an end is its own missing neighbour.
        {0.5f, {1, 0, -0.125f}},
        {1.5f, {2.25f, 0, 1}},
        {2.5f, {1, 0, 2.125f}},
        // Outside the keys a curve played once holds its ends.
        {-1.0f, {0, 0, 0}},
        {4.0f, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ExpectNear(spline.GetHermiteAtTime(c.time), c.point);
    }
    EXPECT_NEAR(Quaternion::Angle(spline.GetRotationAtTime(1.5f), Quaternion::Euler(0, 135, 0)), 0.0f, 1e-2f);
}

TEST_F(Flight, AnEasePairHoldsThePointForTheFirstPartOfItsSegment) {
    SplineInterpolator& eased = engine.CreateObject("Eased").AddComponent<SplineInterpolator>();
    eased.AddPoint({0, 0, 0}, {}, 0.0f, {0.5f, 1.0f});
    eased.AddPoint({2, 0, 0}, {}, 1.0f, {0, 1});
    ExpectNear(eased.GetHermiteAtTime(0.5f), {0, 0, 0});
    // The pair {0.5, 1} of the segment's first point maps 0.75 to (0.75 - 0.5) / (1 - 0.5) = 0.5,
    // the middle of the segment.
    ExpectNear(eased.GetHermiteAtTime(0.75f), {1, 0, 0});
    ExpectNear(eased.GetHermiteAtTime(1.0f), {2, 0, 0});
}

TEST_F(Flight, AStartedRunMovesItsObjectInScaledTimeAndCallsTheEndOnce) {
    int ended = 0;
    engine.time().SetTimeScale(2.0f);
    spline.StartInterpolation([&ended] { ++ended; }, true, SplineWrapMode::Once);
    // A time scale of 2 makes each step of 0.25 s count as 0.5 s on the spline, so the checks fall
    // at 0.5, 1.5 and 3 s.
    engine.Step(0.25f);
    ExpectNear(spline.transform().position(), {1, 0, -0.125f});
    engine.StepFrames(2, 0.25f);
    ExpectNear(spline.transform().position(), {2.25f, 0, 1});
    EXPECT_EQ(ended, 0);
    engine.StepFrames(3, 0.25f);
    ExpectNear(spline.transform().position(), {0, 0, 2});
    EXPECT_NEAR(Quaternion::Angle(spline.transform().rotation(), Quaternion::Euler(0, 270, 0)), 0.0f, 1e-2f);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(spline.isRunning());
    engine.StepFrames(4, 0.25f);
    EXPECT_EQ(ended, 1);
}

TEST_F(Flight, ACopyKeepsThePointsButNotTheRunNorItsCallback) {
    int ended = 0;
    spline.StartInterpolation([&ended] { ++ended; }, false, SplineWrapMode::Once);
    engine.Step(0.5f);
    SplineInterpolator& copy = engine.Instantiate(spline);
    EXPECT_FALSE(copy.isRunning());
    EXPECT_EQ(copy.nodes().size(), 4u);
    copy.StartInterpolation(nullptr, false, SplineWrapMode::Once);
    // Four seconds are enough for both runs of three seconds to finish. A count of 1 shows that
    // the copy didn't take over the callback.
    engine.StepFrames(8, 0.5f);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(copy.isRunning());
}

TEST_F(Flight, AClosedLoopReturnsToItsFirstPointAndWrapsAround) {
    // Closing adds a fifth node at 4 s on the first point's position, which makes 4 s the length
    // of a round.
    spline.SetAutoCloseMode(4.0f);
    ASSERT_EQ(spline.nodes().size(), 5u);
    ExpectNear(spline.GetHermiteAtTime(4.0f), {0, 0, 0});
    spline.StartInterpolation(nullptr, false, SplineWrapMode::Loop);
    // Time wraps by the length of the round: 5 s becomes 1 s, the second point.
    ExpectNear(spline.GetHermiteAtTime(5.0f), {2, 0, 0});
    // The closing point's neighbours wrap: the tangent at the start is half the chord from the
    // last point to the second.
    ExpectNear(spline.GetHermiteAtTime(0.5f), {1, 0, -0.25f});
    engine.StepFrames(8, 0.5f);
    ExpectNear(spline.transform().position(), {0, 0, 0});
    EXPECT_TRUE(spline.isRunning());
}

TEST_F(Flight, PointsOutOfTimeOrderAreRefusedAndResetForgetsEverything) {
    // The last point is at 3 s, so one at 2.5 s would break the time order and is refused.
    EXPECT_THROW(spline.AddPoint({}, {}, 2.5f, {0, 1}), std::invalid_argument);
    spline.Reset();
    EXPECT_TRUE(spline.nodes().empty());
    // Starting with no points does nothing, rather than leave a run that has nowhere to go.
    spline.StartInterpolation(nullptr, false, SplineWrapMode::Once);
    EXPECT_FALSE(spline.isRunning());
}

}  // namespace
}  // namespace Platform
