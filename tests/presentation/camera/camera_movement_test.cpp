/*
 * Drives a camera rig through a real engine, mostly by queueing touch or key frames and stepping
 * 0.02 seconds at a time, then reads back the poses of the root and its child camera. Panning,
 * turning and following the ground act on the root, while zoom and the saved pose are read from
 * the camera's local transform. Automatic moves, glides and snaps need further steps after the
 * call or gesture that starts them, so the tests keep stepping before they check the end pose.
 */
#include "presentation/camera/camera_movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/input/input_manager.h"
#include "platform/core/engine.h"
#include "platform/input/touch_frames.h"
#include "platform/physics/collider.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {
namespace {

using Platform::InputFrame;
using Platform::Touch;
using Platform::TouchPhase;
using Platform::Vector2;
using Platform::Vector3;

constexpr float kFrame = 0.02f;
// The fixture defines this layer as "Cell", and the height test puts its cell object on it; both
// must use the same number.
constexpr int kCellLayer = 8;

// A rig over the origin with its camera behind and above it, and the scene's pointer model.
class Rig : public ::testing::Test {
  protected:
    Rig() {
        engine.input().SetPlatform(Platform::RuntimePlatform::Android);
        engine.layers().Define(kCellLayer, "Cell");
        input = &engine.CreateObject("Input").AddComponent<InputManager>();
        Platform::GameObject& root = engine.CreateObject("CameraRig");
        Platform::GameObject& camera = engine.CreateObject("Main Camera");
        camera.transform().SetParent(&root.transform(), false);
        // This height does not last: once CameraMovement has been added, the camera stands at the
        // default zoom, y 16.48, which the first test reads without a single step.
        camera.transform().SetLocalPosition({0.0f, 12.0f, -12.0f});
        camera.AddComponent<Platform::Camera>().fieldOfView = 40.0f;
        rig = &root.AddComponent<CameraMovement>();
        rig->allowZoom = true;
        rig->allowRotation = true;
    }

    Platform::Transform& Root() { return rig->transform(); }
    Platform::Transform& Camera() { return *rig->GetMainCameraTransform(); }

    // A ground box of the bounds, its top at height 0.
    void AddBounds(Vector3 centre, Vector3 size) {
        Platform::GameObject& box = engine.CreateObject("Bounds");
        box.transform().SetPosition(centre);
        box.AddComponent<Platform::BoxCollider>().size = size;
        rig->AddLevelBound(box.GetComponent<Platform::BoxCollider>());
    }

    // Runs one engine step for each queued frame. The extra steps come after the queue is used up,
    // which gives a snap or zoom time to settle.
    void Play(const std::vector<InputFrame>& frames, int extraFrames = 0) {
        Platform::TouchFrames::Queue(engine.input(), frames);
        for (std::size_t k = 0; k < frames.size() + static_cast<std::size_t>(extraFrames); ++k) {
            engine.Step(kFrame);
        }
    }

    // Frames until the rig's automatic move ends; fails past the limit.
    int FramesUntilStill(int limit = 100) {
        // At least one step is taken even if the rig is already still, so the smallest result is
        // 1. The step that ends the move is counted.
        for (int k = 1; k <= limit; ++k) {
            engine.Step(kFrame);
            if (!rig->IsMove()) {
                return k;
            }
        }
        ADD_FAILURE() << "still moving after " << limit << " frames";
        // The failure is recorded without stopping the test, so the caller still gets a number to
        // go on with.
        return limit;
    }

    static InputFrame Fingers(std::vector<Touch> touches) {
        InputFrame frame;
        frame.touches = std::move(touches);
        return frame;
    }

    Platform::Engine engine;
    InputManager* input = nullptr;
    CameraMovement* rig = nullptr;
};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(Rig, StartsAtTheDefaultZoomWithInvertedLimitsReadAsARange) {
    EXPECT_FLOAT_EQ(Camera().localPosition().y, 16.48f);
    // maxZoom 8 under minZoom 20.75: the range between them, not an empty one.
    EXPECT_TRUE(rig->IsInsideZoomRange());
    // 25 is above both limits, so it is outside whichever of the two is taken as the upper one.
    Camera().SetLocalPosition({0.0f, 25.0f, -12.0f});
    EXPECT_FALSE(rig->IsInsideZoomRange());
}

TEST_F(Rig, AMoveToAUnitPausesInputAndEndsOnTheUnitsPointInTheMoveTime) {
    Platform::GameObject& unit = engine.CreateObject("Unit");
    unit.transform().SetPosition({6.0f, 0.0f, 4.0f});
    rig->MoveTo(&unit, false, true);
    EXPECT_TRUE(rig->IsMove());
    std::vector<float> distances;
    for (int k = 0; k < 5; ++k) {
        engine.Step(kFrame);
        distances.push_back(Vector3::Distance(Root().position(), unit.transform().position()));
    }
    // Every frame must bring the rig strictly nearer, which rules out a stall or an overshoot in
    // the first 0.1 seconds.
    for (std::size_t k = 1; k < distances.size(); ++k) {
        EXPECT_LT(distances[k], distances[k - 1]) << "frame " << k;
    }
    const int frames = 5 + FramesUntilStill();
    // The move time is 0.15 seconds, or 7.5 frames. Two frames of slack allow for whole steps, so
    // 9 frames (0.18 seconds) pass and 10 do not.
    EXPECT_LE(frames * kFrame, 0.15f + 2 * kFrame);
    ExpectNear(Root().position(), {6.0f, 0.0f, 4.0f});
    EXPECT_FALSE(rig->IsMove());
}

TEST_F(Rig, AForcedMoveIsImmediateAndANullObjectIsIgnored) {
    rig->MoveTo(Vector3{3.0f, 0.0f, -2.0f}, true, false);
    EXPECT_FALSE(rig->IsMove());
    ExpectNear(Root().position(), {3.0f, 0.0f, -2.0f}, 0.0f);
    // The cast selects the overload that takes an object, since MoveTo also accepts a point.
    rig->MoveTo(static_cast<const Platform::GameObject*>(nullptr), false, false);
    EXPECT_FALSE(rig->IsMove());
}

TEST_F(Rig, TheRigFollowsTheHeightOfTheCellObjectUnderIt) {
    Platform::GameObject& cell = engine.CreateObject("Cell");
    cell.SetLayer(kCellLayer);
    cell.transform().SetPosition({0.0f, 0.75f, 0.0f});
    // The box is 0.2 thick, so its top is at 0.85. The rig is expected at 0.75, which is the
    // height of the object and not of its surface.
    cell.AddComponent<Platform::BoxCollider>().size = {2.0f, 0.2f, 2.0f};
    engine.StepFrames(10, kFrame);
    EXPECT_NEAR(Root().position().y, 0.75f, 1e-3f);
}

TEST_F(Rig, ASavedPoseIsRestoredExactlyAndASecondSaveKeepsTheFirst) {
    // Uses up the save made at creation, so that the next call really finds nothing to restore.
    rig->RestoreTransform(false);  // the pose saved at creation
    EXPECT_FALSE(rig->IsSaved());
    rig->RestoreTransform(true);  // nothing saved: nothing happens
    EXPECT_FALSE(rig->IsRestores());

    const Vector3 position = Camera().localPosition();
    const Platform::Quaternion rotation = Camera().localRotation();
    rig->SaveTransform(false);
    // Moves the camera away between the two saves. If the second save replaced the first, the
    // restore would lead back to this zoom pose and the position check below would fail.
    rig->InputGoToZoom({1.0f, 10.0f, -9.0f}, true);
    rig->SaveTransform(false);
    // With true the restore is a timed move, so the saved pose is reached only after some frames.
    rig->RestoreTransform(true);
    EXPECT_TRUE(rig->IsMove());
    const int frames = FramesUntilStill();
    EXPECT_LE(frames * kFrame, 0.15f + 2 * kFrame);
    ExpectNear(Camera().localPosition(), position, 1e-5f);
    // The dot product of two unit quaternions is 1 when they hold the same rotation with the same
    // sign.
    EXPECT_NEAR(Platform::Quaternion::Dot(Camera().localRotation(), rotation), 1.0f, 1e-5f);
    EXPECT_FALSE(rig->IsSaved());
}

TEST_F(Rig, JumpTurnsAQuarterAlsoWhileLockedButNotDuringATurn) {
    rig->SetLockInput(true);
    InputFrame jump;
    jump.keysHeld = {"Jump"};
    // The empty frame releases the key, so the second Jump is a new press. It comes within 0.08
    // seconds, while the first turn is still running; if it counted, the rig would end at 180
    // degrees instead of 90.
    Play({jump, InputFrame{}, jump, InputFrame{}});
    EXPECT_TRUE(rig->IsRotate());
    engine.StepFrames(10, kFrame);
    EXPECT_FALSE(rig->IsRotate());
    EXPECT_NEAR(Root().eulerAngles().y, 90.0f, 0.05f);
}

TEST_F(Rig, AOneFingerPanMovesTheRigAgainstTheFingerAndGlidesAfterRelease) {
    // The finger goes 200 pixels to the right, so the rig has to go towards negative x.
    Play(Platform::TouchFrames::Drag({{0, {640, 360}, {840, 360}}}, 10));
    const float afterRelease = Root().position().x;
    EXPECT_LT(afterRelease, -0.5f);
    EXPECT_NEAR(Root().position().z, 0.0f, 1e-3f);
    // The glide carries on the same way and dies away.
    std::vector<float> steps;
    float last = afterRelease;
    for (int k = 0; k < 30; ++k) {
        engine.Step(kFrame);
        // The rig moves towards negative x, so last minus current is positive for as long as the
        // glide goes the same way.
        steps.push_back(last - Root().position().x);
        last = Root().position().x;
    }
    EXPECT_GT(steps.front(), 0.0f);
    EXPECT_LT(steps.back(), 1e-6f);
    EXPECT_LT(last, afterRelease);
    // No bounds were added, so every point counts as inside and the last inside point keeps up
    // with the rig.
    EXPECT_EQ(rig->lastPositionInBox(), Root().position());
}

TEST_F(Rig, APanIsTurnedWithTheRig) {
    // The turn is immediate, so the drag starts with the rig already at 90 degrees. Unturned, this
    // upward drag would move it along z; now the movement has to show up in x.
    rig->Rotate(90.0f, false, true);
    Play(Platform::TouchFrames::Drag({{0, {640, 360}, {640, 560}}}, 10));
    // A finger moving up the screen pulls the ground towards the viewer, who looks along +x.
    EXPECT_LT(Root().position().x, -0.5f);
    EXPECT_NEAR(Root().position().z, 0.0f, 1e-2f);
}

TEST_F(Rig, APanLeavingTheBoundsStiffensAndReturnsToTheLastPointInside) {
    // The edges are at x = -2 and 2 but at z = -20 and 20, so a sideways drag can only leave
    // through an x edge.
    AddBounds({0.0f, 0.0f, 0.0f}, {4.0f, 2.0f, 40.0f});
    Play(Platform::TouchFrames::Drag({{0, {640, 360}, {1240, 360}}}, 30));
    // Past the edge at x = -2 each step is divided by ten times the distance out.
    EXPECT_LT(Root().position().x, -2.0f);
    // At 0.5 outside, a step is divided by 5, so even a 600 pixel drag gets less than 0.6 past the
    // edge.
    EXPECT_GT(Root().position().x, -2.6f);
    // Read before the return begins, to have the target that the rig's final position is compared
    // with.
    const Vector3 inside = rig->lastPositionInBox();
    EXPECT_GE(inside.x, -2.0f);
    FramesUntilStill();
    ExpectNear(Root().position(), inside);
    EXPECT_TRUE(rig->IsInsideBox(Root().position()));
}

TEST_F(Rig, AGlideTowardsTheEdgeStopsInsideTheBounds) {
    AddBounds({0.0f, 0.0f, 0.0f}, {3.0f, 2.0f, 40.0f});
    // 120 pixels in 3 steps is a quick flick that is let go before the edge at x = -1.5, leaving
    // the rest of the way to the glide.
    Play(Platform::TouchFrames::Drag({{0, {640, 360}, {760, 360}}}, 3));
    for (int k = 0; k < 40; ++k) {
        engine.Step(kFrame);
        // Checked on every frame, because a glide that left the bounds and came back would look
        // right at the end.
        ASSERT_TRUE(rig->IsInsideBox(Root().position())) << "frame " << k;
    }
    EXPECT_FALSE(rig->momentum().IsMomentumLeft());
}

TEST_F(Rig, WithoutBoundsEveryPointIsInside) {
    EXPECT_TRUE(rig->IsInsideBox({1e6f, 0.0f, -1e6f}));
    AddBounds({0.0f, 0.0f, 0.0f}, {4.0f, 2.0f, 4.0f});
    EXPECT_TRUE(rig->IsInsideBox({1.0f, 50.0f, 1.0f}));  // height is not tested
    EXPECT_FALSE(rig->IsInsideBox({3.0f, 0.0f, 0.0f}));
}

TEST_F(Rig, ATwoFingerPinchZoomsInAndTheCameraStaysInTheZoomRange) {
    const float start = Camera().localPosition().y;
    // The fingers spread from 200 to 600 pixels apart. Zooming in lowers the camera, so its y has
    // to fall.
    Play(Platform::TouchFrames::Drag({{0, {540, 360}, {340, 360}}, {1, {740, 360}, {940, 360}}}, 10), 2);
    const float after = Camera().localPosition().y;
    EXPECT_LT(after, start);
    EXPECT_TRUE(rig->IsInsideZoomRange());
}

TEST_F(Rig, ATwoFingerTwistTurnsTheRigAndSnapsToTheNextQuarterWhenLifted) {
    // A quarter turn of the fingers about the screen's middle, in small steps.
    std::vector<InputFrame> frames;
    const Vector2 centre{640, 360};
    const float radius = 150.0f;
    auto at = [&](float degrees) {
        const float r = degrees * 3.14159265f / 180.0f;
        // The two fingers stay opposite each other, 300 pixels apart around a fixed middle, so the
        // gesture has no pinch or pan in it and only the angle changes.
        return std::vector<Vector2>{centre + Vector2{std::cos(r), std::sin(r)} * radius,
                                    centre - Vector2{std::cos(r), std::sin(r)} * radius};
    };
    std::vector<Vector2> previous = at(0.0f);
    frames.push_back(
        Fingers({{0, previous[0], {}, TouchPhase::Began}, {1, previous[1], {}, TouchPhase::Began}}));
    for (int s = 1; s <= 10; ++s) {
        // Ten steps of 3 degrees make 30 degrees in all; each moves a finger by about 7.9 pixels.
        const std::vector<Vector2> now = at(3.0f * static_cast<float>(s));
        frames.push_back(Fingers({{0, now[0], now[0] - previous[0], TouchPhase::Moved},
                                  {1, now[1], now[1] - previous[1], TouchPhase::Moved}}));
        previous = now;
    }
    Play(frames);
    EXPECT_EQ(rig->gestureState(), CameraMovement::GestureState::Rotating);
    const float turned = Root().eulerAngles().y;
    // The rig must be off a quarter here, or the snap below would have nothing to do.
    EXPECT_GT(std::fmod(turned, 90.0f), 1.0f);
    // The fingers lift where they last were, with no movement, so this frame adds no twist. The 12
    // extra frames, 0.24 seconds, are for the snap.
    Play({Fingers({{0, previous[0], {}, TouchPhase::Ended}, {1, previous[1], {}, TouchPhase::Ended}})}, 12);
    const float snapped = Root().eulerAngles().y;
    // The added 0.5 keeps the remainder away from the wrap at 90: an angle of 89.98 gives 0.48,
    // close to 0.5, where the plain remainder would be 89.98.
    EXPECT_NEAR(std::fmod(snapped + 0.5f, 90.0f), 0.5f, 0.1f);
    EXPECT_LT(std::fabs(snapped - turned), 90.0f);
}

TEST(RigVector, AMoveIsTurnedIntoTheRootsAxes) {
    // The x part goes to cos 90 = 0 and the z part to sin 90 = 1, which fixes the direction of the
    // turn as well as its size.
    const Vector3 v = CameraMovement::Rotate({1.0f, 0.0f, 0.0f}, 90.0f);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace BrasskeepClient
