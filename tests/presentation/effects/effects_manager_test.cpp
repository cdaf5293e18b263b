// The effects catalogue: which hit effect a body and a weapon get, and the effects played on units.

#include "presentation/effects/effects_manager.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/scene/template_store.h"
#include "presentation/effects/spawn_object_manager.h"
#include "tests/support/capture_log.h"

namespace BrasskeepClient {
namespace {

using ActionType = BrasskeepServer::GameData::CardData::ActionType;
using Platform::GameObject;
using UnitType = EffectsManager::UnitType;
using Weapon = WeaponHitEffectType;

// Checks which effect template is chosen for a hit, an effect id or an action type, and where the
// played copy ends up. SetUp registers small named templates, fills the manager's lists with
// deliberate gaps and duplicates, and then takes one step, in which the manager builds its pools.
// Tests then ask the manager for effects and read the outcome from the unit's children, the pool
// sizes and the captured log. A played copy is named after its template plus a running number, so
// the name shows which template was used.
class EffectsManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Sizes grown in another test would otherwise carry over and upset the exact pool sizes
        // expected below.
        SpawnObjectManager::ResetGrownSizes();
        for (const char* name : {"Default", "HumanBlood", "HumanSpark", "MachineSparks", "Heal", "Marker"}) {
            engine_.templates().Create(std::string("Effects/") + name, name);
        }
        for (int id : {7, 8}) {
            GameObject& t = engine_.templates().Create(
                "Effects/Card" + std::to_string(id) + (id == 8 ? "b" : ""), "Card" + std::to_string(id));
            // Both card templates carry effect id 7, so a lookup by 7 has two candidates and has
            // to settle on one. Their object names differ, which makes the choice visible.
            t.AddComponent<Effect>().prefabId = 7;
        }
        pool_ = &engine_.CreateObject("SpawnObjectManager").AddComponent<SpawnObjectManager>();
        manager_ = &engine_.CreateObject("Effects").AddComponent<EffectsManager>();
        manager_->defaultOnHitEffect = "Effects/Default";
        // Plasma_2 has an entry with an empty path, and Machine is listed twice, the first time
        // without a default. These are the gaps that the hit effect test walks through.
        manager_->onHitEffects = {
            {UnitType::Human,
             "Effects/HumanBlood",
             {{Weapon::Bullets_1, "Effects/HumanSpark"}, {Weapon::Plasma_2, ""}}},
            {UnitType::Machine, "", {{Weapon::Bullets_1, "Effects/MachineSparks"}}},
            {UnitType::Machine, "Effects/HumanBlood", {}},
        };
        manager_->defaultActionEffects = {{ActionType::Heal, "Effects/Heal"}};
        // The empty first path must be passed over, both when pooling and when searching by id.
        manager_->effects = {"", "Effects/Card7", "Effects/Card8b"};
        manager_->mainTargetEffect = "Effects/Marker";
        unit_ = &engine_.CreateObject("Unit");
        unit_->transform().SetPosition({3, 0, 4});
        // The lists have to be filled before this step, because the manager builds its pools from
        // them during it.
        engine_.Step(0.02f);
    }
    void TearDown() override { SpawnObjectManager::ResetGrownSizes(); }
    // Gives the template itself, which serves both for comparing pointers and as the key for
    // PoolSize.
    const GameObject* T(const std::string& name) { return engine_.templates().TryLoad("Effects/" + name); }

    Platform::Engine engine_;
    SpawnObjectManager* pool_ = nullptr;
    EffectsManager* manager_ = nullptr;
    GameObject* unit_ = nullptr;
};

// The search goes from the weapon's entry to the body's default and then to the overall default.
// An empty path counts as no effect at that level, so Human with Plasma_2 falls back to
// HumanBlood.
TEST_F(EffectsManagerTest, TheHitEffectIsChosenByBodyThenWeapon) {
    struct Case {
        UnitType body;
        Weapon weapon;
        const char* expected;
    };
    const Case cases[] = {
        {UnitType::Human, Weapon::Bullets_1, "HumanSpark"},  // the weapon's entry
        {UnitType::Human, Weapon::Plasma_2, "HumanBlood"},   // an entry without an effect
        {UnitType::Human, Weapon::None_0, "HumanBlood"},     // no entry for the weapon
        {UnitType::Machine, Weapon::Bullets_1, "MachineSparks"},
        {UnitType::Machine, Weapon::MeleeCut_3,
         "Default"},  // the first entry has no default; the second is never reached
        {UnitType::Alien, Weapon::Bullets_1, "Default"},  // no entry for the body
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager_->GetOnHitEffect(c.body, c.weapon), T(c.expected)) << c.expected;
    }
}

TEST_F(EffectsManagerTest, TheSceneStartPoolsEverythingButTheBodyHitEffects) {
    for (const char* name : {"Default", "Heal", "Card7", "Marker"}) {
        // Four is the default pool size, and a template without a pool reports 0.
        EXPECT_EQ(pool_->PoolSize(T(name)), 4) << name;
    }
    EXPECT_EQ(pool_->PoolSize(T("HumanSpark")), 0);
    // Pools for a body are made on request, and only from its weapon entries: HumanSpark goes from
    // 0 to 4 while HumanBlood stays at 0.
    manager_->CreatePoolForUnit(UnitType::Human);
    EXPECT_EQ(pool_->PoolSize(T("HumanSpark")), 4);
    EXPECT_EQ(pool_->PoolSize(T("HumanBlood")), 0);  // a unit default is copied when chosen
}

TEST_F(EffectsManagerTest, AnEffectIdPlaysTheFirstEffectWithItAttachedToTheUnit) {
    BrasskeepTest::CaptureLog log;
    // An effect id that is found takes precedence over the action type, so Damage plays no part
    // here.
    manager_->PlayActionEffectOnObject(7, ActionType::Damage, unit_);
    ASSERT_EQ(unit_->childCount(), 1U);
    GameObject& played = unit_->child(0);
    // This is template Card7 with copy number 0, not an id of 70. The second template with the
    // same id would have given Card80.
    EXPECT_EQ(played.name(), "Card70");
    EXPECT_EQ(played.transform().localPosition(), Platform::Vector3::zero());
    // The copy is a child at local zero, so moving the unit carries it along without another call.
    unit_->transform().SetPosition({5, 1, 5});
    EXPECT_EQ(played.transform().position(), Platform::Vector3(5, 1, 5));
    // An unknown id is logged and leaves the unit's children as they were.
    manager_->PlayEffectOnObject(9, unit_);
    EXPECT_TRUE(log.Contains("EffectsManager: Can't find effect with prefab id : 9"));
    EXPECT_EQ(unit_->childCount(), 1U);
    // A null unit must be tolerated; the check is simply that the call returns.
    manager_->PlayEffectOnObject(7, nullptr);
}

TEST_F(EffectsManagerTest, AnActionWithoutItsOwnEffectPlaysItsTypesEffect) {
    BrasskeepTest::CaptureLog log;
    // Both 0 and -1 stand for an action without an effect of its own, so each falls back to the
    // effect listed for Heal. The first copy is still in use, so the second call gets copy 1.
    manager_->PlayActionEffectOnObject(0, ActionType::Heal, unit_);
    manager_->PlayActionEffectOnObject(-1, ActionType::Heal, unit_);
    ASSERT_EQ(unit_->childCount(), 2U);
    EXPECT_EQ(unit_->child(0).name(), "Heal0");
    EXPECT_EQ(unit_->child(1).name(), "Heal1");
    // Jump has no default entry, so the call ends in a log line that names the type.
    manager_->PlayActionEffectOnObject(0, ActionType::Jump, unit_);
    EXPECT_TRUE(log.Contains("EffectsManager: Can't find effect for action with type : Jump"));
}

TEST_F(EffectsManagerTest, TheMainTargetMarkerFollowsItsUnit) {
    // The marker is handed back to the caller already parented, and its position equals the
    // unit's.
    GameObject* marker = manager_->CreateAndParentMainTargetEffect(*unit_);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->parent(), unit_);
    EXPECT_EQ(marker->name(), "Marker0");
    EXPECT_EQ(marker->transform().position(), unit_->transform().position());
}

TEST_F(EffectsManagerTest, WithoutAPoolNothingIsPooledAndTheLookupComplains) {
    pool_->gameObject().SetActive(false);
    // The pool has to be gone before the second manager's first step, since that is when it looks
    // for one. From here on pool_ points to a destroyed object; TearDown makes just a static call
    // and does not touch it.
    engine_.DestroyImmediate(pool_->gameObject());
    // Capturing starts after the pool is destroyed, so messages from SetUp cannot satisfy the
    // check.
    BrasskeepTest::CaptureLog log;
    auto& other = engine_.CreateObject("Effects2").AddComponent<EffectsManager>();
    other.defaultOnHitEffect = "Effects/Default";
    engine_.Step(0.02f);
    EXPECT_TRUE(log.Contains("Can't find object"));
}

}  // namespace
}  // namespace BrasskeepClient
