// Weapons: where their bullets leave, the bullets they fire in turn and their own hit effects.

#include "presentation/animation/weapon.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/scene/template_store.h"
#include "presentation/effects/bullet.h"
#include "presentation/effects/spawn_object_manager.h"

namespace BrasskeepClient {
namespace {

using Platform::GameObject;
using Platform::Vector3;

// Fixture with one engine, two bullet templates and a SpawnObjectManager. The grown pool sizes are
// reset through the class, not through an instance, so they outlive each test's engine; they are
// cleared before and after every test to keep one test's sizes out of the next.
class WeaponTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SpawnObjectManager::ResetGrownSizes();
        // Both bullets fly at speed 10, so a distance of 10 gives a flight time of 1 second.
        for (const char* name : {"Slug", "Flare"}) {
            engine_.templates()
                .Create(std::string("Bullets/Test") + name, name)
                .AddComponent<Bullet>()
                .speed = 10.0f;
        }
        engine_.templates().Create("Effects/TestSparks", "Sparks");
        engine_.templates().Create("Effects/TestSplash", "Splash");
        pool_ = &engine_.CreateObject("SpawnObjectManager").AddComponent<SpawnObjectManager>();
    }
    void TearDown() override { SpawnObjectManager::ResetGrownSizes(); }

    // A weapon at (0, 1, 0) with a muzzle child at (0, 1, 1).
    Weapon& MakeWeapon(std::vector<std::string> bullets, const char* point, std::vector<std::string> points) {
        // The counter gives every call its own template path, because a test may build several
        // weapons in one engine.
        GameObject& prefab = engine_.templates().Create("Weapons/TestGun" + std::to_string(made_++), "Gun");
        prefab.AddChild("Muzzle").transform().SetLocalPosition({0, 0, 1});
        Weapon& weapon = prefab.AddComponent<Weapon>();
        weapon.bullets = std::move(bullets);
        // The holder is filled on the prefab before it is instantiated, so the copy starts with
        // its points and effects already set.
        WeaponFxHolder& fx = prefab.AddComponent<WeaponFxHolder>();
        fx.point = point;
        fx.points = std::move(points);
        // Only Machine has an entry; another body type has to fall back to defaultHitEffect.
        fx.hitEffects = {{EffectsManager::UnitType::Machine, "Effects/TestSparks"}};
        fx.defaultHitEffect = "Effects/TestSplash";
        GameObject& copy = engine_.Instantiate(prefab, {0, 1, 0}, Platform::Quaternion::identity());
        return *copy.GetComponent<Weapon>();
    }

    Platform::Engine engine_;
    SpawnObjectManager* pool_ = nullptr;
    int made_ = 0;
};

TEST_F(WeaponTest, BulletsLeaveFromTheSpawnPointElseFromTheWeapon) {
    struct Case {
        const char* point;
        std::vector<std::string> points;
        Vector3 expected;
    };
    const Case cases[] = {
        {"Muzzle", {}, {0, 1, 1}},
        {"", {"Muzzle"}, {0, 1, 1}},
        {"", {}, {0, 1, 0}},         // no point at all: the weapon's own position
        {"Missing", {}, {0, 1, 0}},  // a point the copy does not have
    };
    for (const Case& c : cases) {
        Weapon& weapon = MakeWeapon({"Bullets/TestSlug"}, c.point, c.points);
        EXPECT_EQ(weapon.GetSpawnBulletPoint()->position(), c.expected) << c.point;
    }
}

TEST_F(WeaponTest, BulletsComeFromThePoolInTurnAndGiveTheirFlightTime) {
    Weapon& weapon = MakeWeapon({"Bullets/TestSlug", "Bullets/TestFlare"}, "Muzzle", {});
    const GameObject* slug = engine_.templates().TryLoad("Bullets/TestSlug");
    const GameObject* flare = engine_.templates().TryLoad("Bullets/TestFlare");
    // Nothing has been fired yet: building the weapon is enough to fill a pool of 4 for each of
    // its bullets.
    EXPECT_EQ(pool_->PoolSize(slug), 4);
    EXPECT_EQ(pool_->PoolSize(flare), 4);
    const int created = pool_->CreatedCount();
    // The muzzle is at (0, 1, 1). With the target's height 5 replaced by 1, the distance is 10 and
    // the time 1.0; at the real height it would be about 10.8 units and 1.08 seconds.
    EXPECT_FLOAT_EQ(weapon.SpawnBullet({0, 5, 11}, true), 1.0f);  // the target's height is the muzzle's
    EXPECT_FLOAT_EQ(weapon.SpawnBullet({0, 1, 6}, false), 0.5f);
    // Two shots from a list of two make a full round, so Slug is at the front again.
    EXPECT_EQ(weapon.bullets.front(), "Bullets/TestSlug");
    EXPECT_EQ(pool_->CreatedCount(), created);
    EXPECT_EQ(weapon.BulletsSpawned(), 2);
    // A weapon without bullets gives a flight time of 0 instead of failing.
    EXPECT_EQ(MakeWeapon({}, "Muzzle", {}).SpawnBullet({0, 0, 5}, false), 0.0f);
}

TEST_F(WeaponTest, TheWeaponsOwnHitEffectIsChosenByBody) {
    Weapon& weapon = MakeWeapon({}, "", {});
    auto* fx = weapon.GetComponent<WeaponFxHolder>();
    EXPECT_EQ(fx->GetOnHitEffect(EffectsManager::UnitType::Machine),
              engine_.templates().TryLoad("Effects/TestSparks"));
    EXPECT_EQ(fx->GetOnHitEffect(EffectsManager::UnitType::Human),
              engine_.templates().TryLoad("Effects/TestSplash"));
    // This weapon has no bullets, so the pool of 4 comes from its hit effects alone.
    EXPECT_EQ(pool_->PoolSize(engine_.templates().TryLoad("Effects/TestSparks")), 4);
}

}  // namespace
}  // namespace BrasskeepClient
