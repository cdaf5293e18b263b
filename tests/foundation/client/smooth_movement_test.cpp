/*
 * Drives SmoothMovement by hand with chosen time steps and reads the result from the transform it
 * moves. A test calls Prepare with a target and a duration, then Update, which returns true while
 * the movement is under way and false once it has ended. Rotation direction and smoothing are set
 * before Prepare.
 */
#include "foundation/client/smooth_movement.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/math/mathf.h"
#include "tests/support/capture_log.h"

namespace {

using Platform::Quaternion;
using Platform::Vector3;

class Smoothing : public ::testing::Test {
  protected:
    // Each call makes a new object, so no pose carries over between movements.
    Platform::Transform& Mover() { return engine.CreateObject("mover").transform(); }
    Platform::Engine engine;
};

TEST_F(Smoothing, MovementProgressAtHalfTimeAndExactLandingOnOvershoot) {
    Platform::Transform& t = Mover();
    SmoothMovement move;
    move.Prepare(&t, {10, 0, 0}, Quaternion::Euler(0, 90, 0), 1.0f, false);
    EXPECT_TRUE(move.Update(0.5f));
    // The smoothed progress is 1 - (1 - 0.5)^5 = 0.96875, so x is 10 * 0.96875 = 9.6875.
    EXPECT_FLOAT_EQ(move.progress(), 0.96875f);
    EXPECT_NEAR(t.position().x, 9.6875f, 1e-4f);
    EXPECT_FALSE(move.Update(0.7f));  // jumps past the end
    // Compared exactly: 0.5 + 0.7 = 1.2 s passes the 1 s duration, and the end pose must be the
    // target itself, neither beyond it nor a rounding error short.
    EXPECT_EQ(t.position(), Vector3(10, 0, 0));
    EXPECT_LT(Quaternion::Angle(t.rotation(), Quaternion::Euler(0, 90, 0)), 1e-3f);
    EXPECT_FALSE(move.IsMove());
}

TEST_F(Smoothing, MovementIdleCasesFinishAtOnce) {
    Platform::Transform& t = Mover();
    SmoothMovement idle;
    // A zero duration ends on the first Update even though the target is elsewhere.
    idle.Prepare(&t, {1, 0, 0}, Quaternion::identity(), 0.0f, false);
    EXPECT_FALSE(idle.Update(0.1f));
    SmoothMovement still;
    still.Prepare(&t, t.position(), t.rotation(), 1.0f, false);
    EXPECT_FALSE(still.Update(0.1f));
}

TEST_F(Smoothing, ClockwiseHalfTurnOnlyGrowsTheYaw) {
    struct Case {
        float from;
        float to;
        float halfway;
    };
    // From 270 the yaw grows through 360, so halfway is 270 + 90 = 360, the same as 0. From 90 it
    // is 90 + 90 = 180. The shortest path is ambiguous for a half turn, hence the explicit
    // direction.
    for (const Case& c : {Case{270, 90, 0}, Case{90, 270, 180}}) {
        Platform::Transform& t = Mover();
        t.SetRotation(Quaternion::Euler(0, c.from, 0));
        SmoothMovement move;
        move.SetRotateDirection(SmoothMovement::RotateDirection::CLOCKWISE);
        // With smoothing on, half the time would not be half the angle.
        move.SetUseSmooth(false);
        move.Prepare(&t, t.position(), Quaternion::Euler(0, c.to, 0), 1.0f, false);
        move.Update(0.5f);
        // DeltaAngle compares modulo 360, so a yaw read as 359.999 still matches 0.
        EXPECT_NEAR(Platform::Mathf::DeltaAngle(t.eulerAngles().y, c.halfway), 0.0f, 1e-2f) << c.from;
        EXPECT_FALSE(move.Update(0.5f));
        EXPECT_NEAR(Platform::Mathf::DeltaAngle(t.eulerAngles().y, c.to), 0.0f, 1e-2f) << c.from;
    }
}

TEST_F(Smoothing, AnticlockwiseLogsOncePerAxisAtEveryStep) {
    Platform::Transform& t = Mover();
    SmoothMovement move;
    move.SetRotateDirection(SmoothMovement::RotateDirection::ANTICLOCKWISE);
    move.Prepare(&t, t.position(), Quaternion::Euler(0, 90, 0), 1.0f, false);
    BrasskeepTest::CaptureLog log;
    move.Update(0.25f);
    // One error for each of the three axes, though only the yaw has to change.
    EXPECT_EQ(log.Errors(), std::vector<std::string>(3, "Anticlockwise not implemented"));
}

TEST_F(Smoothing, MovementOfADestroyedTransformJustEnds) {
    Platform::Transform& t = Mover();
    SmoothMovement move;
    move.Prepare(&t, {5, 0, 0}, Quaternion::identity(), 1.0f, false);
    // The movement still holds its pointer to the transform, so Update has to notice the loss
    // before it touches the pose.
    engine.DestroyImmediate(t.gameObject());
    EXPECT_FALSE(move.Update(0.1f));
}

}  // namespace
