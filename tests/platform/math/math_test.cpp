/*
 * Pins down the conventions of the math types with cases that can be checked by hand: the
 * direction of rotations, the range of Euler angles, ray hits on a plane and damped motion.
 * Rotations are mostly checked by turning a known axis and comparing the result within a
 * tolerance.
 */
#include <gtest/gtest.h>

#include "platform/math/geometry.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "tests/platform/math/expect_vector.h"

namespace Platform {
namespace {

TEST(Quaternion, PositiveYawTurnsForwardTowardsRightClockwiseFromAbove) {
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(0, 180, 0) * Vector3::forward(), Vector3::back());
    // Positive pitch tips forward downwards.
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
}

TEST(Quaternion, EulerRoundTripsThroughEachRange) {
    const Vector3 cases[] = {{10, 20, 30}, {0, 315, 0}, {350, 45, 5}, {80, 200, 100}};
    for (const Vector3& e : cases) {
        // Angles in degrees lose more precision on the way through the quaternion than unit
        // vectors do, hence the wider tolerance.
        ExpectNear(Quaternion::Euler(e).eulerAngles(), e, 2e-3f);
    }
    // Angles are read back as positive values, so -90 returns as -90 + 360 = 270.
    ExpectNear(Quaternion::Euler(0, -90, 0).eulerAngles(), {0, 270, 0}, 2e-3f);
}

TEST(Quaternion, LookFromToAngleAxisSlerpAndAngle) {
    const Quaternion look = Quaternion::LookRotation(Vector3::right());
    ExpectNear(look * Vector3::forward(), Vector3::right());
    EXPECT_NEAR(look.eulerAngles().y, 90.0f, 1e-3f);
    ExpectNear(Quaternion::FromToRotation(Vector3::up(), Vector3::forward()) * Vector3::up(),
               Vector3::forward());
    // Opposite vectors have no unique rotation axis, so only the turned vector is checked and not
    // the rotation itself.
    ExpectNear(Quaternion::FromToRotation(Vector3::up(), Vector3::down()) * Vector3::up(), Vector3::down());
    const Quaternion half =
        Quaternion::Slerp(Quaternion::identity(), Quaternion::AngleAxis(90, Vector3::up()), 0.5f);
    EXPECT_NEAR(half.eulerAngles().y, 45.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 30, 0)), 30.0f, 1e-2f);
    // A zero vector gives no direction to look in, and the result is the identity.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
}

TEST(Plane, RaycastMeetsInFrontOnlyAndMissesWhenParallel) {
    const Plane ground(Vector3::up(), Vector3(0, 2, 0));
    // The plane lies at y = 2 and the ray starts at y = 5 pointing down, so they meet at distance
    // 5 - 2 = 3. Pointing up, the plane is behind the ray.
    const auto hit = ground.Raycast(Ray({0, 5, 0}, {0, -1, 0}));
    ASSERT_TRUE(hit);
    EXPECT_FLOAT_EQ(*hit, 3.0f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {0, 1, 0})));
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {1, 0, 0})));
}

TEST(Mathf, SmoothDampApproachesWithoutOvershoot) {
    // Passed to every call and updated by it, so it has to live outside the loop.
    float velocity = 0.0f;
    float value = 0.0f;
    // 200 steps of 1/60 s are about 3.3 s, or eleven times the smoothing time of 0.3 s, enough to
    // settle within the tolerance.
    for (int i = 0; i < 200; ++i) {
        value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, 1.0f / 60.0f);
        ASSERT_LE(value, 10.0f);
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);
}

}  // namespace
}  // namespace Platform
