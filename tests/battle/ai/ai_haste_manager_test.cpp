/*
 * Checks that units take on shared hasted timings while a setting is on and get their own back
 * when it goes off. The fixture feeds the setting through a replaceable source and calls the
 * manager's methods directly, without stepping the engine. A changed setting is applied by
 * SetDirty followed by Update, while a unit spawned with haste already on is changed at once.
 */
#include "battle/ai/ai_haste_manager.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "tests/battle/logic/fake_views.h"

namespace BrasskeepClient {
namespace {

using BrasskeepTest::FakeAnimation;

class AIHasteManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The source is static and captures the fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        AIHasteManager::SetHasteSettingSource([this] { return hasteOn; });
        Platform::GameObject& o = engine.CreateObject("AIHasteManager");
        manager = &o.AddComponent<AIHasteManager>();
        manager->hastedAI.moveSpeed = 9.0f;
        manager->hastedAI.jumpTime = 0.5f;
        manager->hastedAI.rotateTime = 0.1f;
        manager->hastedAI.fullRotateTime = 0.2f;
    }
    void TearDown() override { AIHasteManager::SetHasteSettingSource(nullptr); }

    // Only the move speed is set; the other timings keep the fake's defaults, which is why the
    // restored jump time is compared with DEFAULT_JUMP_TIME.
    FakeAnimation& Unit(float moveSpeed) {
        Platform::GameObject& o = engine.CreateObject("unit");
        auto& animation = o.AddComponent<FakeAnimation>();
        animation.moveSpeed = moveSpeed;
        return animation;
    }

    bool hasteOn = false;
    Platform::Engine engine;
    AIHasteManager* manager = nullptr;
};

TEST_F(AIHasteManagerTest, TheSettingSwapsTheHastedTimingsInAndTheUnitsOwnBack) {
    FakeAnimation& unit = Unit(4.0f);
    manager->OnUnitSpawn(unit.gameObject());
    manager->Update();  // the setting is off: the unit keeps its own timings
    EXPECT_EQ(unit.moveSpeed, 4.0f);

    hasteOn = true;
    manager->SetDirty();
    manager->Update();
    EXPECT_EQ(unit.moveSpeed, 9.0f);
    EXPECT_EQ(unit.jumpTime, 0.5f);
    manager->SetDirty();
    manager->Update();  // hasted twice: the stored timings are still the unit's own

    hasteOn = false;
    manager->SetDirty();
    manager->Update();
    EXPECT_EQ(unit.moveSpeed, 4.0f);
    EXPECT_EQ(unit.jumpTime, FakeAnimation::DEFAULT_JUMP_TIME);
}

TEST_F(AIHasteManagerTest, AUnitSpawnedWhileTheSettingIsOnIsHastedAtOnceAndForgottenWhenDead) {
    hasteOn = true;
    manager->Awake();  // reads the setting, as when the scene starts with it on
    FakeAnimation& unit = Unit(4.0f);
    manager->OnUnitSpawn(unit.gameObject());
    EXPECT_EQ(unit.moveSpeed, 9.0f);
    manager->OnUnitDead(unit.gameObject());
    EXPECT_TRUE(manager->GetUnitsList().empty());
    EXPECT_EQ(unit.moveSpeed, 9.0f);  // not restored

    Platform::GameObject& bare = engine.CreateObject("no animation");
    // An object without an animation has no timings to swap, so it is left out of the list without
    // an error.
    manager->OnUnitSpawn(bare);
    EXPECT_TRUE(manager->GetUnitsList().empty());
}

}  // namespace
}  // namespace BrasskeepClient
