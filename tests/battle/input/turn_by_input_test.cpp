// The player's turn in the tutorial scene played by touches alone: the scene as the level tool
// wrote it, the battle driver with the turn controller beside it, the offline local server behind
// the request facade. Taps go in as input frames; what the local server's level then holds shows
// which requests reached it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/cells/cell.h"
#include "battle/cells/cell_map.h"
#include "battle/driver/game_logic.h"
#include "battle/input/input_manager.h"
#include "battle/input/unit_turn_controller.h"
#include "battle/logic/logic_processor.h"
#include "battle/logic/use_card_logic.h"
#include "battle/overlays/show_units_controller.h"
#include "battle/overlays/unit_action_view_settings.h"
#include "battle/overlays/unit_actions_view.h"
#include "battle/overlays/unit_move_range_view.h"
#include "battle/overlays/unit_path_views.h"
#include "battle/overlays/unit_target_cell_view.h"
#include "battle/ranges/range_models.h"
#include "battle/selection/cell_select_logic.h"
#include "battle/selection/unit_select_logic.h"
#include "battle/views/i_camera_movement.h"
#include "battle/views/i_unit.h"
#include "foundation/client/settings_keys.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/seeded_random.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "platform/core/engine.h"
#include "platform/input/touch_frames.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/camera.h"
#include "presentation/level/level_scene_components.h"
#include "presentation/level/level_scene_setup.h"
#include "presentation/units/unit.h"
#include "protocol/requests/battle_requests.h"
#include "rules/cards/use_card_processor.h"
#include "rules/level/level_compare.h"
#include "rules/level/level_data.h"
#include "server/server_game_logic.h"
#include "services/link/server_request.h"
#include "tests/battle/driver/driver_fixture.h"
#include "tests/services/facade_fixture.h"

namespace BrasskeepClient {
namespace {

using BrasskeepServer::ServerRequest;

class TurnByInput : public BrasskeepTest::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // A battle draws many numbers: from a seeded sequence, the same on every compiler, as the
        // offline battle's test does.
        previousRandom_ = BrasskeepServer::GameUtils::SetRandomGenerator(
            std::make_unique<BrasskeepServer::SeededRandom>(7));
        const auto mission = BrasskeepServer::GameData::MissionsDB::GetShared(1);
        ServerRequest::missionData = mission;
        ServerRequest::isTutorial = true;
        ServerRequest::account = PackagedAccount();

        engine_ = std::make_unique<Platform::Engine>(
            Platform::EngineConfig{.packagedDir = {}, .dataDir = data_.Path(), .screen = {}});
        engine_->input().SetPlatform(Platform::RuntimePlatform::Android);
        RegisterLevelSceneTypes(*engine_);
        ServerRequest::SetSceneHooks(LevelSceneHooks(
            *engine_, [](const std::string&) {}, [] {}));
        engine_->scenes().RegisterSceneFile(mission->sceneName, "Scenes/" + mission->sceneName + ".json");
        engine_->scenes().LoadScene(mission->sceneName);
        Platform::GameObject* object = engine_->Find("GameLogic");
        ASSERT_NE(object, nullptr);
        object->AddComponent<InputManager>();
        controller_ = &object->AddComponent<UnitTurnController>();
    }
    // The driver, with the player's stored control scheme.
    void Start(int scheme) {
        SettingsKeys::Write(engine_->settings(), SettingsKeys::ControlsScheme, scheme);
        driver_ = &AddBattleDriver(*engine_);
    }
    void TearDown() override {
        engine_.reset();
        BrasskeepServer::GameUtils::SetRandomGenerator(std::move(previousRandom_));
        FacadeTest::TearDown();
    }

    void Step() {
        frameSeconds_ = 0.02f;
        engine_->Step(0.02f);
    }
    // Frames until the player may command a unit again (at most a minute of play).
    bool UntilPlayerMayAct() {
        for (int frame = 0; frame < 3000; ++frame) {
            Step();
            IUnit* current = driver_->GetCurrentUnit();
            if (current != nullptr && driver_->IsOurTeam(current->GetTeam()) &&
                !driver_->LogicProcessorIsWorking() && ServerRequest::LocalQueueSize() == 0 &&
                controller_->GetActiveUnit() == current && !driver_->IsWaitingForTurn()) {
                return true;
            }
        }
        return false;
    }
    void Tap(const Cell& cell) {
        const Platform::Vector3 at = Platform::Camera::main(*engine_)->WorldToScreenPoint(cell.position);
        Platform::TouchFrames::Queue(engine_->input(), Platform::TouchFrames::Tap({at.x, at.y}));
        Step();
        Step();
        Step();
    }
    // Taps the cell until the controller has armed it for confirmation (a tap right after an
    // automatic camera move is swallowed), at most three times.
    bool TapUntilArmed(const Cell& cell) {
        for (int k = 0; k < 3; ++k) {
            Tap(cell);
            if (controller_->ConfirmCell() == &cell) {
                return true;
            }
        }
        return false;
    }
    Platform::Vector2 ScreenPoint(const Cell& cell) const {
        const Platform::Vector3 at = Platform::Camera::main(*engine_)->WorldToScreenPoint(cell.position);
        return {at.x, at.y};
    }
    // Down on one cell, six frames of movement, up where the finger ended.
    void Drag(Platform::Vector2 from, Platform::Vector2 to) {
        Platform::TouchFrames::Queue(engine_->input(), Platform::TouchFrames::Drag({{0, from, to}}, 6));
        for (int frame = 0; frame < 9; ++frame) {
            Step();
        }
    }

  public:
    // Arms the cell with a tap, confirms it with a second, and waits for the player's next turn.
    bool TapTwiceAndWait(const Cell& cell) {
        if (!TapUntilArmed(cell)) {
            return false;
        }
        Tap(cell);
        return UntilPlayerMayAct();
    }

  protected:
    BrasskeepServer::ServerUnit* ServerSide(const IUnit& view) const {
        return ServerRequest::GetLocalGame()->GetLevel()->FindUnit(view.GetId());
    }

    std::unique_ptr<BrasskeepServer::RandomGenerator> previousRandom_;
    GameLogic* driver_ = nullptr;
    UnitTurnController* controller_ = nullptr;
};

// The cell of the unit's reach (one action point away) nearest to a unit it could shoot at, on a
// path that crosses no other unit (a mine would stop the walk on its cell).
Cell* StepTowardEnemies(GameLogic& driver, IUnit& unit) {
    RangeModels& models = *driver.GetRangeModels();
    const auto& valid = models.moveRange.GetValidCells();
    Cell* best = nullptr;
    int bestDistance = 0;
    for (std::size_t k = 0; k < valid.size(); ++k) {
        Cell* cell = driver.Map()->GetCell(valid[k]->i, valid[k]->j);
        if (cell == nullptr || cell == unit.GetCell() || models.moveRange.GetCellsCost()[k] != 1) {
            continue;
        }
        models.movePath.UpdatePath(valid[k]);
        const auto& path = models.movePath.GetPath();
        const std::vector<IUnit*> views = driver.GetUnitViews();
        const bool crossesUnit =
            std::any_of(path.begin(), path.end(), [&](const BrasskeepServer::CellData* c) {
                return std::any_of(views.begin(), views.end(), [&](IUnit* v) {
                    return v != &unit && v->GetCell() != nullptr && v->GetCell()->i == c->i &&
                           v->GetCell()->j == c->j;
                });
            });
        if (crossesUnit) {
            continue;
        }
        for (IUnit* other : driver.GetUnitViews()) {
            const BrasskeepServer::ServerUnit* rules = other->GetServerUnit();
            if (!other->IsEnemy() || rules == nullptr || !rules->IsTargetable() ||
                other->GetCell() == nullptr) {
                continue;
            }
            const int di = other->GetCell()->i - cell->i;
            const int dj = other->GetCell()->j - cell->j;
            if (best == nullptr || di * di + dj * dj < bestDistance) {
                best = cell;
                bestDistance = di * di + dj * dj;
            }
        }
    }
    return best;
}

TEST_F(TurnByInput, TapsSelectTheUnitMoveItAndAttackAnEnemyAndTheBattleGoesOn) {
    Start(0);  // the tap scheme
    ASSERT_EQ(controller_->GetCurrentInputType(), EUnitInputType::Click);
    ASSERT_TRUE(UntilPlayerMayAct());
    IUnit* unit = driver_->GetCurrentUnit();
    CellMap* map = driver_->Map();
    RangeModels* models = driver_->GetRangeModels();

    // Tap the unit: it is commanded, nothing is sent.
    ASSERT_TRUE(TapUntilArmed(*unit->GetCell()));
    EXPECT_EQ(controller_->GetActiveUnit(), unit);
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);

    // Move cells, tapped twice each, turn after turn, until an enemy is in reach; then tap it
    // twice: the attack.
    int moves = 0;
    for (int step = 0; step < 12 && models->attackRange.GetValidCells().empty(); ++step) {
        unit = driver_->GetCurrentUnit();
        Cell* target = StepTowardEnemies(*driver_, *unit);
        ASSERT_NE(target, nullptr);
        const int points = ServerSide(*unit)->GetActionPoints();
        ASSERT_TRUE(TapUntilArmed(*target));
        EXPECT_EQ(ServerSide(*unit)->GetActionPoints(), points);  // the first tap only shows the path
        Tap(*target);
        ASSERT_TRUE(UntilPlayerMayAct());
        EXPECT_EQ(ServerSide(*unit)->GetCell()->i, target->i);
        EXPECT_EQ(ServerSide(*unit)->GetCell()->j, target->j);
        EXPECT_EQ(unit->GetCell(), target);  // the client's view followed
        ++moves;
    }
    ASSERT_GT(moves, 0);
    ASSERT_FALSE(models->attackRange.GetValidCells().empty());

    unit = driver_->GetCurrentUnit();
    const BrasskeepServer::CellData* enemyCell = models->attackRange.GetValidCells().begin()->first;
    const int enemyId = enemyCell->GetOccupant()->id;
    const int enemyHealth = ServerRequest::GetLocalGame()->GetLevel()->FindUnit(enemyId)->health;
    Cell* enemy = map->GetCell(enemyCell->i, enemyCell->j);
    ASSERT_TRUE(TapUntilArmed(*enemy));
    Tap(*enemy);
    for (int frame = 0; frame < 600 && ServerSide(*unit)->GetActionPoints() > 0; ++frame) {
        Step();
    }
    EXPECT_EQ(ServerSide(*unit)->GetActionPoints(), 0);  // an attack takes every point left
    const BrasskeepServer::ServerUnit* struck = ServerRequest::GetLocalGame()->GetLevel()->FindUnit(enemyId);
    EXPECT_TRUE(struck == nullptr || struck->health < enemyHealth);

    // The battle goes on: the player gets to command a unit again.
    ASSERT_TRUE(UntilPlayerMayAct());
    EXPECT_FALSE(driver_->IsGameFinished());
    EXPECT_FALSE(driver_->IsInErrorState());
}

TEST_F(TurnByInput, ADragFromTheUnitMovesItWhereItsOffsetPointsAndADragFromElsewhereSendsNothing) {
    Start(1);  // the drag scheme: it aims above the finger
    ASSERT_EQ(controller_->GetCurrentInputType(), EUnitInputType::Drag);
    ASSERT_TRUE(UntilPlayerMayAct());
    IUnit* unit = driver_->GetCurrentUnit();
    Cell* start = unit->GetCell();
    const int points = ServerSide(*unit)->GetActionPoints();
    const ICameraMovement* camera = driver_->GetGameCameraController();
    ASSERT_NE(camera, nullptr);

    // From an enemy's cell: nothing is commanded and the camera stays free to pan.
    IUnit* enemy = nullptr;
    for (IUnit* other : driver_->GetUnitViews()) {
        if (other->IsEnemy() && other->GetCell() != nullptr && enemy == nullptr) {
            enemy = other;
        }
    }
    ASSERT_NE(enemy, nullptr);
    const Platform::Vector2 onEnemy = ScreenPoint(*enemy->GetCell());
    Platform::TouchFrames::Queue(engine_->input(), {Platform::TouchFrames::Tap(onEnemy)[0]});
    Step();
    EXPECT_EQ(controller_->StartCell(), nullptr);
    EXPECT_FALSE(camera->IsLockInput());
    Platform::TouchFrames::Queue(engine_->input(), {Platform::TouchFrames::Tap(onEnemy)[1]});
    Step();
    Step();
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);
    EXPECT_EQ(ServerSide(*unit)->GetActionPoints(), points);

    // From the unit to a cell and back onto its own: nothing is sent.
    const float offset = 0.08f * static_cast<float>(engine_->screen().height);
    Cell* target = StepTowardEnemies(*driver_, *unit);
    ASSERT_NE(target, nullptr);
    const Platform::Vector2 aimAt = ScreenPoint(*target) - Platform::Vector2(0, offset);
    const Platform::Vector2 backHome = ScreenPoint(*start) - Platform::Vector2(0, offset);
    std::vector<Platform::InputFrame> out = Platform::TouchFrames::Drag({{0, ScreenPoint(*start), aimAt}}, 6);
    std::vector<Platform::InputFrame> back = Platform::TouchFrames::Drag({{0, aimAt, backHome}}, 6);
    out.pop_back();  // the finger stays down
    for (std::size_t k = 1; k < back.size(); ++k) {
        out.push_back(back[k]);
    }
    Platform::TouchFrames::Queue(engine_->input(), out);
    for (int frame = 0; frame < 7; ++frame) {
        Step();
    }
    EXPECT_TRUE(camera->IsLockInput());  // while the unit is dragged, the camera keeps still
    EXPECT_EQ(controller_->LastEndValidCell(), target);
    for (int frame = 0; frame < 9; ++frame) {
        Step();
    }
    EXPECT_FALSE(camera->IsLockInput());
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);
    EXPECT_EQ(ServerSide(*unit)->GetActionPoints(), points);

    // From the unit to the cell: one move there.
    Drag(ScreenPoint(*start), aimAt);
    ASSERT_TRUE(UntilPlayerMayAct());
    EXPECT_EQ(ServerSide(*unit)->GetCell()->i, target->i);
    EXPECT_EQ(ServerSide(*unit)->GetCell()->j, target->j);
    EXPECT_EQ(ServerSide(*unit)->GetActionPoints(), points - 1);
}

// Taps the way toward the enemies, one action point a move, until the weapon of the unit whose turn
// it is reaches one; false when none is reached within twelve moves.
bool WalkIntoReach(TurnByInput& test, GameLogic& driver) {
    for (int step = 0; step < 12; ++step) {
        if (!driver.GetRangeModels()->attackRange.GetValidCells().empty()) {
            return true;
        }
        Cell* target = StepTowardEnemies(driver, *driver.GetCurrentUnit());
        if (target == nullptr || !test.TapTwiceAndWait(*target)) {
            return false;
        }
    }
    return !driver.GetRangeModels()->attackRange.GetValidCells().empty();
}

TEST_F(TurnByInput, AUnitSelectionFindsTheWeaponsTargetsAndAClickOnTheChosenOneConfirmsIt) {
    Start(0);
    ASSERT_TRUE(UntilPlayerMayAct());
    ASSERT_TRUE(WalkIntoReach(*this, *driver_));
    IUnit* unit = driver_->GetCurrentUnit();
    const IUnit::CardRecord card = unit->GetCardFromEquipment(unit->GetCurrentWeaponSlot());
    ASSERT_NE(card, nullptr);
    std::unique_ptr<SelectLogic> select = SelectLogicFactory::Create(card->selectionType);
    auto* units = dynamic_cast<UnitSelectLogic*>(select.get());
    ASSERT_NE(units, nullptr);
    select->Init(unit);
    select->PrepareCellMaterials(Cell::Materials::TargetNormal, Cell::Materials::TargetSelected,
                                 Cell::Materials::TargetRange, Cell::Materials::TargetRadius);
    select->PrepareShowRange(card.get(), 0, card->range, true, true, !card->IsJump());

    const BrasskeepServer::CellData* aimed =
        driver_->GetRangeModels()->attackRange.GetValidCells().begin()->first;
    IUnit* enemy = driver_->FindUnit(aimed->GetOccupant()->id);
    const std::vector<IUnit*> targets = units->Targets();
    ASSERT_NE(std::find(targets.begin(), targets.end(), enemy), targets.end());

    // The finger on the enemy: it is the selected target, painted so; the attack's range is not.
    Platform::TouchFrames::Queue(engine_->input(),
                                 {Platform::TouchFrames::Tap(ScreenPoint(*enemy->GetCell()))[0]});
    Step();
    EXPECT_TRUE(select->UpdateTargetSelection());
    EXPECT_EQ(units->Target(), enemy);
    EXPECT_EQ(select->GetTarget(), enemy->GetCell());
    EXPECT_EQ(enemy->GetCell()->CurrentMaterialId(), Cell::Materials::TargetSelected);
    EXPECT_TRUE(enemy->GetCell()->IsDrawn());  // a target shows on a busy cell
    EXPECT_TRUE(select->ValidCells().empty());
    // Lifting it clicks the chosen target: the choice is made.
    Platform::TouchFrames::Queue(engine_->input(),
                                 {Platform::TouchFrames::Tap(ScreenPoint(*enemy->GetCell()))[1]});
    Step();
    EXPECT_FALSE(select->UpdateTargetSelection());
    EXPECT_TRUE(units->TargetSelected());
    EXPECT_TRUE(select->GetTargets().empty());  // one unit affected: the caller takes the target's

    select->Clear();
    EXPECT_FALSE(enemy->GetCell()->IsDrawn());
    EXPECT_TRUE(units->Targets().empty());
}

TEST_F(TurnByInput, AWalkingRangeOfOnePaintsTheUnitsCellAndTheStraightNeighboursItMayStandOn) {
    Start(0);
    ASSERT_TRUE(UntilPlayerMayAct());
    IUnit* unit = driver_->GetCurrentUnit();
    const IUnit::CardRecord moveCard = unit->GetCardFromEquipment(0);
    ASSERT_NE(moveCard, nullptr);
    CellSelectLogic select;
    select.Init(unit);
    select.PrepareShowRange(moveCard.get(), 0, 1, true, false, false);
    select.ShowRange(true);
    const std::vector<Cell*> painted = select.ValidCells();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.front(), unit->GetCell());
    EXPECT_TRUE(unit->GetCell()->IsDrawn());  // its own cell shows although the unit stands there
    EXPECT_LE(painted.size(), 5u);
    for (std::size_t k = 1; k < painted.size(); ++k) {
        EXPECT_EQ(std::abs(painted[k]->i - unit->GetCell()->i) + std::abs(painted[k]->j - unit->GetCell()->j),
                  1);
        EXPECT_EQ(painted[k]->CurrentMaterialId(), Cell::Materials::TargetRange);
        EXPECT_FALSE(painted[k]->isBusy);
    }
    select.ShowRange(false);
    for (const Cell* cell : painted) {
        EXPECT_FALSE(cell->IsDrawn());
    }
}

// The overlays of the scene: the facade and its five views, their markers and lines made from
// bare objects.
struct SceneOverlays {
    explicit SceneOverlays(Platform::Engine& engine) {
        Platform::GameObject& root = engine.CreateObject("Overlays");
        actions = &root.AddComponent<UnitActionsView>();
        range = &root.AddComponent<UnitMoveRangeView>();
        targets = &root.AddComponent<UnitAttackRangeView>();
        auto kinds = [](std::initializer_list<UnitActionViewSettings::ActionType> types) {
            std::vector<UnitActionViewSettings> list;
            for (const auto type : types) {
                UnitActionViewSettings s;
                s.actionType = type;
                list.push_back(s);
            }
            return list;
        };
        Platform::GameObject& paths = engine.CreateObject("Paths");
        paths.AddComponent<UnitActionsViewSettingsContainer>().settings = kinds(
            {UnitActionViewSettings::ActionType::NearMove, UnitActionViewSettings::ActionType::FarMove});
        path = &paths.AddComponent<UnitMovePathView>();
        Platform::GameObject& markers = engine.CreateObject("Markers");
        markers.AddComponent<UnitActionsViewSettingsContainer>().settings =
            kinds({UnitActionViewSettings::ActionType::NearMove, UnitActionViewSettings::ActionType::FarMove,
                   UnitActionViewSettings::ActionType::Attack});
        marker = &markers.AddComponent<UnitTargetCellView>();
        line = &engine.CreateObject("AttackLine").AddComponent<UnitAttackLineView>();
        actions->unitMoveRangeView = range;
        actions->unitMovePathView = path;
        actions->unitAttackRangeView = targets;
        actions->unitAttackLineView = line;
        actions->unitTargetCellView = marker;
    }
    bool Shown(const Platform::Component& view, UnitActionViewSettings::ActionType type) const {
        const auto* found = view.GetComponent<UnitActionsViewSettingsContainer>()->Find(type);
        return found != nullptr && found->gameObject->activeSelf();
    }
    bool OutlineShown() const {
        const auto lines = range->BorderViews();
        return !lines.empty() && lines.front()->gameObject().activeSelf();
    }

    UnitActionsView* actions;
    UnitMoveRangeView* range;
    UnitAttackRangeView* targets;
    UnitMovePathView* path;
    UnitTargetCellView* marker;
    UnitAttackLineView* line;
};

TEST_F(TurnByInput, TheOverlaysShowTheReachTheTargetsAndThePreviewUnderTheFingerAndHideWhenTheActionStarts) {
    SceneOverlays overlays(*engine_);
    Start(0);
    ASSERT_TRUE(UntilPlayerMayAct());
    EXPECT_TRUE(overlays.OutlineShown());
    ASSERT_TRUE(WalkIntoReach(*this, *driver_));
    EXPECT_TRUE(overlays.OutlineShown());  // offered again after every move

    const BrasskeepServer::CellData* aimed =
        driver_->GetRangeModels()->attackRange.GetValidCells().begin()->first;
    auto* enemy = dynamic_cast<Unit*>(driver_->FindUnit(aimed->GetOccupant()->id));
    ASSERT_NE(enemy, nullptr);
    const std::vector<IUnit*> marked = overlays.targets->UnitsInRange();
    EXPECT_NE(std::find(marked.begin(), marked.end(), enemy), marked.end());
    EXPECT_TRUE(enemy->IsShownAsTarget());

    // One tap on the enemy previews the attack: its marker and the line, no path.
    ASSERT_TRUE(TapUntilArmed(*enemy->GetCell()));
    EXPECT_TRUE(overlays.Shown(*overlays.marker, UnitActionViewSettings::ActionType::Attack));
    EXPECT_TRUE(overlays.line->Line()->gameObject().activeSelf());
    EXPECT_EQ(overlays.actions->CurrentTargetUnit(), enemy);

    // One tap on a move cell previews the move instead.
    IUnit* unit = driver_->GetCurrentUnit();
    Cell* step = StepTowardEnemies(*driver_, *unit);
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(TapUntilArmed(*step));
    EXPECT_FALSE(overlays.Shown(*overlays.marker, UnitActionViewSettings::ActionType::Attack));
    EXPECT_FALSE(overlays.line->Line()->gameObject().activeSelf());
    EXPECT_TRUE(overlays.Shown(*overlays.path, UnitActionViewSettings::ActionType::NearMove) ||
                overlays.Shown(*overlays.path, UnitActionViewSettings::ActionType::FarMove));

    // The second tap starts the move: everything is hidden while it plays.
    Tap(*step);
    EXPECT_FALSE(overlays.OutlineShown());
    EXPECT_FALSE(enemy->IsShownAsTarget());
    EXPECT_FALSE(overlays.Shown(*overlays.path, UnitActionViewSettings::ActionType::NearMove));
    EXPECT_FALSE(overlays.Shown(*overlays.marker, UnitActionViewSettings::ActionType::NearMove));
}

// A tapped cell is where the tap scheme's gesture starts, so it counts as a valid end itself: two
// taps on a cell no move reaches confirm that cell, which has no path, and nothing is sent.
TEST_F(TurnByInput, TwoTapsOnACellNoMoveReachesSendNothingAfterAReachableOneWasArmed) {
    Start(0);
    ASSERT_TRUE(UntilPlayerMayAct());
    IUnit* unit = driver_->GetCurrentUnit();
    RangeModels* models = driver_->GetRangeModels();
    Cell* reachable = StepTowardEnemies(*driver_, *unit);
    ASSERT_NE(reachable, nullptr);
    Cell* beyond = nullptr;
    const auto& valid = models->moveRange.GetValidCells();
    for (const auto& cell : driver_->Map()->cells()) {
        if (cell && !cell->isBusy && std::find(valid.begin(), valid.end(), cell->data()) == valid.end() &&
            !models->attackRange.IsValidTarget(cell->data())) {
            beyond = cell.Get();
        }
    }
    ASSERT_NE(beyond, nullptr);
    Cell* start = unit->GetCell();
    const int points = ServerSide(*unit)->GetActionPoints();

    ASSERT_TRUE(TapUntilArmed(*reachable));
    Tap(*beyond);
    EXPECT_EQ(controller_->ConfirmCell(), beyond);
    Tap(*beyond);
    EXPECT_EQ(controller_->ConfirmCell(), nullptr);  // the gesture is over
    for (int frame = 0; frame < 20; ++frame) {
        Step();
    }
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);
    EXPECT_EQ(ServerSide(*unit)->GetActionPoints(), points);
    EXPECT_EQ(unit->GetCell(), start);
}

// A weapon card the player prepares for the current unit, once an enemy is in its reach: the
// driver's local use of the unit's current weapon slot.
struct PreparedUse {
    IUnit* unit = nullptr;
    IUnit* enemy = nullptr;
    UseCardLogic* logic = nullptr;
};

PreparedUse PrepareWeaponUse(GameLogic& driver) {
    PreparedUse use;
    use.unit = driver.GetCurrentUnit();
    const BrasskeepServer::CellData* aimed =
        driver.GetRangeModels()->attackRange.GetValidCells().begin()->first;
    use.enemy = driver.FindUnit(aimed->GetOccupant()->id);
    driver.UseEquip(use.unit->GetCurrentWeaponSlot(), BrasskeepServer::UseCardRequest::ACTION_USE);
    use.logic = dynamic_cast<UseCardLogic*>(driver.GetLogicProcessor()->GetLogic());
    return use;
}

// The tap scheme's battle, the first unit walked into reach of an enemy, its weapon prepared.
class PreparedWeapon : public TurnByInput {
  protected:
    void SetUp() override {
        TurnByInput::SetUp();
        Start(0);
        ASSERT_TRUE(UntilPlayerMayAct());
        ASSERT_TRUE(WalkIntoReach(*this, *driver_));
        use = PrepareWeaponUse(*driver_);
        ASSERT_NE(use.logic, nullptr);
        ASSERT_NE(use.enemy, nullptr);
    }

    PreparedUse use;
};

TEST_F(PreparedWeapon, ItIsAimedByTappingTheEnemyAndSendsOneUseThatThePlaybackPlaysOnce) {
    ASSERT_NE(dynamic_cast<UnitSelectLogic*>(use.logic->GetSelectLogic()), nullptr);
    const std::int32_t unitId = use.unit->GetId();
    const std::int32_t enemyId = use.enemy->GetId();
    const int points = ServerSide(*use.unit)->GetActionPoints();
    const int syncs = driver_->SyncResponsesHandled();
    LogicProcessor& processor = *driver_->GetLogicProcessor();

    // Choosing takes as long as the player likes: nothing goes out, and the turn controller leaves
    // the taps to the selection.
    for (int frame = 0; frame < 10; ++frame) {
        Step();
    }
    ASSERT_EQ(processor.GetLogic(), use.logic);
    EXPECT_EQ(use.logic->GetCurrentState(), UseCardLogic::State::SelectTarget);
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);

    // Down on the enemy selects it, lifting the finger confirms it: the request goes out at once.
    Platform::TouchFrames::Queue(engine_->input(),
                                 Platform::TouchFrames::Tap(ScreenPoint(*use.enemy->GetCell())));
    bool sent = false;
    for (int frame = 0; frame < 3 && !sent; ++frame) {
        Step();
        sent = processor.GetLogic() == use.logic && use.logic->IsRequestSent();
    }
    ASSERT_TRUE(sent);
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 1u);
    EXPECT_FALSE(use.logic->CanBeCanceled());
    EXPECT_EQ(use.logic->GetTargets(), std::vector<IUnit*>{use.enemy});
    EXPECT_FALSE(use.enemy->GetCell()->IsDrawn());  // the selection's paint is gone

    // The server's card-used event plays it: the use the request asked for, by this unit with this
    // card on the enemy, once.
    const IUnit::CardRecord card = use.unit->GetCardFromEquipment(use.unit->GetCurrentWeaponSlot());
    int playedFromEvent = 0;
    const AbstractLogic* seen = nullptr;
    bool mayAct = false;
    for (int frame = 0; frame < 3000 && !mayAct; ++frame) {
        Step();
        EXPECT_LE(ServerRequest::LocalQueueSize(), 1u);
        const auto* playing = dynamic_cast<const UseCardLogic*>(processor.GetLogic());
        if (playing != nullptr && playing != seen && playing->IsPreparedFromServerEvent()) {
            seen = playing;
            ++playedFromEvent;
            // No state sync in between: the server's values would land on the copy before the
            // use that produced them is replayed there.
            EXPECT_EQ(driver_->SyncResponsesHandled(), syncs);
            EXPECT_EQ(playing->GetUnit()->GetId(), unitId);
            EXPECT_EQ(playing->GetCard()->id, card->id);
            ASSERT_FALSE(playing->GetTargets().empty());
            EXPECT_EQ(playing->GetTargets().front()->GetId(), enemyId);
        }
        IUnit* current = driver_->GetCurrentUnit();
        mayAct = current != nullptr && driver_->IsOurTeam(current->GetTeam()) &&
                 !driver_->LogicProcessorIsWorking() && ServerRequest::LocalQueueSize() == 0 &&
                 driver_->HeldEventsCount() == 0 && !driver_->IsWaitingForTurn() &&
                 controller_->GetActiveUnit() == current;
    }
    EXPECT_EQ(playedFromEvent, 1);
    EXPECT_EQ(driver_->SyncResponsesHandled(), syncs + 1);  // the one after the playback
    // One use of one action point; the copy holds what the server holds (a second replay would
    // have hit the enemy twice on the copy).
    IUnit* user = driver_->FindUnit(unitId);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(ServerSide(*user)->GetActionPoints(), points - 1);
    EXPECT_EQ(user->GetServerUnit()->GetActionPoints(), points - 1);
    const BrasskeepServer::ServerUnit* enemyOnServer =
        ServerRequest::GetLocalGame()->GetLevel()->FindUnit(enemyId);
    if (IUnit* enemy = driver_->FindUnit(enemyId); enemy != nullptr && enemyOnServer != nullptr) {
        EXPECT_EQ(enemy->GetServerUnit()->health, enemyOnServer->health);
    }
}

TEST_F(PreparedWeapon, CancelledWhileItsTargetIsChosenItSendsNothingAndLeavesNoPaint) {
    const int points = ServerSide(*use.unit)->GetActionPoints();

    // The finger down on the enemy: selected and painted so, not yet confirmed.
    Platform::TouchFrames::Queue(engine_->input(),
                                 {Platform::TouchFrames::Tap(ScreenPoint(*use.enemy->GetCell()))[0]});
    Step();
    Step();
    ASSERT_EQ(use.logic->GetCurrentState(), UseCardLogic::State::SelectTarget);
    EXPECT_EQ(use.enemy->GetCell()->CurrentMaterialId(), Cell::Materials::TargetSelected);
    ASSERT_TRUE(driver_->CancelCurrentLogic());
    EXPECT_FALSE(driver_->GetLogicProcessor()->HasLogic());
    EXPECT_FALSE(use.enemy->GetCell()->IsDrawn());

    // Lifting the finger afterwards only reaches the turn controller, which arms the cell.
    Platform::TouchFrames::Queue(engine_->input(),
                                 {Platform::TouchFrames::Tap(ScreenPoint(*use.enemy->GetCell()))[1]});
    for (int frame = 0; frame < 20; ++frame) {
        Step();
        EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);
    }
    EXPECT_EQ(ServerSide(*use.unit)->GetActionPoints(), points);
    EXPECT_FALSE(driver_->CancelCurrentLogic());  // nothing left to cancel
}

// A card aimed at a cell, not a unit, prepared from the current unit's equipment: one tap on a
// cell its area reaches chooses the cell and confirms it, the use goes out once, the local server
// plays it and the battle goes on with the copy agreeing.
TEST_F(TurnByInput, ACardAimedAtACellIsSentByATapOnTheCellAndPlayedByTheLocalServer) {
    Start(0);
    ASSERT_TRUE(UntilPlayerMayAct());
    IUnit* unit = driver_->GetCurrentUnit();
    // The wind-up hound: deployed on an empty cell.
    const auto hound = BrasskeepServer::GameData::CardsDB::Get(19);
    ASSERT_NE(hound, nullptr);
    ASSERT_EQ(hound->selectionType, BrasskeepServer::GameData::CardData::SelectionType::Cell);
    const int slot = unit->GetCurrentWeaponSlot() == 2 ? 1 : 2;
    ServerSide(*unit)->Equip(hound, slot);
    unit->GetServerUnit()->Equip(hound, slot);
    const int points = ServerSide(*unit)->GetActionPoints();
    const int syncs = driver_->SyncResponsesHandled();

    // The cells the card reaches as the server measures them: empty, so the hound may stand there.
    BrasskeepServer::LevelData& copy = driver_->GetLevel();
    std::vector<Cell*> aims;
    for (const auto& cell : driver_->Map()->cells()) {
        BrasskeepServer::CellData* data = cell ? copy.GetCell(cell->i, cell->j) : nullptr;
        std::vector<BrasskeepServer::CellData*> reached;
        if (data != nullptr && hound->IsValidTarget(unit->GetServerUnit(), data) &&
            BrasskeepServer::UseCardProcessor::FindTargets(unit->GetServerUnit(), hound.get(), data, &copy,
                                                           reached) ==
                BrasskeepServer::UseCardProcessor::TargetsRefusal::None) {
            aims.push_back(cell.Get());
        }
    }
    ASSERT_GE(aims.size(), 2u);
    Cell* aim = aims.front();
    const auto drawn = [this] {
        std::vector<const Cell*> cells;
        for (const auto& cell : driver_->Map()->cells()) {
            if (cell && cell->IsDrawn()) {
                cells.push_back(cell.Get());
            }
        }
        return cells;
    };
    const std::vector<const Cell*> drawnBefore = drawn();

    driver_->UseEquip(slot, BrasskeepServer::UseCardRequest::ACTION_USE);  // the card's button
    auto* use = dynamic_cast<UseCardLogic*>(driver_->GetLogicProcessor()->GetLogic());
    ASSERT_NE(use, nullptr);
    ASSERT_NE(dynamic_cast<CellSelectLogic*>(use->GetSelectLogic()), nullptr);
    for (int frame = 0; frame < 10; ++frame) {
        Step();
    }
    EXPECT_EQ(use->GetCurrentState(), UseCardLogic::State::SelectTarget);
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);

    // A finger sliding over the reached cells chooses each in turn, confirming none.
    Platform::TouchFrames::Queue(
        engine_->input(),
        Platform::TouchFrames::Drag({{0, ScreenPoint(*aims.back()), ScreenPoint(*aim)}}, 6));
    // The drag also pans the camera; its glide has died away before the tap.
    for (int frame = 0; frame < 40; ++frame) {
        Step();
    }
    EXPECT_EQ(use->GetCurrentState(), UseCardLogic::State::SelectTarget);
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);

    // Down on the cell chooses it, lifting the finger confirms it.
    Platform::TouchFrames::Queue(engine_->input(), Platform::TouchFrames::Tap(ScreenPoint(*aim)));
    bool sent = false;
    for (int frame = 0; frame < 3 && !sent; ++frame) {
        Step();
        sent = driver_->GetLogicProcessor()->GetLogic() == use && use->IsRequestSent();
    }
    ASSERT_TRUE(sent);
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 1u);
    EXPECT_EQ(drawn(), drawnBefore);  // the selection's paint is gone, wherever it went

    // Played, and the sync after the playback answered.
    bool mayAct = false;
    for (int frame = 0; frame < 3000 && !mayAct; ++frame) {
        Step();
        IUnit* current = driver_->GetCurrentUnit();
        mayAct = current != nullptr && driver_->IsOurTeam(current->GetTeam()) &&
                 !driver_->LogicProcessorIsWorking() && ServerRequest::LocalQueueSize() == 0 &&
                 driver_->HeldEventsCount() == 0 && !driver_->IsWaitingForTurn() &&
                 driver_->SyncResponsesHandled() > syncs;
    }
    ASSERT_TRUE(mayAct);
    EXPECT_FALSE(driver_->IsGameFinished());
    EXPECT_FALSE(driver_->IsInErrorState());
    BrasskeepServer::LevelData& authority = *ServerRequest::GetLocalGame()->GetLevel();
    const BrasskeepServer::ServerUnit* deployed = authority.GetCell(aim->i, aim->j)->GetOccupant();
    ASSERT_NE(deployed, nullptr);  // the hound stands where the tap aimed
    EXPECT_EQ(deployed->team, unit->GetTeam());
    EXPECT_NE(driver_->FindUnit(deployed->id), nullptr);
    if (driver_->GetCurrentUnit() == unit) {
        EXPECT_EQ(ServerSide(*unit)->GetActionPoints(), points - 1);
    }
    EXPECT_EQ(BrasskeepServer::LevelDifference(authority, copy, BrasskeepTest::kCopyIgnores), std::nullopt);
}

TEST_F(TurnByInput, ASlotTheUnitLacksKeepsItsWeaponAndAFullMainWeaponIsNotReloaded) {
    Start(0);
    ASSERT_TRUE(UntilPlayerMayAct());
    IUnit* unit = controller_->GetActiveUnit();
    ASSERT_NE(unit, nullptr);
    const int slot = controller_->GetActiveWeaponSlot();
    controller_->SetActiveWeaponSlot(7);
    EXPECT_EQ(controller_->GetActiveWeaponSlot(), slot);
    ASSERT_FALSE(unit->CanReloadMainWeapon());  // the turn starts with a full weapon
    const int points = ServerSide(*unit)->GetActionPoints();
    controller_->TryToReloadMainWeapon();
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);
    Step();
    EXPECT_EQ(ServerSide(*unit)->GetActionPoints(), points);
}

TEST_F(TurnByInput, SpawnedUnitsAreShownWithTheCameraLookingAtOneOrAtTheMiddleOfTheGroup) {
    Start(0);
    ASSERT_TRUE(UntilPlayerMayAct());
    ShowUnitsController presenter(driver_->GetGameCameraController());
    EXPECT_TRUE(presenter.HasCameraMovement());
    presenter.Init({}, true, true);
    EXPECT_FALSE(presenter.Update());

    // One unit, no camera track: the camera would look at the unit itself; no focus object.
    IUnit* first = driver_->GetUnitViews().at(0);
    IUnit* second = driver_->GetUnitViews().at(1);
    presenter.Init({first->GetId(), 999}, false, false);  // an id without a view is left out
    EXPECT_EQ(presenter.CalculatePosition(), &first->GetTransform());
    int steps = 0;
    while (presenter.Update() && steps < 20) {
        ++steps;
    }
    EXPECT_EQ(presenter.GetState(), ShowUnitsController::State::None);
    EXPECT_EQ(presenter.FocusObject(), nullptr);

    // Two units with the camera's track: a focus at the middle of the two, gone at the end.
    presenter.Init({first->GetId(), second->GetId()}, true, false);
    Platform::Transform* focus = presenter.CalculatePosition();
    ASSERT_NE(focus, nullptr);
    const Platform::Vector3 middle =
        (first->GetTransform().position() + second->GetTransform().position()) * 0.5f;
    EXPECT_NEAR((focus->position() - middle).magnitude(), 0.0f, 1e-4f);
    for (steps = 0; presenter.Update() && steps < 500; ++steps) {
        Step();
    }
    EXPECT_EQ(presenter.GetState(), ShowUnitsController::State::None);
    EXPECT_EQ(presenter.FocusObject(), nullptr);
}

}  // namespace
}  // namespace BrasskeepClient
