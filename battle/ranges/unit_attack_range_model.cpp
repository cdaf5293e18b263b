#include "battle/ranges/unit_attack_range_model.h"

#include <string>

#include "foundation/core/log.h"
#include "foundation/gamedata/battle/card_data.h"
#include "rules/cells/bullet_tracer.h"
#include "rules/cells/cell_data.h"
#include "rules/cells/grid_utils.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepClient {

using BrasskeepServer::BulletTracer;
using BrasskeepServer::CellData;
using BrasskeepServer::CellMapData;
using BrasskeepServer::GridUtils;
using BrasskeepServer::Log;

namespace {

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

}  // namespace

const UnitAttackRangeModel::ValidCells& UnitAttackRangeModel::CalculateForCell(
    const BrasskeepServer::LevelData* levelData, const BrasskeepServer::ServerUnit* unit, CellData* startCell,
    const BrasskeepServer::GameData::CardData* card) {
    Reset();
    const bool noMap = levelData == nullptr || !levelData->map.IsBuilt();
    if (noMap || unit == nullptr || card == nullptr) {
        Log::Error(std::string("UnitAttackRangeModel: map is null: ") + TrueFalse(noMap) +
                   ", unit is null: " + TrueFalse(unit == nullptr) +
                   ", card is null: " + TrueFalse(card == nullptr));
        return _validCells;
    }
    if (startCell == nullptr) {
        return _validCells;
    }
    const CellMapData& map = levelData->map;
    _cellsInRange.clear();
    if (card->IsUnitTargeted() && occupiedCells_ != nullptr) {
        const CellMapData::RangeTest inRange(map, *startCell, card->GetRange());
        for (CellData* cell : *occupiedCells_) {
            if (inRange(*cell)) {
                _cellsInRange.push_back(cell);
            }
        }
    } else if (card->IsUnitTargeted()) {
        // Only an occupied cell can be a unit-targeted card's target: the others are not listed.
        map.ForEachCellInRange(*startCell, card->GetRange(), [this](CellData* cell) {
            if (cell->GetOccupant() != nullptr) {
                _cellsInRange.push_back(cell);
            }
        });
    } else {
        map.GetCellsInRange(*startCell, card->GetRange(), _cellsInRange);
    }
    const auto isShootable = [&map](int i, int j) { return map.IsShootable(i, j); };
    for (CellData* cell : _cellsInRange) {
        // Both tests are pure; the target rules go first because they are cheap and turn most cells
        // away, so the line of fire is traced only to cells that could be targets.
        if (card->IsValidTarget(unit, cell) &&
            BulletTracer::Trace(startCell->i, startCell->j, cell->i, cell->j, isShootable)) {
            _validCells.Add(cell, GridUtils::CalculateDamageCoverModifier(&map, *startCell, *cell));
        }
    }
    return _validCells;
}

void UnitAttackRangeModel::Reset() {
    _validCells.clear();
    _cellsInRange.clear();
}

bool UnitAttackRangeModel::IsValidTarget(const CellData* targetCell) const {
    // The keys are the level's cells; looking one up changes nothing.
    return targetCell != nullptr && _validCells.contains(const_cast<CellData*>(targetCell));
}

float UnitAttackRangeModel::GetDamageModifier(const CellData* targetCell) const {
    const float* modifier =
        targetCell != nullptr ? _validCells.find(const_cast<CellData*>(targetCell)) : nullptr;
    return modifier != nullptr ? *modifier : 1.0f;
}

}  // namespace BrasskeepClient
