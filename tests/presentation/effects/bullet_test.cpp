// Projectiles: the flight time they give, how they fly and when they go back to the pool.

#include "presentation/effects/bullet.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/template_store.h"
#include "presentation/effects/spawn_object_manager.h"

namespace BrasskeepClient {
namespace {

using Platform::GameObject;
using Platform::Vector3;

// Fixture with an engine, one impact effect template and a pool. As the grown pool sizes are kept
// outside any instance, they are reset around each test; otherwise the pool counts checked here
// could depend on the tests run before.
class BulletTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SpawnObjectManager::ResetGrownSizes();
        engine_.templates().Create("Effects/TestImpact", "Impact");
        pool_ = &engine_.CreateObject("SpawnObjectManager").AddComponent<SpawnObjectManager>();
    }
    void TearDown() override { SpawnObjectManager::ResetGrownSizes(); }

    // Builds a bullet prefab of kind T, pools it, takes one copy out and launches it at the
    // target. The flight time from Init goes to time, and the returned reference is the live copy,
    // which the pool takes back when the flight ends.
    template <class T>
    T& Fire(const char* name, Vector3 from, Vector3 target, float* time, void (*configure)(T&) = nullptr) {
        // The name becomes the template path, so each call within a test needs a different one.
        GameObject& prefab = engine_.templates().Create(std::string("Bullets/") + name, name);
        T& kind = prefab.AddComponent<T>();
        kind.onDestroyEffect = "Effects/TestImpact";
        // Settings go on the prefab before the pool is filled, so the pooled copies are made with
        // them.
        if (configure != nullptr) {
            configure(kind);
        }
        pool_->CreateObjectsPool(&prefab, SpawnObjectManager::DEFAULT_POOL_SIZE);
        GameObject* bullet = pool_->Spawn(&prefab, from, Platform::Quaternion::identity());
        T& live = *bullet->GetComponent<T>();
        *time = live.Init(target);
        return live;
    }
    // The test never creates a pool for the impact effect itself, so a size of 4 shows that a
    // bullet's end did.
    int Impacts() { return pool_->PoolSize(engine_.templates().TryLoad("Effects/TestImpact")); }

    Platform::Engine engine_;
    SpawnObjectManager* pool_ = nullptr;
};

TEST_F(BulletTest, ABulletEndsTheFrameItReachesItsAimPoint) {
    float time = 0.0f;
    Bullet& bullet = Fire<Bullet>("Plain", {0, 1, 0}, {0, 1, 10}, &time);
    // 10 units in 2 seconds: a bullet flies at speed 5 unless it is told otherwise.
    EXPECT_FLOAT_EQ(time, 2.0f);
    // Three half-second steps cover 7.5 of the 10 units, so the bullet is still on its way.
    for (int i = 0; i < 3; ++i) {
        engine_.Step(0.5f);
        EXPECT_TRUE(bullet.IsFlying()) << i;
    }
    // Exactly at the aim point the distance left is 0, not below it: the flight still ends.
    engine_.Step(0.5f);
    EXPECT_EQ(bullet.transform().position(), Vector3(0, 1, 10));
    EXPECT_FALSE(bullet.IsFlying());
    // A finished bullet hangs under the pool's object again.
    EXPECT_EQ(bullet.gameObject().parent(), &pool_->gameObject());
    EXPECT_EQ(Impacts(), 4);  // its impact effect was pooled and played from the pool
}

TEST_F(BulletTest, ABulletAtItsOwnAimPointEndsOnTheNextFrame) {
    // Starts at -1 so that the 0 checked below can only have come from Init.
    float time = -1.0f;
    Bullet& bullet = Fire<Bullet>("Still", {2, 0, 2}, {2, 0, 2}, &time);
    EXPECT_EQ(time, 0.0f);
    engine_.Step(0.02f);
    EXPECT_FALSE(bullet.IsFlying());
}

TEST_F(BulletTest, ALifeTimeBulletFliesPastItsTargetUntilItsTimeIsUp) {
    float time = 0.0f;
    Bullet& bullet = Fire<Bullet>("Timed", {0, 0, 0}, {0, 0, 1}, &time, [](Bullet& b) {
        b.useLifeTime = true;
        b.lifeTime = 1.0f;
    });
    EXPECT_FLOAT_EQ(time, 0.2f);
    // Four steps add up to exactly 1.0, since 0.25 has no rounding error. The bullet still flies
    // when its life time is just reached and ends on the step after it, 5 units past where a
    // bullet without life time would stop.
    for (int i = 0; i < 4; ++i) {
        engine_.Step(0.25f);
    }
    EXPECT_TRUE(bullet.IsFlying());
    engine_.Step(0.25f);
    EXPECT_FALSE(bullet.IsFlying());
}

TEST_F(BulletTest, AGrenadeArcsOneUnitAboveTheLineHalfway) {
    float time = 0.0f;
    BulletGrenade& grenade = Fire<BulletGrenade>("Grenade", {0, 0, 0}, {0, 0, 10}, &time);
    EXPECT_FLOAT_EQ(time, 2.0f);
    engine_.Step(0.5f);  // a quarter of the way: placed with the distance before the step
    EXPECT_NEAR(grenade.transform().position().y, 0.0f, 1e-5f);
    engine_.Step(0.5f);
    // The height is the sine of pi times the part of the way flown before the step. The second
    // step starts at a quarter, which gives about 0.707, and the third at a half, which gives 1.
    EXPECT_NEAR(grenade.transform().position().y, std::sin(0.25f * 3.14159274f), 1e-5f);
    engine_.Step(0.5f);
    EXPECT_NEAR(grenade.transform().position().y, 1.0f, 1e-5f);
    // The position along the line is already that after the step, 7.5, while the height still
    // belongs to the halfway point.
    EXPECT_NEAR(grenade.transform().position().z, 7.5f, 1e-5f);
}

TEST_F(BulletTest, AMissileArcsWithinItsBoundsTowardsThePointItDrew) {
    // The aim point is drawn anew for each missile, so ten are flown to test the limits on more
    // than one draw.
    for (int i = 0; i < 10; ++i) {
        float time = 0.0f;
        BulletMissile& missile = Fire<BulletMissile>(("Missile" + std::to_string(i)).c_str(), {0, 0, 0},
                                                     {0, 0, 10}, &time, [](BulletMissile& m) {
                                                         m.hitAreaSize = {2, 0, 2};
                                                     });
        // The area reaches 1 unit to each side of the target, so the aim point is between 9 and
        // about 11.05 units away (the far corner is at x 1, z 11). Divided by speed 5, that gives
        // the two limits.
        EXPECT_GE(time, 9.0f / 5.0f);
        EXPECT_LE(time, 11.1f / 5.0f);
        float peak = 0.0f;
        while (missile.IsFlying()) {
            engine_.Step(0.05f);
            // The aim point stays at height 0 because the area has no height, so the peak is that
            // of the arc alone.
            peak = std::max(peak, missile.transform().position().y);
        }
        EXPECT_GE(peak, 0.19f);
        EXPECT_LE(peak, 0.5f);
    }
}

TEST_F(BulletTest, ALaserDrawsFromTheMuzzleToItsHead) {
    // Built by hand and not with Fire, because the laser needs a child with a LineRenderer on the
    // prefab before it is pooled.
    GameObject& prefab = engine_.templates().Create("Bullets/Laser", "Laser");
    prefab.AddComponent<BulletLaser>().speed = 10.0f;
    prefab.AddChild("Beam").AddComponent<Platform::LineRenderer>();
    pool_->CreateObjectsPool(&prefab, 4);
    GameObject* laser = pool_->Spawn(&prefab, {1, 0, 0}, Platform::Quaternion::identity());
    EXPECT_FLOAT_EQ(laser->GetComponent<BulletLaser>()->Init({1, 0, 10}), 1.0f);
    engine_.Step(0.5f);
    const auto* line = laser->GetComponentInChildren<Platform::LineRenderer>();
    // The first point stays at the muzzle although the laser has moved. Half a second at speed 10
    // puts the head, the second point, at z = 5.
    EXPECT_EQ(line->GetPosition(0), Vector3(1, 0, 0));
    EXPECT_EQ(line->GetPosition(1), Vector3(1, 0, 5));
}

}  // namespace
}  // namespace BrasskeepClient
