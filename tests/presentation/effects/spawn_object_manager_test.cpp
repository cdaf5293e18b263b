// The scene's object pool: instances handed out and taken back, growth, and what it refuses.

#include "presentation/effects/spawn_object_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/core/engine.h"
#include "platform/render/particle_system.h"
#include "platform/scene/template_store.h"
#include "tests/support/capture_log.h"

namespace BrasskeepClient {
namespace {

using Platform::GameObject;

// Checks the life of pooled instances: made when a template is registered, handed out by Spawn,
// taken back by DestroyObject and reused. Idle instances are inactive children of the pool's
// object; those in use are active and have no parent. The tests follow object identity, names,
// parents and log lines to show that an instance has one user at a time and returns in a clean
// state. The sizes a pool grew to are kept outside any one manager, so SetUp and TearDown both
// reset them, and the last test relies on them lasting from battle to battle.
class SpawnObjectManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SpawnObjectManager::ResetGrownSizes();
        spark_ = &engine_.templates().Create("Effects/TestSpark", "Spark");
        // Two children are needed because a later test switches them off in different ways; Glow
        // is child 0 and Smoke is child 1.
        spark_->AddChild("Glow");
        spark_->AddChild("Smoke");
        // The pool starts empty. Each test registers the template itself, or leaves it out to test
        // copying.
        pool_ = &engine_.CreateObject("SpawnObjectManager").AddComponent<SpawnObjectManager>();
    }
    void TearDown() override { SpawnObjectManager::ResetGrownSizes(); }

    Platform::Engine engine_;
    GameObject* spark_ = nullptr;
    SpawnObjectManager* pool_ = nullptr;
};

TEST_F(SpawnObjectManagerTest, AnExhaustedPoolGrowsByOneWithAWarning) {
    BrasskeepTest::CaptureLog log;
    pool_->CreateObjectsPool(spark_, SpawnObjectManager::DEFAULT_POOL_SIZE);
    EXPECT_EQ(pool_->PoolSize(spark_), 4);
    // A set drops duplicates, so five entries at the end prove that five different instances were
    // handed out.
    std::set<GameObject*> handed;
    GameObject* fifth = nullptr;
    for (int i = 0; i < 5; ++i) {
        fifth = pool_->Spawn(spark_, {1, 2, 3}, Platform::Quaternion::identity());
        ASSERT_NE(fifth, nullptr);
        EXPECT_TRUE(fifth->activeSelf());
        EXPECT_EQ(fifth->parent(), nullptr);
        handed.insert(fifth);
    }
    EXPECT_EQ(handed.size(), 5U);
    // Copies are numbered from 0, so the one made when the four were used up is Spark4.
    EXPECT_EQ(fifth->name(), "Spark4");
    EXPECT_EQ(fifth->transform().position(), Platform::Vector3(1, 2, 3));
    int warnings = 0;
    for (const auto& line : log.Lines()) {
        // The whole line is compared, including the new size, so growing by more than one would
        // fail, as would a repeated warning.
        warnings += line.text == "SpawnManager: pool size for : Spark increased. New size = 5" ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(pool_->PoolSize(spark_), 5);
}

// Returned instances are reused last in, first out: the one just given back comes before the idle
// ones that were never used.
TEST_F(SpawnObjectManagerTest, AReturnedInstanceIsTheNextHandedOut) {
    pool_->CreateObjectsPool(spark_, 4);
    GameObject* first = pool_->Spawn(spark_);
    GameObject* second = pool_->Spawn(spark_);
    EXPECT_EQ(first->name(), "Spark0");
    pool_->DestroyObject(first);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->parent(), &pool_->gameObject());
    EXPECT_EQ(pool_->Spawn(spark_), first);
    // The second instance is still out, so whatever comes next must be another one.
    EXPECT_NE(pool_->Spawn(spark_), second);
}

TEST_F(SpawnObjectManagerTest, ASecondRegistrationKeepsTheFirstSize) {
    pool_->CreateObjectsPool(spark_, 2);
    // The later request for 6 neither replaces the pool nor tops it up, so the number of created
    // copies stays at 2.
    pool_->CreateObjectsPool(spark_, 6);
    EXPECT_EQ(pool_->PoolSize(spark_), 2);
    EXPECT_EQ(pool_->CreatedCount(), 2);
}

// Without registration each Spawn makes a fresh copy, and handing it back destroys it instead of
// storing it.
TEST_F(SpawnObjectManagerTest, AnUnregisteredTemplateIsCopiedAndItsCopyDestroyed) {
    GameObject* a = pool_->Spawn(spark_);
    GameObject* b = pool_->Spawn(spark_);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    // The reference is taken before the return because a raw pointer cannot tell whether its
    // object still exists.
    Platform::ObjectRef<GameObject> ref(a);
    pool_->DestroyObject(a);
    // The step lets the pending destruction happen; the reference turns false after it.
    engine_.Step(0.02f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(pool_->Spawn(nullptr), nullptr);
    pool_->DestroyObject(nullptr);
}

TEST_F(SpawnObjectManagerTest, AChildThatFinishedOnItsOwnIsSwitchedOnAtTheNextHandOut) {
    pool_->CreateObjectsPool(spark_, 1);
    GameObject* spark = pool_->Spawn(spark_);
    GameObject& glow = spark->child(0);
    // Returning a child of an instance only switches that child off; the instance itself stays out
    // and active.
    pool_->DestroyObject(&glow);
    EXPECT_FALSE(glow.activeSelf());
    EXPECT_TRUE(spark->activeSelf());
    // The first round starts with Glow off through DestroyObject and Smoke off through SetActive,
    // the second with Smoke alone off. Each time both must be on again after Spawn.
    for (int round = 0; round < 2; ++round) {
        pool_->DestroyObject(spark);
        spark->child(1).SetActive(false);
        EXPECT_EQ(pool_->Spawn(spark_), spark);
        EXPECT_TRUE(spark->child(0).activeSelf());
        EXPECT_TRUE(spark->child(1).activeSelf());
    }
}

TEST_F(SpawnObjectManagerTest, AnInstanceReturnedTwiceIsNeverHandedOutTwice) {
    BrasskeepTest::CaptureLog log;
    pool_->CreateObjectsPool(spark_, 4);
    GameObject* spark = pool_->Spawn(spark_);
    pool_->DestroyObject(spark);
    // Were the instance stored twice, two later calls to Spawn would give two users the same
    // object. The second return is therefore logged and ignored.
    pool_->DestroyObject(spark);
    EXPECT_TRUE(log.Contains("SpawnManager: Spark0 is already back in the pool"));
    EXPECT_FALSE(spark->activeSelf());
    EXPECT_EQ(spark->parent(), &pool_->gameObject());
    EXPECT_EQ(pool_->Spawn(spark_), spark);
    EXPECT_NE(pool_->Spawn(spark_), spark);
    // An idle instance that was never handed out is refused too.
    log.Clear();
    // Idle instances hang under the pool's object, so its last child is one that is still waiting
    // there.
    GameObject& idle = pool_->gameObject().child(pool_->gameObject().childCount() - 1);
    pool_->DestroyObject(&idle);
    EXPECT_TRUE(log.Contains("is already back in the pool"));
    // Refusal means leaving the object alone; it must not be treated like a foreign copy and
    // destroyed.
    EXPECT_FALSE(idle.IsDestroyPending());
}

// Both pools use the same template and the same names, so neither can tell whose instance Spark0
// is. The pool has to know its own instances.
TEST_F(SpawnObjectManagerTest, AnInstanceOfAnotherPoolIsRefused) {
    BrasskeepTest::CaptureLog log;
    auto& other = engine_.CreateObject("OtherPool").AddComponent<SpawnObjectManager>();
    other.CreateObjectsPool(spark_, 4);
    pool_->CreateObjectsPool(spark_, 4);
    GameObject* theirs = other.Spawn(spark_);
    pool_->DestroyObject(theirs);
    EXPECT_TRUE(log.Contains("SpawnManager: Spark0 belongs to another pool"));
    // The refused instance stays active for its user and is not destroyed. Neither pool may hand
    // it out again while it is in use.
    EXPECT_TRUE(theirs->activeSelf());
    EXPECT_FALSE(theirs->IsDestroyPending());
    EXPECT_NE(pool_->Spawn(spark_), theirs);
    EXPECT_NE(other.Spawn(spark_), theirs);
}

TEST_F(SpawnObjectManagerTest, AReturnedEffectShowsNoParticlesOfItsLastUse) {
    // The particle system goes on the template before the pool is made, so that the pooled copy
    // has one too. With playOnAwake off, the count holds just the particles emitted by the test.
    auto& particles = spark_->child(0).AddComponent<Platform::ParticleSystem>();
    particles.playOnAwake = false;
    pool_->CreateObjectsPool(spark_, 1);
    GameObject* spark = pool_->Spawn(spark_);
    auto* live = spark->child(0).GetComponent<Platform::ParticleSystem>();
    live->Emit(5);
    ASSERT_EQ(live->particleCount(), 5);
    pool_->DestroyObject(spark);
    // With a pool of one, the same instance comes back, so the count of 0 shows that the five old
    // particles were cleared.
    EXPECT_EQ(pool_->Spawn(spark_), spark);
    EXPECT_EQ(live->particleCount(), 0);
}

TEST_F(SpawnObjectManagerTest, AnInstanceDestroyedFromOutsideIsSkipped) {
    pool_->CreateObjectsPool(spark_, 2);
    GameObject* first = pool_->Spawn(spark_);
    pool_->DestroyObject(first);
    // The destroyed instance was the last one returned and so next in line, which forces Spawn to
    // step over a dead entry.
    engine_.DestroyImmediate(*first);
    GameObject* next = pool_->Spawn(spark_);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->name(), "Spark1");
    // The lost instance is taken off the size, from 2 to 1, and no replacement is made while
    // Spark1 is idle.
    EXPECT_EQ(pool_->PoolSize(spark_), 1);
}

TEST_F(SpawnObjectManagerTest, ManyBattlesCreateNothingDuringPlayAfterTheFirst) {
    // Each battle brings its own pool, so the fixture's is removed first, and pool_ must not be
    // used from here on.
    engine_.DestroyImmediate(pool_->gameObject());
    GameObject& text = engine_.templates().Create("HUD/TestText", "Text");
    constexpr int kBattles = 50;
    for (int battle = 0; battle < kBattles; ++battle) {
        auto& pool = engine_.CreateObject("SpawnObjectManager").AddComponent<SpawnObjectManager>();
        // At load, as the effects manager, the bullets and the text spawners ask.
        pool.CreateObjectsPool(spark_, SpawnObjectManager::DEFAULT_POOL_SIZE);
        pool.CreateObjectsPool(&text, SpawnObjectManager::DEFAULT_POOL_SIZE);
        const int atLoad = pool.CreatedCount();
        // Play: attacks whose hits keep up to 6 sparks and 3 texts out at once.
        for (int attack = 0; attack < 20; ++attack) {
            std::vector<GameObject*> out;
            // The remainders set how many are out at once: up to 6 sparks, first reached at attack
            // 6, and up to 3 texts.
            for (int i = 0; i < attack % 7; ++i) {
                out.push_back(pool.Spawn(spark_));
            }
            for (int i = 0; i < attack % 4; ++i) {
                out.push_back(pool.Spawn(&text));
            }
            // Everything is returned before the next attack, so demand does not add up from one
            // attack to the next.
            for (GameObject* o : out) {
                pool.DestroyObject(o);
            }
        }
        const int duringPlay = pool.CreatedCount() - atLoad;
        if (battle == 0) {
            // Two templates at the default size of 4 make 8. Attacks 5 and 6 then each need one
            // spark more than the pool has, which makes 2 during play.
            EXPECT_EQ(atLoad, 8);
            EXPECT_EQ(duringPlay, 2);  // the sparks' pool grew to 6
        } else {
            // The size grown in the first battle is remembered, so later pools start with 6 sparks
            // and 4 texts, 10 in all, and play creates nothing.
            EXPECT_EQ(atLoad, 10) << battle;
            EXPECT_EQ(duringPlay, 0) << battle;
        }
        EXPECT_EQ(pool.PoolSize(spark_), 6);
        EXPECT_EQ(pool.PoolSize(&text), 4);
        // The scene ends: its pool and instances go with it.
        engine_.DestroyImmediate(pool.gameObject());
    }
    EXPECT_EQ(engine_.FindObjectsOfType<SpawnObjectManager>(true).size(), 0U);
}

}  // namespace
}  // namespace BrasskeepClient
