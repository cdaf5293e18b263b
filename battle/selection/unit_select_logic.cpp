/*
 * Turns the occupants of a card's area into a list of valid targets, then lets the pointer, an
 * index or a given cell pick among them. OnPrepaired must run first, because every later step
 * tests against the list it builds. Polling paints the range and the targets, moves the highlight
 * as the pointer moves and ends on a confirming click. Choosing a target also gathers the units
 * the use affects, which GetTargets reads. Views are held as references that may turn null, so
 * loops go through OccupiedCells, which yields nothing for null.
 */
#include "battle/selection/unit_select_logic.h"

#include <algorithm>

#include "battle/cells/cell_map.h"
#include "battle/driver/game_logic.h"
#include "battle/input/input_manager.h"
#include "battle/views/i_unit.h"
#include "rules/areas/area.h"
#include "rules/cells/grid_utils.h"
#include "rules/level/level_data.h"

namespace BrasskeepClient {

namespace {

GameLogic* Driver() {
    return GameLogic::IsExists() ? GameLogic::Instance() : nullptr;
}

// Null is rejected first: a reference whose view is gone also reads null and would otherwise match
// it.
bool Contains(const std::vector<ViewRef<IUnit>>& list, const IUnit* unit) {
    return unit != nullptr &&
           std::any_of(list.begin(), list.end(), [unit](const ViewRef<IUnit>& u) { return u.Get() == unit; });
}

}  // namespace

std::vector<Cell*> UnitSelectLogic::OccupiedCells(IUnit* unit) {
    std::vector<Cell*> cells;
    const BrasskeepServer::ServerUnit* rules = unit != nullptr ? unit->GetServerUnit() : nullptr;
    if (rules == nullptr) {
        return cells;
    }
    for (const BrasskeepServer::CellData* data : rules->GetOccupiedCells()) {
        if (Cell* cell = SceneCell(data)) {
            cells.push_back(cell);
        }
    }
    return cells;
}

bool UnitSelectLogic::IsTarget(const IUnit* unit) const {
    return Contains(_targets, unit);
}

void UnitSelectLogic::OnPrepaired() {
    GameLogic* driver = Driver();
    // Kept for the radius search in UpdateAllTargets, which stops early without a map.
    _map = driver != nullptr ? driver->Map() : nullptr;
    _targets.clear();
    _allTargets.clear();
    IUnit* user = _unit.Get();
    const BrasskeepServer::ServerUnit* userRules = user != nullptr ? user->GetServerUnit() : nullptr;
    const BrasskeepServer::LevelData* level = driver != nullptr ? driver->FindLevel() : nullptr;
    if (_area != nullptr && _card != nullptr && userRules != nullptr && level != nullptr) {
        _area->PrepareForIterate();
        int i = 0;
        int j = 0;
        while (_area->GetNextCell(i, j)) {
            const BrasskeepServer::CellData* cell = level->map.GetCellData(i, j);
            const BrasskeepServer::ServerUnit* occupant = cell != nullptr ? cell->GetOccupant() : nullptr;
            if (occupant == nullptr || !occupant->IsTargetable()) {
                continue;
            }
            IUnit* view = driver->FindUnit(occupant->id);
            // A unit covering several cells of the area comes up once per cell; this keeps it from
            // being listed twice.
            if (view == nullptr || IsTarget(view)) {
                continue;
            }
            // The line-of-fire test runs only for cards that ask for it, and before the card's own
            // target rules.
            if (_card->NeedCheckShootable()) {
                BrasskeepServer::CellData* hit = nullptr;
                if (!BrasskeepServer::GridUtils::CanAttack(*userRules, userRules->GetCell(), *occupant,
                                                           *_card, user->GetDirection(), hit)) {
                    continue;
                }
            }
            if (_card->IsValidTarget(userRules, occupant)) {
                _targets.emplace_back(view);
            }
        }
    }
    // When the card hits every target, any cell of the area may stand for the choice, so the whole
    // range takes the normal material. With no targets it keeps the plain range look and no cell
    // can be picked.
    if (_card != nullptr && _card->AffectAllTargets()) {
        SetRangeMaterial(_targets.empty() ? _rangeMaterial : _normalMaterial);
        _canSelectAnyCell = !_targets.empty();
    }
}

bool UnitSelectLogic::UpdateTargetSelection() {
    ShowRange(true);
    ShowTargets(true);
    if (_targetSelected) {
        return false;
    }
    GameLogic* driver = Driver();
    IUnit* candidate = nullptr;
    if (_card != nullptr && _card->IsUseOnSelf() && IsTarget(_unit.Get())) {
        // A card used on its user needs no pointing: the user is the candidate on every poll, so a
        // click anywhere confirms it.
        candidate = _unit.Get();
    } else if (driver != nullptr) {
        candidate = driver->GetUnitUnderCursor({});
    }
    if (candidate == nullptr && driver != nullptr) {
        if (const Cell* cell = driver->GetCellUnderCursor({})) {
            candidate = driver->FindUnit(cell);
            if (candidate == nullptr && _canSelectAnyCell && _area != nullptr &&
                _area->IsInside(cell->i, cell->j) && !_targets.empty()) {
                // The first target stands in for all of them, since the card affects the whole
                // list whichever one is chosen.
                candidate = _targets.front().Get();
            }
        }
    }
    // Pointing at a unit that is not a valid target keeps the current target and ignores the
    // click.
    if (candidate != nullptr && !IsTarget(candidate)) {
        return true;
    }
    const bool clicked = InputManager::IsExists() && InputManager::Instance()->IsClicked();
    // Confirming needs the candidate to be the target already. A click in the same poll in which
    // the pointer reaches a new unit only selects it; a click in a later poll confirms.
    if (candidate != nullptr && candidate == _target.Get() && clicked) {
        _targetSelected = true;
        return false;
    }
    if (candidate != _target.Get()) {
        SetTarget(candidate);  // none under the pointer lets the current target go
    }
    return true;
}

void UnitSelectLogic::SetTarget(IUnit* target) {
    if (target == _target.Get()) {
        return;
    }
    // The old highlight goes before the new one is painted: both may cover the same cells, and in
    // the reverse order the new paint would be wiped.
    if (IUnit* current = _target.Get()) {
        SetSelected(current, false);
    }
    _target = target;
    if (target != nullptr) {
        SetSelected(target, true);
    }
}

void UnitSelectLogic::SetSelected(IUnit* unit, bool selected) {
    if (unit == nullptr) {
        return;
    }
    if (_canSelectAnyCell) {
        for (const ViewRef<IUnit>& target : _targets) {
            for (Cell* cell : OccupiedCells(target.Get())) {
                ShowSelected(cell, selected);
            }
        }
        SetRangeMaterial(selected ? _radiusMaterial : _normalMaterial);
    } else {
        for (Cell* cell : OccupiedCells(unit)) {
            ShowSelected(cell, selected);
        }
    }
    if (selected) {
        UpdateAllTargets(unit);
    }
}

void UnitSelectLogic::UpdateAllTargets(IUnit* selectedUnit) {
    if (selectedUnit == nullptr) {
        return;
    }
    _allTargets.clear();
    if (_card != nullptr && _card->AffectAllTargets()) {
        _allTargets = _targets;
    } else {
        _allTargets.emplace_back(selectedUnit);
    }
    const int r = _card != nullptr ? _card->radius : 0;
    GameLogic* driver = Driver();
    const CellMap* map = _map.Get();
    const BrasskeepServer::ServerUnit* userRules = _unit ? _unit->GetServerUnit() : nullptr;
    if (r <= 0 || driver == nullptr || map == nullptr) {
        return;
    }
    // The search is a square around each covered cell, not a circle. With r = 1 and a centre at
    // (4, 4) it visits rows and columns 3 to 5, nine cells; a unit on four cells makes 36 lookups,
    // and the Contains test drops the repeats.
    for (const Cell* centre : OccupiedCells(selectedUnit)) {
        for (int di = -r; di <= r; ++di) {
            for (int dj = -r; dj <= r; ++dj) {
                const Cell* cell = map->GetCell(centre->i + di, centre->j + dj);
                IUnit* unit = cell != nullptr ? driver->FindUnit(cell) : nullptr;
                if (unit != nullptr && !Contains(_allTargets, unit) &&
                    _card->IsValidRadiusTarget(userRules, cell->data())) {
                    _allTargets.emplace_back(unit);
                }
            }
        }
    }
}

void UnitSelectLogic::SetTargetCell(Cell* cell) {
    GameLogic* driver = Driver();
    if (cell == nullptr || driver == nullptr) {
        return;
    }
    IUnit* unit = driver->FindUnit(cell);
    if (unit != nullptr && IsTarget(unit)) {
        // Fills only the affected units; the highlighted target and the cell GetTarget returns
        // stay unchanged.
        UpdateAllTargets(unit);
    }
}

Cell* UnitSelectLogic::GetTarget() const {
    IUnit* target = _target.Get();
    return target != nullptr ? target->GetCell() : nullptr;
}

std::vector<IUnit*> UnitSelectLogic::GetTargets() const {
    std::vector<IUnit*> units;
    if (_allTargets.size() >= 2) {
        for (const ViewRef<IUnit>& unit : _allTargets) {
            if (unit) {
                units.push_back(unit.Get());
            }
        }
    }
    return units;
}

void UnitSelectLogic::UnitSelected(int targetIndex) {
    if (targetIndex < 0 || targetIndex >= static_cast<int>(_targets.size())) {
        return;
    }
    IUnit* unit = _targets[static_cast<std::size_t>(targetIndex)].Get();
    if (unit != _target.Get()) {
        SetTarget(unit);
    } else {
        // The next UpdateTargetSelection sees this flag and returns false, so choosing index 2
        // twice selects and then confirms it.
        _targetSelected = true;
    }
}

std::vector<IUnit*> UnitSelectLogic::Targets() const {
    std::vector<IUnit*> units;
    for (const ViewRef<IUnit>& unit : _targets) {
        // Views that are gone stay in as null, so positions here match the indices UnitSelected
        // takes.
        units.push_back(unit.Get());
    }
    return units;
}

void UnitSelectLogic::ShowTargets(bool show) {
    if (show == _showTargets) {
        return;
    }
    for (const ViewRef<IUnit>& target : _targets) {
        for (Cell* cell : OccupiedCells(target.Get())) {
            ShowNormal(cell, show);
        }
    }
    _showTargets = show;
}

void UnitSelectLogic::Clear() {
    // Unpainting walks _targets, both here and in ShowTargets, so the lists are emptied last;
    // clearing them earlier would leave cells highlighted.
    SetSelected(_target.Get(), false);
    _target = nullptr;
    ShowRange(false);
    ShowTargets(false);
    _targets.clear();
    _allTargets.clear();
}

}  // namespace BrasskeepClient
