// The presentation's views on the engine stand-in, bound to a small rules level drawn as text.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/cells/cell_map.h"
#include "foundation/gamedata/battle/units_db.h"
#include "platform/core/engine.h"
#include "presentation/animation/weapon.h"
#include "presentation/level/spawner.h"
#include "presentation/units/health.h"
#include "presentation/units/unit.h"
#include "presentation/units/unit_animation.h"
#include "rules/level/level_data.h"
#include "tests/battle/support/battle_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepClient {
namespace {

using namespace BrasskeepServer;

// Exercises the client views of units, health numbers, spawners and weapons on an engine that the
// tests step by hand. The fixture builds a 3 by 2 rules level, lays out a matching grid of Cell
// objects and ties each one to the rules cell with the same indices. A test then places a
// ServerUnit, binds a view to it, changes one side and reads the other. Bindings are raw pointers
// into the rules level, so tests that bind a view release it with SetUnit(nullptr) and TearDown
// releases the cells.
constexpr int kSoldier = 7;

class UnitViewsTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(kSoldier)});
        level_ = BrasskeepTest::MakeLevel(
            "...\n"
            "...",
            false);
        // The scene's grid over the level's cells, bound as the driver binds it.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 2; ++j) {
                Platform::GameObject& tile =
                    engine_.CreateObject("Cell_" + std::to_string(i) + "_" + std::to_string(j));
                // Tiles are centred half a cell in, to agree with the cell size of 1 given to
                // Setup: cell (2, 1) sits at x 2.5, z 1.5.
                tile.transform().SetPosition(
                    {static_cast<float>(i) + 0.5f, 0.0f, static_cast<float>(j) + 0.5f});
                tile.AddComponent<Cell>();
            }
        }
        map_ = &engine_.CreateObject("CellMap").AddComponent<CellMap>();
        map_->Setup(3, 2, 1.0f);
        // The tiles must exist by now, since the loop below dereferences GetCell for all six
        // positions.
        map_->BuildMap();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 2; ++j) {
                map_->GetCell(i, j)->SetData(level_->GetCell(i, j));
            }
        }
    }
    // Members are destroyed in reverse order, so level_ goes before engine_ and its Cell objects.
    // Clearing the data first keeps the cells from pointing at freed rules cells.
    void TearDown() override {
        for (const auto& cell : map_->cells()) {
            if (cell) {
                cell->SetData(nullptr);
            }
        }
        RulesTables::TearDown();
    }

    // Builds a view named after the unit's id and binds it. The caller must unbind it before the
    // fixture frees the level that holds the unit.
    Unit& View(ServerUnit& unit) {
        Unit* view = CreateUnitView(engine_, kSoldier, "Unit_" + std::to_string(unit.id));
        view->SetUnit(&unit);
        return *view;
    }

    // Declared before engine_, whose initializer reads its path, and therefore destroyed after it.
    BrasskeepTest::ScopedDataDir data_;
    Platform::Engine engine_{
        Platform::EngineConfig{.packagedDir = {}, .dataDir = data_.Path(), .screen = {}}};
    std::unique_ptr<LevelData> level_;
    // Borrowed from the component on the CellMap object, so it is valid as long as engine_ is.
    CellMap* map_ = nullptr;
};

TEST_F(UnitViewsTest, ABoundViewFollowsItsRulesUnitAndWritesBackOnlyThroughIt) {
    ServerUnit& unit = *BrasskeepTest::PlaceUnit(*level_, 0, 0, 1);
    Unit& view = View(unit);
    EXPECT_EQ(view.GetId(), unit.id);
    EXPECT_EQ(view.GetTeam(), 1);
    EXPECT_EQ(view.GetCell(), map_->GetCell(0, 0));
    EXPECT_EQ(view.transform().position(), map_->GetCell(0, 0)->position);

    // The view is moved here, and the change must reach the rules unit and mark the target cell as
    // busy.
    view.SetCell(map_->GetCell(2, 1));
    EXPECT_EQ(unit.GetCell(), level_->GetCell(2, 1)) << "the rules unit moves with the view";
    EXPECT_TRUE(map_->GetCell(2, 1)->isBusy);

    // Damage arrives in the queue as a negative number: 4 points become -4.
    unit.Damage(4, nullptr, nullptr, -1);
    const auto* health = view.GetComponent<Health>();
    EXPECT_EQ(health->health, unit.health);
    ASSERT_EQ(health->Queue().size(), 1u);
    EXPECT_EQ(health->Queue()[0].value, -4);
    auto* animation = view.GetComponent<UnitAnimation>();
    EXPECT_TRUE(animation->IsTakeDamage()) << "it plays its own take-damage";

    unit.Kill(nullptr);
    EXPECT_TRUE(view.IsDead());
    EXPECT_FALSE(view.IsAfterDeath()) << "while the death plays";
    // At most 20 steps of 0.1 seconds, so a death animation that does not end fails the check
    // below instead of hanging the test.
    for (int frame = 0; frame < 20 && animation->IsDeath(); ++frame) {
        engine_.Step(0.1f);
    }
    EXPECT_TRUE(view.IsAfterDeath());
    // Reviving has to undo both effects of the kill on the view: the died flag and the shown
    // health.
    unit.Revive();
    EXPECT_FALSE(animation->HasDied());
    EXPECT_EQ(health->health, unit.maxHealth);

    view.SetUnit(nullptr);
    // The rules unit is hit again after the unbinding, so the health shown must stay at the value
    // from the revival.
    unit.Damage(1, nullptr, nullptr, -1);
    EXPECT_EQ(health->health, unit.maxHealth) << "an unbound view hears nothing";
}

TEST_F(UnitViewsTest, HeldDamageNumbersWaitForTheirAttackersHits) {
    Health& health = engine_.CreateObject("Health").AddComponent<Health>();
    // Holds the numbers added under id 5. Those under another id, such as 6 below, go their usual
    // way.
    health.SetDamageManualSpawn(true, 5);
    health.AddNumber(-3, 5);
    health.AddNumber(-2, 5);
    health.AddNumber(4, 6);
    // Counts the held -3 and -2 but not the 4, which is under id 6.
    EXPECT_EQ(health.GetDamageQueueCount(), 2);
    engine_.Step(0.5f);
    EXPECT_EQ(health.ShownNumbers(), (std::vector<int>{4})) << "only the unheld number floats up";
    // One call releases one held number, the oldest first: -3 comes out and -2 keeps waiting.
    health.ManualDamageSpawn(5);
    EXPECT_EQ(health.ShownNumbers(), (std::vector<int>{4, -3}));
    // With the hold lifted, the remaining -2 comes out with the next step and needs no further
    // manual call.
    health.SetDamageManualSpawn(false, 5);
    engine_.Step(0.5f);
    EXPECT_EQ(health.ShownNumbers(), (std::vector<int>{4, -3, -2}));

    Health& silent = engine_.CreateObject("Silent").AddComponent<Health>();
    // With numbers switched off, an added number is not queued at all.
    silent.showNumbers = false;
    silent.AddNumber(-3, 5);
    EXPECT_EQ(silent.GetDamageQueueCount(), 0);
}

TEST_F(UnitViewsTest, ASpawnerRefusesWhatItCannotPlaceAndLogsIt) {
    Platform::GameObject& object = engine_.CreateObject("Spawner_000");
    Spawner& spawner = object.AddComponent<Spawner>();
    spawner.team = 1;
    spawner.spawnUnitDataIds = {kSoldier};
    // The single spawn cell, index 0, lies over grid cell (1, 0), so index 3 in the table below
    // has nothing to find.
    object.AddChild("SpawnCell_000").transform().SetPosition({1.5f, 0.0f, 0.5f});
    BrasskeepTest::PlaceUnit(*level_, 2, 1);  // (2, 1) is busy

    // One call to Spawn and its outcome. An index of -1 means not given, and a null logged text
    // means the log is not checked.
    struct Case {
        const char* name;
        int unitIndex;
        int cellIndex;
        int cellI;
        int cellJ;
        bool spawns;
        const char* logged;
    };
    // The rows share one spawner and run in order. The last gives spawn cell 0 as well as (2, 1),
    // and the busy grid cell is what stops it.
    const Case cases[] = {
        {"spawn cell", 0, 0, -1, -1, true, nullptr},
        {"grid cell", 0, 0, 0, 1, true, nullptr},
        {"not placed", 0, -1, -1, -1, true, nullptr},
        {"unit index out of range", 1, 0, -1, -1, false, "unit index 1 out of range"},
        {"spawn cell out of range", 0, 3, -1, -1, false, "no spawn cell index=3"},
        {"busy cell", 0, 0, 2, 1, false, "is busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrasskeepTest::CaptureLog log;
        IUnit* view = spawner.Spawn(c.unitIndex, 40, c.cellIndex, c.cellI, c.cellJ);
        EXPECT_EQ(view != nullptr, c.spawns);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        if (view != nullptr) {
            EXPECT_EQ(view->GetTeam(), 1);
            EXPECT_EQ(view->GetServerUnit(), nullptr) << "the driver binds it";
        }
    }
    spawner.SetEnabled(false);
    // Apart from the id, these are the arguments of the first row, which did spawn, so the null
    // comes from the disabling.
    EXPECT_EQ(spawner.Spawn(0, 41, 0, -1, -1), nullptr) << "a disabled spawner may not spawn";
}

TEST_F(UnitViewsTest, AUnitViewIsAimedAtItsHitPointAndAWeaponFiresFromItsSpawnPoint) {
    ServerUnit& unit = *BrasskeepTest::PlaceUnit(*level_, 1, 0, 1);
    Unit& view = View(unit);
    Platform::Transform* hit = view.GetHitPoint();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->gameObject().name(), Unit::HIT_POINT);
    EXPECT_GT(hit->position().y, view.GetTransform().position().y);
    // A Unit added by hand to an empty object has no hit point child, so callers of GetHitPoint
    // must be ready for null.
    Unit& bare = engine_.CreateObject("bare").AddComponent<Unit>();
    EXPECT_EQ(bare.GetHitPoint(), nullptr);

    Platform::GameObject& held = engine_.CreateObject("weapon");
    held.transform().SetPosition({0.0f, 2.0f, 0.0f});
    Weapon& weapon = held.AddComponent<Weapon>();
    weapon.bulletSpeed = 10.0f;
    // A weapon without a spawn point of its own fires from its own transform.
    EXPECT_EQ(weapon.GetSpawnBulletPoint(), &held.transform());
    // The result is the flight time: from (0, 2, 0) to (3, 2, 4) is a distance of 5, which at
    // speed 10 takes 0.5.
    EXPECT_FLOAT_EQ(weapon.SpawnBullet({3.0f, 2.0f, 4.0f}, false), 0.5f);
    view.SetUnit(nullptr);
}

// The target mark and the damage preview are separate states. Hiding the preview must not clear
// the mark, and showing it must not set the mark.
TEST_F(UnitViewsTest, WithdrawingADamagePreviewLeavesTheTargetMarkAsTheRangeViewSetIt) {
    ServerUnit& unit = *BrasskeepTest::PlaceUnit(*level_, 1, 0, 1);
    Unit& view = View(unit);
    view.ShowIsTarget(true);
    view.ShowTargetDamage(true, 2, 5);
    EXPECT_TRUE(view.IsTargetDamageShown());
    view.ShowTargetDamage(false, 0, 0);
    EXPECT_TRUE(view.IsShownAsTarget());
    EXPECT_FALSE(view.IsTargetDamageShown());
    view.ShowIsTarget(false);
    view.ShowTargetDamage(true, 2, 5);
    EXPECT_FALSE(view.IsShownAsTarget());
    view.SetUnit(nullptr);
}

}  // namespace
}  // namespace BrasskeepClient
