/*
 * Checks the ray and capsule queries of Physics against small scenes whose distances can be worked
 * out by hand. One fixture sets a camera above a ground plane, a unit and a crate, and turns
 * screen points into rays for Raycast and RaycastAll. The other sends a capsule or a ray along +z
 * past shapes on separate layers. Each test gets a fresh engine filled by its fixture's
 * constructor, so a test may move, disable or add objects freely. Layer masks decide which
 * colliders a query can see, and several tests repeat one ray with different masks to prove it.
 */
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scene/camera.h"

namespace Platform {
namespace {

// The camera stands at (0, 10, -10) and looks down at the origin at 45 degrees. Ground and unit
// have a layer each, so one ray can be asked about either of them.
class PickingScene : public ::testing::Test {
  protected:
    PickingScene() {
        engine.screen() = {800, 600, 160.0f};
        engine.layers().Define(8, "Cell");
        engine.layers().Define(9, "Units");
        GameObject& cam = engine.CreateObject("Camera");
        cam.SetTag("MainCamera");
        cam.AddComponent<Camera>();
        cam.transform().SetPosition({0, 10, -10});
        // LookAt works from the current position, so the camera has to be moved first.
        cam.transform().LookAt(Vector3::zero());

        GameObject& ground = engine.CreateObject("Ground");
        ground.SetLayer(8);
        ground.AddComponent<PlaneCollider>();
        GameObject& unit = engine.CreateObject("Unit");
        unit.SetLayer(9);
        unit.transform().SetPosition({0, 1, 0});
        unit.AddComponent<CapsuleCollider>();
        // The crate is given neither the "Cell" nor the "Units" layer, so casts with those masks
        // pass it by. It matters to the test that casts without a mask.
        GameObject& crate = engine.CreateObject("Crate");
        crate.transform().SetPosition({3, 0.5f, 0});
        crate.AddComponent<BoxCollider>();
    }
    Engine engine;
};

TEST_F(PickingScene, RayThroughAScreenPixelHitsOnlyTheRequestedLayer) {
    Camera* cam = Camera::main(engine);
    ASSERT_NE(cam, nullptr);
    // The point has x = 0, straight ahead of a camera that is not turned sideways, so it lands on
    // the middle column: 800 / 2 = 400.
    const Vector3 pixel = cam->WorldToScreenPoint({0, 1, 0});
    EXPECT_NEAR(pixel.x, 400.0f, 1e-2f);
    const Ray ray = cam->ScreenPointToRay(pixel);

    const auto unit = Physics::Raycast(engine, ray, Physics::INFINITE, engine.layers().GetMask({"Units"}));
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->gameObject().name(), "Unit");
    // The same ray must now pass through the unit. It falls 9 for every 10 it goes forward, so it
    // leaves y = 10 and meets the ground at about z = 1.11, beyond the unit.
    const auto cell = Physics::Raycast(engine, ray, Physics::INFINITE, engine.layers().GetMask({"Cell"}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->gameObject().name(), "Ground");
    EXPECT_NEAR(cell->point.y, 0.0f, 1e-4f);
    EXPECT_GT(cell->distance, unit->distance);
    EXPECT_NEAR(cell->normal.y, 1.0f, 1e-4f);
    // Nothing in the scene sits on layer 20, so a ray that crosses both unit and ground still
    // reports no hit.
    EXPECT_FALSE(Physics::Raycast(engine, ray, Physics::INFINITE, 1 << 20));
}

TEST_F(PickingScene, ScreenPointPicksTheFrontColliderOfTheAskedLayerThroughAUnitInFront) {
    // A raised tile of the "Cell" layer stands behind the unit, the ground behind both, on the line
    // from the camera to (0, 0, 2).
    GameObject& tile = engine.CreateObject("RaisedTile");
    tile.SetLayer(8);
    // The line drops 10 over 12 units of z. At z = 1 it has covered 11/12 of the way, which puts
    // it at y = 0.833, and the tile is centred there.
    tile.transform().SetPosition({0, 10.0f - 10.0f * 11.0f / 12.0f, 1});
    // Half a unit per side keeps the tile between y 0.583 and 1.083 and between z 0.75 and 1.25,
    // clear of the ground below and of the unit in front.
    tile.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    Camera* cam = Camera::main(engine);
    const Ray ray = cam->ScreenPointToRay(cam->WorldToScreenPoint({0, 0, 2}));

    const auto cell = Physics::Raycast(engine, ray, Physics::INFINITE, engine.layers().GetMask({"Cell"}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->gameObject().name(), "RaisedTile");
    const auto unit = Physics::Raycast(engine, ray, Physics::INFINITE, engine.layers().GetMask({"Units"}));
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->gameObject().name(), "Unit");
    std::vector<std::string> behind;
    for (const RaycastHit& hit :
         Physics::RaycastAll(engine, ray, Physics::INFINITE, engine.layers().GetMask({"Cell"}))) {
        behind.push_back(hit.gameObject().name());
    }
    // The vectors are compared in order, so RaycastAll has to list the nearer tile before the
    // ground.
    EXPECT_EQ(behind, (std::vector<std::string>{"RaisedTile", "Ground"}));
    // An inactive object no longer stops rays, so the next collider of the layer becomes the first
    // hit.
    tile.SetActive(false);
    EXPECT_EQ(Physics::Raycast(engine, ray, Physics::INFINITE, engine.layers().GetMask({"Cell"}))
                  ->gameObject()
                  .name(),
              "Ground");
}

TEST_F(PickingScene, BoxHitReportsFaceNormalDistanceAndRespectsMaxDistance) {
    // The ray runs level at y = 0.5, so it never meets the ground plane and only the crate and the
    // unit lie on its way.
    const Ray ray({10, 0.5f, 0}, {-1, 0, 0});
    const auto hit = Physics::Raycast(engine, ray);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject().name(), "Crate");
    // The crate is centred at x = 3 and one unit wide, so its near face is at 3.5, and 10 - 3.5 =
    // 6.5. The normal points back towards the ray's origin.
    EXPECT_NEAR(hit->distance, 6.5f, 1e-4f);
    EXPECT_NEAR(hit->normal.x, 1.0f, 1e-4f);
    // Six units bring the ray to x = 4, half a unit short of the face.
    EXPECT_FALSE(Physics::Raycast(engine, ray, 6.0f));
    engine.Find("Crate")->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(Physics::Raycast(engine, ray)->gameObject().name(), "Unit");
}

TEST_F(PickingScene, ScreenToWorldInvertsWorldToScreen) {
    Camera* cam = Camera::main(engine);
    const Vector3 world(2, 0.5f, 1);
    // A pixel alone fits a whole line of world points. The round trip works because the screen
    // point is passed on whole, with the depth in its z.
    const Vector3 back = cam->ScreenToWorldPoint(cam->WorldToScreenPoint(world));
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
}

// A capsule standing at the origin looks down +z at a box, a sphere and a lying capsule, each on a
// layer of its own, with a crate off the path.
class CastScene : public ::testing::Test {
  protected:
    CastScene() {
        engine.layers().Define(10, "Wall");
        engine.layers().Define(11, "Ball");
        engine.layers().Define(12, "Log");
        Place("Box", 10, {0, 1, 3}).AddComponent<BoxCollider>();
        Place("Sphere", 11, {0, 1, 6}).AddComponent<SphereCollider>().radius = 1.0f;
        // Direction 0 lays the capsule along x, across the path. Its height of 3 counts the
        // rounded ends, as the bounds test below confirms with a half length of 1.5.
        auto& log = Place("Capsule", 12, {0, 1, 9}).AddComponent<CapsuleCollider>();
        log.direction = 0;
        log.height = 3.0f;
        // The crate shares the "Wall" layer with the box, so the mask cannot keep it out of the
        // results. It is missed because its near side is at x = 4.5.
        Place("Crate", 10, {5, 1, 4}).AddComponent<BoxCollider>();
    }
    // The engine keeps the object; the returned reference lets the caller add a collider in the
    // same statement. The layer is the plain index, not a mask.
    GameObject& Place(std::string name, int layer, Vector3 at) {
        GameObject& o = engine.CreateObject(std::move(name));
        o.SetLayer(layer);
        o.transform().SetPosition(at);
        return o;
    }
    // The two points are the centres of the round ends, so with radius 0.5 the upright capsule
    // reaches from y = 0 to y = 2.
    std::vector<RaycastHit> Cast(Vector3 direction, float maxDistance, int mask) {
        return Physics::CapsuleCastAll(engine, {0, 0.5f, 0}, {0, 1.5f, 0}, 0.5f, direction, maxDistance,
                                       mask);
    }
    Engine engine;
};

TEST_F(CastScene, CapsuleCastAllMeetsTheCollidersOnItsWayNearestFirstWithinMaskAndDistance) {
    struct Expected {
        const char* name;
        float distance;
        float pointZ;  // the box's face touches along a line: its depth is what is sure
    };
    struct Case {
        const char* what;
        Vector3 direction;
        float maxDistance;
        std::vector<const char*> layers;
        std::vector<Expected> hits;
    };
    // Distance is how far the capsule travels, which is the front of the target less the capsule's
    // radius of 0.5. The box's face is at 3 - 0.5 = 2.5, giving 2.0; the sphere's front is at 6 -
    // 1 = 5, giving 4.5; the lying capsule's is at 8.5, giving 8.0.
    const Expected box{"Box", 2.0f, 2.5f};
    const Expected sphere{"Sphere", 4.5f, 5.0f};
    const Expected capsule{"Capsule", 8.0f, 8.5f};
    // A limit of 6 keeps the sphere at 4.5 and drops the capsule at 8. The direction of length 7
    // must still give 4.5, as distances are in world units and not in multiples of the vector. A
    // zero direction gives an empty list.
    const Case cases[] = {
        {"all three", {0, 0, 1}, Physics::INFINITE, {"Wall", "Ball", "Log"}, {box, sphere, capsule}},
        {"the sphere's layer left out", {0, 0, 1}, Physics::INFINITE, {"Wall", "Log"}, {box, capsule}},
        {"short of the capsule", {0, 0, 1}, 6.0f, {"Wall", "Ball", "Log"}, {box, sphere}},
        {"a direction that is not unit", {0, 0, 7}, Physics::INFINITE, {"Ball"}, {sphere}},
        {"away from them all", {0, 0, -1}, Physics::INFINITE, {"Wall", "Ball", "Log"}, {}},
        {"no direction", {0, 0, 0}, Physics::INFINITE, {"Wall", "Ball", "Log"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int mask = 0;
        for (const char* layer : c.layers) {
            // NameToLayer gives an index, while the query wants one bit per layer: "Wall" is 10,
            // so it adds 1 << 10.
            mask |= 1 << engine.layers().NameToLayer(layer);
        }
        const std::vector<RaycastHit> hits = Cast(c.direction, c.maxDistance, mask);
        // Stops this test on a wrong count, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(hits.size(), c.hits.size());
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].gameObject().name(), c.hits[i].name);
            EXPECT_NEAR(hits[i].distance, c.hits[i].distance, 1e-3f);
            EXPECT_NEAR(hits[i].point.z, c.hits[i].pointZ, 1e-3f);
            EXPECT_NEAR(hits[i].point.x, 0.0f, 1e-3f);
            EXPECT_NEAR(hits[i].normal.z, -1.0f, 1e-2f);
        }
    }
    EXPECT_FALSE(Physics::CapsuleCast(engine, {0, 0.5f, 0}, {0, 1.5f, 0}, 0.5f, {0, 0, -1}));
}

TEST_F(CastScene, ACapsuleOverlappingAColliderAtTheStartHitsItAtDistanceZeroOnItsSurface) {
    // The box fills z from 2.5 to 3.5, so a capsule starting at 2.8 has its core inside it before
    // it moves.
    const auto hits = Physics::CapsuleCastAll(engine, {0, 0.5f, 2.8f}, {0, 1.5f, 2.8f}, 0.5f, {0, 0, 1},
                                              Physics::INFINITE, engine.layers().GetMask({"Wall"}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject().name(), "Box");
    // Compared exactly: an overlap at the start is reported as 0, not as a small or negative
    // travel.
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_NEAR(hits[0].point.z, 2.8f, 1e-3f);  // inside the box: the capsule's own core point
}

TEST_F(CastScene, ACollidersBoundsAreTheWorldBoxAroundItsShape) {
    GameObject& turned = Place("Turned", 10, {10, 0, 0});
    turned.transform().SetEulerAngles({0, 45, 0});
    turned.transform().SetLocalScale({2, 1, 2});
    const Bounds box = turned.AddComponent<BoxCollider>().bounds();
    // Scaled to 2 by 2 and turned by 45 degrees, the box points a corner along x. The half
    // diagonal of its square is the root of 2, about 1.414, so 1.4 is inside and 1.5 outside.
    EXPECT_NEAR(box.extents.x, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(box.extents.y, 0.5f, 1e-4f);
    EXPECT_TRUE(box.Contains({10 + 1.4f, 0, 0}));
    EXPECT_FALSE(box.Contains({10 + 1.5f, 0, 0}));
    const Bounds log = engine.Find("Capsule")->GetComponent<CapsuleCollider>()->bounds();
    EXPECT_NEAR(Vector3::Distance(log.extents, {1.5f, 0.5f, 0.5f}), 0.0f, 1e-4f);
    EXPECT_EQ(log.center, Vector3(0, 1, 9));
}

TEST_F(CastScene, RaysHitSpheresAndDisabledOrInactiveCollidersAreLeftOut) {
    const Ray ray({0, 1, 0}, {0, 0, 1});
    const int all = engine.layers().GetMask({"Wall", "Ball", "Log"});
    // The ray is on the axis of all three shapes; the crate is on a layer in the mask but off to
    // the side.
    EXPECT_EQ(Physics::RaycastAll(engine, ray, Physics::INFINITE, all).size(), 3u);
    const auto ball = Physics::Raycast(engine, ray, Physics::INFINITE, engine.layers().GetMask({"Ball"}));
    ASSERT_TRUE(ball);
    EXPECT_NEAR(ball->distance, 5.0f, 1e-4f);
    EXPECT_NEAR(ball->normal.z, -1.0f, 1e-4f);

    // Covers both ways of taking a collider out: its own enabled flag, and the active state of its
    // object. Rays and capsule casts must both respect them.
    engine.Find("Box")->GetComponent<BoxCollider>()->SetEnabled(false);
    engine.Find("Capsule")->SetActive(false);
    const auto hits = Physics::RaycastAll(engine, ray, Physics::INFINITE, all);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject().name(), "Sphere");
    EXPECT_TRUE(Cast({0, 0, 1}, Physics::INFINITE, engine.layers().GetMask({"Wall", "Log"})).empty());
}

}  // namespace
}  // namespace Platform
