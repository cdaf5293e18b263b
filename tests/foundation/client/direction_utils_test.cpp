/*
 * Checks the direction helpers: facing against damage side, yaw against facing, the geometry of a
 * shot, and picking points and objects through the camera. The shot helpers are templates, so
 * small fake units with the needed getters take the place of real views. Scene objects come from
 * an engine that the Shots fixture creates anew for each test.
 */
#include "foundation/client/direction_utils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/client/unit_geometry.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/scene/camera.h"
#include "tests/support/capture_log.h"

namespace Utils {
namespace {

// The rules' facing values.
enum class Direction { Up = 0, Down = 1, Right = 2, Left = 3 };

TEST(DirectionUtils, DamageSideOfAllSixteenFacingPairs) {
    // Rows: target facing; columns: damager facing, both in the order Up, Right, Down, Left.
    const Direction order[] = {Direction::Up, Direction::Right, Direction::Down, Direction::Left};
    // With facings numbered clockwise from Up = 0, the side is (damager - target + 2) mod 4. Equal
    // facings give 2 and opposite ones 0; for a target facing Right and a damager facing Up it is
    // 0 - 1 + 2 = 1.
    const int expected[4][4] = {{2, 3, 0, 1}, {1, 2, 3, 0}, {0, 1, 2, 3}, {3, 0, 1, 2}};
    for (int t = 0; t < 4; ++t) {
        for (int d = 0; d < 4; ++d) {
            EXPECT_EQ(GetDamageSide(order[d], order[t]), expected[t][d])
                << "target " << t << " damager " << d;
        }
    }
    // Fixes the order of the arguments, damager first: swapped, this pair would give 3.
    EXPECT_EQ(GetDamageSide(Direction::Right, Direction::Down), 1);
    // Down is 1 in the rules' enum but 2 clockwise, so the side arithmetic needs this conversion
    // first.
    EXPECT_EQ(ConvertDirectionToClockwise(Direction::Down), 2);
}

TEST(DirectionUtils, AnglesClampAndConvert) {
    // One turn at most is added or taken away: 725 becomes 365, not 5, and exactly 360 stays as it
    // is.
    EXPECT_FLOAT_EQ(ClampAngle(725.0f), 365.0f);
    EXPECT_FLOAT_EQ(ClampAngle(-400.0f), -40.0f);
    EXPECT_FLOAT_EQ(ClampAngle(360.0f), 360.0f);
    EXPECT_FLOAT_EQ(ClampAngle(0.0f), 0.0f);
    // Sides 1 to 3 turn into 360 - 90 * side; 0 and values outside the range give 0.
    const int sides[][2] = {{0, 0}, {1, 270}, {2, 180}, {3, 90}, {4, 0}, {-1, 0}};
    for (const auto& s : sides) {
        EXPECT_EQ(ConvertDamageSideToAngle(s[0]), s[1]);
    }
    // The scale has a limit: -22.5 gives -0.5, and at that rate 90 would be 2, but the result is
    // 1.
    EXPECT_FLOAT_EQ(NormalizeAttackAngleForAnimation(90.0f), 1.0f);
    EXPECT_FLOAT_EQ(NormalizeAttackAngleForAnimation(-22.5f), -0.5f);
    EXPECT_FLOAT_EQ(ConverAttackAngleForCamera(90.0f), -15.0f);
}

TEST(DirectionUtils, YawToFacing) {
    // The borders are not symmetric: 45 already belongs to Right, while 315 still belongs to Left.
    // A negative yaw is wrapped first, so -90 counts as 270.
    const std::pair<float, Direction> cases[] = {{44.9f, Direction::Up},     {45.0f, Direction::Right},
                                                 {315.0f, Direction::Left},  {315.5f, Direction::Up},
                                                 {-90.0f, Direction::Left},  {180.0f, Direction::Down},
                                                 {134.9f, Direction::Right}, {0.0f, Direction::Up}};
    for (const auto& [yaw, facing] : cases) {
        EXPECT_EQ(static_cast<Direction>(DirectionValueFromYaw(yaw)), facing) << yaw;
    }
    EXPECT_EQ(DirectionFromRotation<Direction>(Platform::Quaternion::Euler(0, 270, 0)), Direction::Left);
}

TEST(DirectionUtils, SetDirectionReplacesYawOnly) {
    Platform::Quaternion q = Platform::Quaternion::Euler(10, 30, 5);
    SetDirection(q, Direction::Down);
    const Platform::Vector3 e = q.eulerAngles();
    // The angles pass through a quaternion and back, so they are compared with a tolerance.
    EXPECT_NEAR(e.x, 10.0f, 1e-3f);
    EXPECT_NEAR(e.y, 180.0f, 1e-3f);
    EXPECT_NEAR(e.z, 5.0f, 1e-3f);
}

// A unit view stand-in with the interface the shot geometry reads.
struct FakeFx {
    Platform::Transform* point = nullptr;
    Platform::Transform* effectPoint = nullptr;
};
struct FakeWeapon {
    Platform::Transform* spawn = nullptr;
    FakeFx* fx = nullptr;
    Platform::Transform* GetSpawnBulletPoint() const { return spawn; }
    FakeFx* GetWeaponFx() const { return fx; }
};
// The tests fill this struct by position: body, chest, hit, weapon, facing. The first three have
// the same type, so reordering them would still compile and quietly change what the tests measure.
struct FakeUnit {
    Platform::Transform* body = nullptr;
    Platform::Transform* chest = nullptr;
    Platform::Transform* hit = nullptr;
    FakeWeapon* weapon = nullptr;
    Direction facing = Direction::Up;
    Platform::Transform* GetTransform() const { return body; }
    Platform::Transform* GetChestPoint() const { return chest; }
    Platform::Transform* GetHitPoint() const { return hit; }
    FakeWeapon* GetWeapon(bool) const { return weapon; }
    Direction GetDirection() const { return facing; }
};

class Shots : public ::testing::Test {
  protected:
    Platform::Transform& At(const char* name, Platform::Vector3 p) {
        // The engine owns the object, so the returned transform stays usable until the test ends.
        Platform::Transform& t = engine.CreateObject(name).transform();
        t.SetPosition(p);
        return t;
    }
    Platform::Engine engine;
};

TEST_F(Shots, AttackAngleUsesChestAndHitPointsOnlyTogether) {
    FakeUnit shooter{&At("s", {0, 0, 0}), &At("chest", {0, 1, 0})};
    FakeUnit target{&At("t", {0, 1, 1})};
    // A chest point without a hit point: both transform positions.
    EXPECT_NEAR(GetAttackAngle(&shooter, &target), 45.0f, 1e-3f);
    // With both points present the line runs from (0, 1, 0) to (0, 1, 5), which is level. Before,
    // the bodies gave 1 up over 1 forward, or 45 degrees; the chest point alone would already have
    // given 0.
    target.hit = &At("hit", {0, 1, 5});
    EXPECT_NEAR(GetAttackAngle(&shooter, &target), 0.0f, 1e-4f);
    // The unit type is spelled out because it cannot be deduced from a null pointer.
    EXPECT_EQ(GetAttackAngle<FakeUnit>(nullptr, &target), 0.0f);
}

TEST_F(Shots, CoincidentPointsGiveAttackAngleZero) {
    FakeUnit a{&At("a", {1, 1, 1})};
    FakeUnit b{&At("b", {1, 1, 1})};
    // Two equal positions have no direction between them, and normalising a zero vector by plain
    // division would produce NaN.
    const float angle = GetAttackAngle(&a, &b);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_EQ(angle, 0.0f);
}

TEST_F(Shots, HitPointAndTargetDirection) {
    FakeFx fx;
    FakeWeapon weapon{&At("muzzle", {0, 1.5f, 0}), &fx};
    FakeUnit shooter{&At("s", {0, 0, 0})};
    shooter.weapon = &weapon;
    FakeUnit target{&At("t", {4, 0, 0})};
    // Without a hit point the target's own position is used, raised to the muzzle's height of 1.5.
    EXPECT_EQ(GetHitPointPosition(&shooter, &target), Platform::Vector3(4, 1.5f, 0));
    // The vector points from the target back to the shooter, 0 - 4 = -4, and is not normalised.
    EXPECT_EQ(GetTargetDirection(&shooter, &target), Platform::Vector3(-4, 0, 0));
    fx.point = &At("fxPoint", {1, 0, 0});
    fx.effectPoint = &At("fxEffect", {2, 0, 0});
    // The effect point now replaces the shooter's position: 2 - 4 = -2. Measuring from fx.point at
    // 1 would have given -3.
    EXPECT_EQ(GetTargetDirection(&shooter, &target), Platform::Vector3(-2, 0, 0));
    target.hit = &At("hit", {4, 2, 0});
    EXPECT_EQ(GetHitPointPosition(&shooter, &target), Platform::Vector3(4, 2, 0));
    EXPECT_EQ(GetTargetDirection<FakeUnit>(&shooter, nullptr), Platform::Vector3::zero());
}

TEST_F(Shots, GetRotationLooksLevelAndLeavesTheTransform) {
    Platform::Transform& src = At("src", {0, 0, 0});
    // The height difference of 10 is dropped before looking, so the pitch stays 0. The rotation is
    // only returned; applying it is up to the caller.
    const Platform::Quaternion q = GetRotation(&src, {0, 10, 5});
    EXPECT_NEAR(q.eulerAngles().x, 0.0f, 1e-3f);
    EXPECT_EQ(src.rotation(), Platform::Quaternion::identity());
    EXPECT_NEAR(GetRotation(&src, {5, 0, 0}).eulerAngles().y, 90.0f, 1e-3f);
    BrasskeepTest::CaptureLog log;
    EXPECT_EQ(GetRotation(nullptr, {}), Platform::Quaternion::identity());
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Shots, GroundPointUnderTheScreenAndObjectUnderTheCursor) {
    engine.screen() = {800, 600, 160};
    engine.layers().Define(8, "Cell");
    Platform::GameObject& rig = engine.CreateObject("rig");
    rig.transform().SetPosition({0, 1, 0});
    Platform::GameObject& camObject = rig.AddChild("cam");
    Platform::Camera& cam = camObject.AddComponent<Platform::Camera>();
    camObject.transform().SetPosition({0, 11, -10});
    camObject.transform().LookAt(Platform::Vector3(0, 1, 0));
    const Platform::Vector3 centre(400, 300, 0);
    const Platform::Vector3 ground = ScreenPointToWorld(centre, &cam);
    // The centre ray passes through (0, 1, 0), so z is 0 only if the ray is cut at height 1, the
    // height of the rig that carries the camera.
    EXPECT_NEAR(ground.y, 1.0f, 1e-4f);
    EXPECT_NEAR(ground.z, 0.0f, 1e-3f);
    EXPECT_EQ(ScreenPointToWorld(centre, nullptr), Platform::Vector3::zero());
    camObject.transform().LookAt(Platform::Vector3(0, 11, 10));  // looking level: never meets the plane
    EXPECT_EQ(ScreenPointToWorld(centre, &cam), Platform::Vector3::zero());

    camObject.transform().LookAt(Platform::Vector3(0, 1, 0));
    Platform::GameObject& cell = engine.CreateObject("cell");
    cell.SetLayer(8);
    cell.transform().SetPosition({0, 1, 0});
    cell.AddComponent<Platform::BoxCollider>();
    // The pointer source is shared by the whole program, which is why the test takes it away again
    // at the end.
    SetPointerPositionSource([] { return Platform::Vector3(400, 300, 0); });
    EXPECT_EQ(GetObjectUnderCursor(&cam, {}, engine.layers().GetMask({"Cell"})), &cell);
    EXPECT_EQ(GetObjectUnderCursor(&cam, {}, 1 << 9), nullptr);
    // The second argument shifts the pointer: 400 + 300 puts it at x = 700, well off the cell.
    EXPECT_EQ(GetObjectUnderCursor(&cam, {300, 0, 0}, engine.layers().GetMask({"Cell"})), nullptr);
    SetPointerPositionSource(nullptr);
}

}  // namespace
}  // namespace Utils
