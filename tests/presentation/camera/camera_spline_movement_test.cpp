/*
 * Flies a camera rig along a spline built from child objects and checks the order, timing and end
 * of the flight. The Spline turns its children into timed nodes for the interpolator,
 * CameraSplineMovement holds the list of splines, and CameraMovement starts a flight by its index
 * in that list. A flight can be carried to an anchor, which moves the spline object for its
 * duration, and the object is back in its place when the flight ends.
 */
#include "presentation/camera/camera_spline_movement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scene/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/spline/spline_interpolator.h"
#include "presentation/camera/camera_movement.h"

namespace BrasskeepClient {
namespace {

using Platform::Vector3;

constexpr float kFrame = 0.02f;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A rig at the origin with a spline of three points named out of numeric order.
class SplineFlight : public ::testing::Test {
  protected:
    SplineFlight() {
        Platform::GameObject& splineObject = engine.CreateObject("Spline");
        // The points are created in neither numeric nor name order, so a spline that kept the
        // order of creation would fail the order test.
        for (const auto& [name, at] : std::vector<std::pair<std::string, Vector3>>{
                 {"P2", {6.0f, 0.0f, 0.0f}}, {"P10", {4.0f, 0.0f, 2.0f}}, {"P1", {2.0f, 0.0f, 0.0f}}}) {
            Platform::GameObject& point = engine.CreateObject(name);
            point.transform().SetParent(&splineObject.transform(), false);
            point.transform().SetLocalPosition(at);
        }
        spline = &splineObject.AddComponent<Spline>();
        spline->moveTime = 6.0f;

        Platform::GameObject& root = engine.CreateObject("CameraRig");
        Platform::GameObject& camera = engine.CreateObject("Main Camera");
        camera.transform().SetParent(&root.transform(), false);
        camera.transform().SetLocalPosition({0.0f, 12.0f, -12.0f});
        camera.AddComponent<Platform::Camera>();
        interpolator = &root.AddComponent<Platform::SplineInterpolator>();
        flight = &root.AddComponent<CameraSplineMovement>();
        flight->splines = {spline};
        rig = &root.AddComponent<CameraMovement>();
    }

    Platform::Engine engine;
    Spline* spline = nullptr;
    Platform::SplineInterpolator* interpolator = nullptr;
    CameraSplineMovement* flight = nullptr;
    CameraMovement* rig = nullptr;
};

TEST_F(SplineFlight, ControlPointsAreInNameOrderAndTheSplineHidesItself) {
    std::vector<std::string> names;
    for (const Platform::Transform* t : spline->CreateTransforms()) {
        names.push_back(t->name());
    }
    // Names are compared as text: "P10" comes before "P2" because '1' sorts before '2'. The flight
    // therefore passes P1, P10 and P2.
    EXPECT_EQ(names, (std::vector<std::string>{"P1", "P10", "P2"}));
    EXPECT_FALSE(spline->gameObject().activeSelf());
    EXPECT_FALSE(flight->enabled());
}

TEST_F(SplineFlight, PointTimesSpreadOverTheMoveTimeWithAndWithoutClosing) {
    struct Case {
        bool autoClose;
        std::vector<float> times;
    };
    // Three points give four nodes because the rig's own place is the first. Open, the 6 seconds
    // are split into three gaps of 2; closing adds a fifth node and makes four gaps of 1.5.
    for (const Case& c :
         {Case{false, {0.0f, 2.0f, 4.0f, 6.0f}}, Case{true, {0.0f, 1.5f, 3.0f, 4.5f, 6.0f}}}) {
        spline->autoClose = c.autoClose;
        // The same interpolator is prepared twice, so the second call must replace the nodes of
        // the first and not add to them.
        spline->PrepareInterpolator(interpolator, &rig->transform());
        std::vector<float> times;
        for (const Platform::SplineNode& node : interpolator->nodes()) {
            times.push_back(node.time);
        }
        EXPECT_EQ(times, c.times) << "autoClose " << c.autoClose;
    }
}

TEST_F(SplineFlight, AFlightPassesItsKeysAtTheirTimesAndEndsOnce) {
    Platform::GameObject& anchor = engine.CreateObject("Anchor");
    anchor.transform().SetPosition({0.0f, 0.0f, 10.0f});
    // The anchor at (0, 0, 10) shifts every point by 10 along z, so P10 at (4, 0, 2) is passed at
    // (4, 0, 12).
    rig->StartSplineMove(0, &anchor.transform());
    EXPECT_TRUE(rig->IsMove());
    EXPECT_TRUE(rig->IsSaved());
    // The points carried to the anchor: P1, P10, P2 at 2, 4 and 6 seconds.
    const std::vector<Vector3> keys{{2.0f, 0.0f, 10.0f}, {4.0f, 0.0f, 12.0f}, {6.0f, 0.0f, 10.0f}};
    for (const Vector3& key : keys) {
        // 100 frames of 0.02 seconds are the 2 seconds between one key and the next.
        engine.StepFrames(100, kFrame);
        ExpectNear(rig->transform().position(), key, 1e-2f);
        // Holds at the third key too: the rig is within tolerance of it, but the flight has not
        // ended yet.
        EXPECT_TRUE(rig->IsMove());
    }
    engine.Step(kFrame);  // the summed frame times reach the last key
    EXPECT_FALSE(rig->IsMove());
    EXPECT_FALSE(flight->IsMove());
    EXPECT_FALSE(interpolator->enabled());
    // The spline was carried to the anchor for the flight, so being at zero shows that it was put
    // back.
    ExpectNear(spline->transform().position(), Vector3::zero(), 0.0f);
    // The end came once: a spline put elsewhere afterwards stays there.
    spline->transform().SetPosition({1.0f, 2.0f, 3.0f});
    engine.StepFrames(50, kFrame);
    ExpectNear(spline->transform().position(), {1.0f, 2.0f, 3.0f}, 0.0f);
    ExpectNear(rig->transform().position(), keys.back(), 1e-2f);
}

TEST_F(SplineFlight, AnIdOutOfRangeStartsNothing) {
    // The list holds one spline, so 0 is the only valid id and these are its neighbours on either
    // side.
    for (const int id : {-1, 1}) {
        rig->StartSplineMove(id, nullptr);
        EXPECT_FALSE(rig->IsMove()) << id;
    }
}

}  // namespace
}  // namespace BrasskeepClient
