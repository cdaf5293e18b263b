#include "battle/selection/cell_select_logic.h"

#include "battle/driver/game_logic.h"
#include "battle/views/unit.h"

namespace BrasskeepClient {

void CellSelectLogic::OnPrepaired() {
    if (_isAttack) {
        SetRangeMaterial(Materials::TargetNormal);
    }
}

bool CellSelectLogic::UpdateTargetSelection() {
    GameLogic* driver = GameLogic::IsExists() ? GameLogic::Instance() : nullptr;
    Cell* cell = driver != nullptr ? driver->GetCellUnderCursor({}) : nullptr;
    if (cell == nullptr || cell == _target.Get() || !IsValidCell(cell) || !CanTargetCell(cell)) {
        return true;
    }
    ShowSelected(_target.Get(), false);
    ShowSelected(cell, true);
    _target = cell;
    return true;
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

void CellSelectLogic::Clear() {
    ShowSelected(_target.Get(), false);
    ShowRange(false);
    _target = nullptr;
}

}  // namespace BrasskeepClient
