#include "battle/selection/cell_select_logic.h"

#include "battle/driver/game_logic.h"
#include "battle/input/input_manager.h"
#include "battle/views/i_unit.h"
#include "rules/areas/area.h"

namespace BrasskeepClient {

void CellSelectLogic::OnPrepaired() {
    if (_isAttack) {
        SetRangeMaterial(Materials::TargetNormal);
    }
}

bool CellSelectLogic::UpdateTargetSelection() {
    ShowRange(true);
    GameLogic* driver = GameLogic::IsExists() ? GameLogic::Instance() : nullptr;
    Cell* cell = driver != nullptr ? driver->GetCellUnderCursor({}) : nullptr;
    if (cell == nullptr || !IsAimable(cell) || !CanTargetCell(cell)) {
        return true;
    }
    if (cell == _target.Get()) {
        // As a unit choice ends: a click on the cell already chosen confirms it.
        const bool clicked = InputManager::IsExists() && InputManager::Instance()->IsClicked();
        return !clicked;
    }
    Unselect(_target.Get());
    ShowSelected(cell, true);
    _target = cell;
    return true;
}

bool CellSelectLogic::IsAimable(const Cell* cell) const {
    // An attack's range is never painted, so it has no valid cells: the card's area, as the server
    // measures it from the unit's front cells, says what it reaches.
    if (_isAttack) {
        return _area != nullptr && _area->IsInside(cell->i, cell->j);
    }
    return IsValidCell(cell);
}

bool CellSelectLogic::CanTargetCell(const Cell* cell) const {
    if (cell == nullptr) {
        return false;
    }
    const BrasskeepServer::ServerUnit* user = _unit ? _unit->GetServerUnit() : nullptr;
    if (_isAttack) {
        return _card != nullptr && _card->IsValidTarget(user, cell->data());
    }
    if (cell->isBusy) {
        const BrasskeepServer::CellData* data = cell->data();
        const BrasskeepServer::ServerUnit* occupant = data != nullptr ? data->GetOccupant() : nullptr;
        if (occupant == nullptr || occupant != user) {
            return false;
        }
    }
    const GameLogic* driver = GameLogic::IsExists() ? GameLogic::Instance() : nullptr;
    return driver == nullptr || driver->IsUnitAbleToMove();
}

void CellSelectLogic::Unselect(Cell* cell) {
    ShowSelected(cell, false);
    // Unselected shows the range's own paint, and a cell outside the painted range (every cell of
    // an attack) had none before it was chosen.
    if (cell != nullptr && _showSelected && !IsValidCell(cell)) {
        cell->SetMaterial(Materials::None, false);
    }
}

void CellSelectLogic::Clear() {
    Unselect(_target.Get());
    ShowRange(false);
    _target = nullptr;
}

}  // namespace BrasskeepClient
