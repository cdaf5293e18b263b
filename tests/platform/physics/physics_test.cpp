#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scene/camera.h"

namespace Platform {
namespace {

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
        cam.transform().LookAt(Vector3::zero());

        GameObject& ground = engine.CreateObject("Ground");
        ground.SetLayer(8);
        ground.AddComponent<PlaneCollider>();
        GameObject& unit = engine.CreateObject("Unit");
        unit.SetLayer(9);
        unit.transform().SetPosition({0, 1, 0});
        unit.AddComponent<CapsuleCollider>();
        GameObject& crate = engine.CreateObject("Crate");
        crate.transform().SetPosition({3, 0.5f, 0});
        crate.AddComponent<BoxCollider>();
    }
    Engine engine;
};

TEST_F(PickingScene, RayThroughAScreenPixelHitsOnlyTheRequestedLayer) {
    Camera* cam = Camera::main(engine);
    ASSERT_NE(cam, nullptr);
    const Vector3 pixel = cam->WorldToScreenPoint({0, 1, 0});
    EXPECT_NEAR(pixel.x, 400.0f, 1e-2f);
    const Ray ray = cam->ScreenPointToRay(pixel);

    const auto unit = Physics::Raycast(engine, ray, Physics::INFINITE, engine.layers().GetMask({"Units"}));
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->gameObject().name(), "Unit");
    const auto cell = Physics::Raycast(engine, ray, Physics::INFINITE, engine.layers().GetMask({"Cell"}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->gameObject().name(), "Ground");
    EXPECT_NEAR(cell->point.y, 0.0f, 1e-4f);
    EXPECT_GT(cell->distance, unit->distance);
    EXPECT_NEAR(cell->normal.y, 1.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast(engine, ray, Physics::INFINITE, 1 << 20));
}

TEST_F(PickingScene, ScreenPointPicksTheFrontColliderOfTheAskedLayerThroughAUnitInFront) {
    // A raised tile of the "Cell" layer stands behind the unit, the ground behind both, on the line
    // from the camera to (0, 0, 2).
    GameObject& tile = engine.CreateObject("RaisedTile");
    tile.SetLayer(8);
    tile.transform().SetPosition({0, 10.0f - 10.0f * 11.0f / 12.0f, 1});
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
    EXPECT_EQ(behind, (std::vector<std::string>{"RaisedTile", "Ground"}));
    tile.SetActive(false);
    EXPECT_EQ(Physics::Raycast(engine, ray, Physics::INFINITE, engine.layers().GetMask({"Cell"}))
                  ->gameObject()
                  .name(),
              "Ground");
}

TEST_F(PickingScene, BoxHitReportsFaceNormalDistanceAndRespectsMaxDistance) {
    const Ray ray({10, 0.5f, 0}, {-1, 0, 0});
    const auto hit = Physics::Raycast(engine, ray);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject().name(), "Crate");
    EXPECT_NEAR(hit->distance, 6.5f, 1e-4f);
    EXPECT_NEAR(hit->normal.x, 1.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast(engine, ray, 6.0f));
    engine.Find("Crate")->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(Physics::Raycast(engine, ray)->gameObject().name(), "Unit");
}

TEST_F(PickingScene, ScreenToWorldInvertsWorldToScreen) {
    Camera* cam = Camera::main(engine);
    const Vector3 world(2, 0.5f, 1);
    const Vector3 back = cam->ScreenToWorldPoint(cam->WorldToScreenPoint(world));
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
}

}  // namespace
}  // namespace Platform
