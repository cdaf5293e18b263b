/*
 * Checks how a transform combines its parent's scale, rotation and position, and how rotations and
 * the active flag behave. The expected values follow a left-handed system with y up, where a turn
 * of 90 degrees about y takes forward to right and right to back.
 */
#include "platform/scene/transform.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "tests/platform/math/expect_vector.h"

namespace Platform {
namespace {

TEST(Transform, WorldPoseComposesParentsAndSetParentKeepsOrNotTheWorldPose) {
    Engine engine;
    GameObject& parent = engine.CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    parent.transform().SetLocalScale({2, 2, 2});
    GameObject& child = parent.AddChild("child");
    // Scale comes first, then rotation, then position: (0, 0, 1) doubles to (0, 0, 2), turns to
    // (2, 0, 0) and moves to (12, 0, 0).
    child.transform().SetLocalPosition({0, 0, 1});
    ExpectNear(child.transform().position(), {12, 0, 0});
    ExpectNear(child.transform().forward(), Vector3::right());

    GameObject& loose = engine.CreateObject("loose");
    loose.transform().SetPosition({1, 1, 1});
    // By default the world pose is kept, so the local values are recomputed; the local scale, for
    // one, must become 0.5 under a parent of scale 2.
    loose.transform().SetParent(&parent.transform());
    ExpectNear(loose.transform().position(), {1, 1, 1});
    ExpectNear(loose.transform().lossyScale(), {1, 1, 1});

    GameObject& kept = engine.CreateObject("kept");
    kept.transform().SetLocalPosition({1, 0, 0});
    // With false the local pose is kept and the object moves in the world: (1, 0, 0) doubles,
    // turns to (0, 0, -2) and lands at (10, 0, -2).
    kept.transform().SetParent(&parent.transform(), false);
    ExpectNear(kept.transform().localPosition(), {1, 0, 0});
    ExpectNear(kept.transform().position(), {10, 0, -2});
    EXPECT_EQ(parent.childCount(), 3u);
    // A parent can't be placed under its own child, as that would close a cycle.
    EXPECT_THROW(parent.transform().SetParent(&child.transform()), std::invalid_argument);
}

TEST(Transform, LookAtRotateAndRotateAround) {
    Engine engine;
    Transform& t = engine.CreateObject("t").transform();
    t.LookAt(Vector3(5, 0, 0));
    ExpectNear(t.forward(), Vector3::right());
    t.Rotate({0, 90, 0});
    ExpectNear(t.forward(), Vector3::back());
    t.SetPosition({1, 0, 0});
    // The turn moves the position around the centre and also rotates the object, so forward goes
    // from back to left.
    t.RotateAround(Vector3::zero(), Vector3::up(), 90);
    ExpectNear(t.position(), {0, 0, -1});
    ExpectNear(t.forward(), Vector3::left());
}

TEST(Transform, ActiveInHierarchyFollowsParents) {
    Engine engine;
    GameObject& parent = engine.CreateObject("p");
    GameObject& child = parent.AddChild("c");
    parent.SetActive(false);
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_EQ(engine.scenes().GetActiveScene().rootCount(), 1u);
}

}  // namespace
}  // namespace Platform
