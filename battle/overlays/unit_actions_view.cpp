/*
 * Coordinates the overlays for a unit's possible actions: move range, path, attack targets, attack
 * line and the target cell's interface. Data comes from the battle driver's range models, logical
 * cells are translated into scene cells, and the results go to the individual views, which are
 * optional. Move and attack previews exclude each other: ShowCurrentUnitPath first hides the
 * attack interface, and ShowValidTargetForUnit first hides the path. The driver is looked up anew
 * on each use, so the overlays may be called without a battle.
 */
#include "battle/overlays/unit_actions_view.h"

#include <algorithm>
#include <array>

#include "battle/cells/cell.h"
#include "battle/cells/cell_map.h"
#include "battle/driver/game_logic.h"
#include "battle/overlays/unit_move_range_view.h"
#include "battle/overlays/unit_path_views.h"
#include "battle/overlays/unit_target_cell_view.h"
#include "battle/views/i_unit.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

using BrasskeepServer::CellData;

namespace {

GameLogic* Driver() {
    return GameLogic::IsExists() ? GameLogic::Instance() : nullptr;
}

RangeModels* Models() {
    GameLogic* driver = Driver();
    return driver != nullptr ? driver->GetRangeModels() : nullptr;
}

// Finds the scene cell by the logical cell's i and j. Null data, driver or map gives null, so
// callers can pass an unchecked pointer and test just the result.
Cell* SceneCell(const CellData* data) {
    const GameLogic* driver = Driver();
    const CellMap* map = driver != nullptr ? driver->Map() : nullptr;
    return map != nullptr && data != nullptr ? map->GetCell(data->i, data->j) : nullptr;
}

}  // namespace

void UnitActionsView::ShowAvailableAttackTargets() {
    RangeModels* models = Models();
    if (unitAttackRangeView && models != nullptr) {
        // The cells are handed over before ShowTargets, so that the view shows the current set.
        unitAttackRangeView->SetTargetCells(models->attackRange.GetValidCells());
        unitAttackRangeView->ShowTargets(true);
    }
}

void UnitActionsView::HideAttackTargets() {
    if (unitAttackRangeView) {
        unitAttackRangeView->Reset();
    }
}

void UnitActionsView::ShowValidTargetForUnit(const CellData& attackerCellData, const CellData& targetCellData,
                                             int minDamage, int maxDamage) {
    // Done before the checks, so the move preview disappears even when the attack cannot be drawn.
    HideUnitPath();
    GameLogic* driver = Driver();
    Cell* attacker = SceneCell(&attackerCellData);
    Cell* target = SceneCell(&targetCellData);
    if (driver == nullptr || attacker == nullptr || target == nullptr) {
        return;  // nothing in the scene to draw between
    }
    ShowAttackLine(attacker->transform(), target->transform());
    // Passed to GetCoverInDirection to receive the cell that gives the cover. If it stays null,
    // SceneCell gives null too and the icon position falls back to the zero vector.
    CellData* coverCell = nullptr;
    BrasskeepServer::CoverType cover = BrasskeepServer::CoverType::None;
    if (const BrasskeepServer::LevelData* level = driver->FindLevel()) {
        cover = level->map.GetCoverInDirection(attackerCellData, targetCellData, coverCell);
    }
    const Cell* coverScene = SceneCell(coverCell);
    const Platform::Vector3 iconAt =
        coverScene != nullptr ? coverScene->transform().position() : Platform::Vector3{};
    RangeModels* models = driver->GetRangeModels();
    // Without range models the modifier is 1, which leaves the damage numbers as they came in.
    const float modifier = models != nullptr ? models->attackRange.GetDamageModifier(&targetCellData) : 1.0f;
    ShowAttackInterface(target->transform(), cover, iconAt, driver->FindUnit(target), minDamage, maxDamage,
                        modifier);
}

void UnitActionsView::ShowAttackInterface(const Platform::Transform& target,
                                          BrasskeepServer::CoverType coverType, Platform::Vector3 position,
                                          IUnit* targetUnit, int minDamage, int maxDamage,
                                          float damageModifier) {
    if (unitTargetCellView) {
        unitTargetCellView->ShowAttackInterface(target, coverType, position);
    }
    // The previous target's numbers are hidden before the new target is stored, so at most one
    // unit shows them through this view. If both are the same unit, it is hidden and then shown
    // with the new values.
    if (IUnit* previous = _currentTargetUnit.Get()) {
        previous->ShowTargetDamage(false, 0, 0);
    }
    _currentTargetUnit = targetUnit;
    if (targetUnit != nullptr) {
        // The casts cut off the fraction: damage 5 to 9 with a modifier of 0.5 gives 2.5 and 4.5,
        // shown as 2 to 4.
        targetUnit->ShowTargetDamage(true, static_cast<int>(static_cast<float>(minDamage) * damageModifier),
                                     static_cast<int>(static_cast<float>(maxDamage) * damageModifier));
    }
}

void UnitActionsView::HideAttackInterface() {
    // The target is not forgotten here, so calling this again sends it the same hide request once
    // more.
    if (IUnit* target = _currentTargetUnit.Get()) {
        target->ShowTargetDamage(false, 0, 0);
    }
    HideAttackLine();
    if (unitTargetCellView) {
        unitTargetCellView->HideAttackInterface();
    }
}

// The attack interface goes first, even if there turns out to be no path to show.
void UnitActionsView::ShowCurrentUnitPath() {
    HideAttackInterface();
    if (RangeModels* models = Models()) {
        ShowUnitPath(models->movePath.GetPath());
    }
}

void UnitActionsView::ShowUnitPath(const std::vector<CellData*>& waypoints) {
    // An empty path has no target cell, and back() on it would be undefined. Whatever was shown
    // before stays as it is.
    if (waypoints.empty()) {
        return;
    }
    const CellData* target = waypoints.back();
    RangeModels* models = Models();
    const int cost = models != nullptr ? models->moveRange.GetCellCost(target) : 1;
    // A cost of 1 is a near move and 2 or more a far one. Without models the cost counts as 1, so
    // the move is drawn as near.
    const ActionType kind = cost > 1 ? ActionType::FarMove : ActionType::NearMove;
    // One slot per direction, null to begin with; slots that stay null are skipped below.
    std::array<CellData*, BrasskeepServer::DIRECTIONS_COUNT> neighbours{};
    BrasskeepServer::CellMapData::GetCoversForCell(target, neighbours);
    std::vector<BrasskeepServer::CoverType> covers;
    std::vector<Platform::Vector3> positions;
    for (const CellData* neighbour : neighbours) {
        const Cell* scene = SceneCell(neighbour);
        // Covers and positions are parallel lists in which index k describes one icon. A neighbour
        // without a scene cell must be left out of both, or later icons would get the wrong place.
        if (neighbour == nullptr || scene == nullptr) {
            continue;
        }
        covers.push_back(neighbour->GetCoverType());
        positions.push_back(scene->transform().position());
    }
    if (const Cell* targetScene = SceneCell(target)) {
        ShowMoveInterface(targetScene->transform(), kind, covers, positions);
    }
    // Independent of the target's scene cell: without one the move interface is left out, but the
    // path view still gets the waypoints.
    if (unitMovePathView) {
        unitMovePathView->ShowPath(waypoints, kind);
    }
}

// Also takes down the move interface that ShowUnitPath put up, so the two come and go together.
void UnitActionsView::HideUnitPath() {
    if (unitMovePathView) {
        unitMovePathView->HidePath();
    }
    HideMoveInterface();
}

void UnitActionsView::ShowUnitMoveRange() {
    RangeModels* models = Models();
    if (models == nullptr) {
        return;
    }
    // A reference, so the attack cells are appended to the very list the move range returned. The
    // search keeps cells unique, also when this runs again: move cells A, B and attack cells B, C
    // give A, B, C, and a second call adds nothing. The search is linear for each attack cell.
    std::vector<CellData*>& cells = models->moveRange.GetAllCellsInRange();
    for (const auto& entry : models->attackRange.GetValidCells()) {
        if (std::find(cells.begin(), cells.end(), entry.first) == cells.end()) {
            cells.push_back(entry.first);
        }
    }
    if (unitMoveRangeView) {
        unitMoveRangeView->ShowMoveRange(cells);
    }
}

void UnitActionsView::HideUnitMoveRange() {
    if (unitMoveRangeView) {
        unitMoveRangeView->HideRange();
    }
}

void UnitActionsView::ShowAttackLine(const Platform::Transform& source, const Platform::Transform& target) {
    if (unitAttackLineView) {
        unitAttackLineView->ShowAttackLine(source, target);
    }
}

void UnitActionsView::HideAttackLine() {
    if (unitAttackLineView) {
        unitAttackLineView->HideAttackLine();
    }
}

void UnitActionsView::ShowMoveInterface(const Platform::Transform& target, ActionType actionType,
                                        const std::vector<BrasskeepServer::CoverType>& covers,
                                        const std::vector<Platform::Vector3>& positions) {
    if (unitTargetCellView) {
        unitTargetCellView->ShowMoveInterface(target, actionType, covers, positions);
    }
}

void UnitActionsView::HideMoveInterface() {
    if (unitTargetCellView) {
        unitTargetCellView->HideMoveInterface();
    }
}

// Clears the overlays when a unit begins to act. Some calls overlap: HideAttackInterface already
// hides the attack line, and HideUnitPath hides the move interface again, so the views' hide
// methods have to tolerate being called twice in a row.
void UnitActionsView::OnUnitStartAction() {
    HideAttackInterface();
    HideAttackLine();
    HideAttackTargets();
    HideMoveInterface();
    HideUnitMoveRange();
    HideUnitPath();
}

}  // namespace BrasskeepClient
