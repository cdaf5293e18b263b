#include "battle/ranges/unit_move_range_model.h"

#include <cmath>
#include <limits>

#include "rules/cells/cell_data.h"
#include "rules/cells/grid_utils.h"
#include "rules/level/level_data.h"
#include "rules/pathfind/path_finder.h"
#include "rules/units/server_unit.h"

namespace BrasskeepClient {

using BrasskeepServer::CellData;
using BrasskeepServer::GridUtils;
using BrasskeepServer::ServerUnit;
using BrasskeepServer::PathFind::PathFinder;

namespace {

constexpr CellMarks::Flags REACHED = 1;  // expanded or queued: in the flood's reached list
constexpr CellMarks::Flags LISTED = 2;   // in the all-cells list
constexpr CellMarks::Flags REFUSED = 4;  // the unit may not pass it

// ceil(distance / rangePerAP) in single precision. A quotient no int holds (a rangePerAP of 0)
// saturates instead of wrapping, so such a cell reads as unaffordable.
std::int32_t ActionPointsFor(float distance, float rangePerAP) {
    const float cost = std::ceil(distance / rangePerAP);
    if (std::isnan(cost) || cost >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (cost < -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(cost);
}

}  // namespace

const std::vector<CellData*>* UnitMoveRangeModel::BuildRange(const ServerUnit* unit, std::int32_t totalRange,
                                                             std::int32_t rangePerAP) {
    if (unit == nullptr || !_level.map.IsBuilt() || unit->GetCell() == nullptr) {
        return nullptr;
    }
    FindValidCells(*unit, unit->GetCell(), totalRange, rangePerAP);
    return &_validCells;
}

std::int32_t UnitMoveRangeModel::GetCellCost(const CellData* targetCell) const {
    for (std::size_t k = 0; k < _validCells.size(); ++k) {
        if (_validCells[k] == targetCell) {
            return k < _cellsCost.size() ? _cellsCost[k] : 1;
        }
    }
    return 1;
}

void UnitMoveRangeModel::FindValidCells(const ServerUnit& owner, CellData* sourceCell,
                                        std::int32_t totalRange, std::int32_t rangePerAP) {
    _validCells.clear();
    _allCellsInRange.clear();
    _cellsCost.clear();
    _occupiedCells.clear();
    _distances.clear();
    _queue.Clear();
    _marks.Begin(_level.map);

    // Until the end the valid cells are the flood's reached list, and _distances runs beside them.
    _validCells.push_back(sourceCell);
    _distances.push_back(0.0f);
    _cellsCost.push_back(0);
    _allCellsInRange.push_back(sourceCell);
    _marks.Set(sourceCell, REACHED | LISTED);
    _queue.Enqueue(0.0f, 0);

    // The unit's passing and stopping tests, with what they read of it and its map taken once.
    const BrasskeepServer::CellMapData& unitMap = owner.GetLevelData().map;
    const GridUtils::Availability<ServerUnit> canPass(unitMap, owner, false);
    const GridUtils::Availability<ServerUnit> canStop(unitMap, owner, true);
    const float budget = static_cast<float>(totalRange);
    const float perActionPoint = static_cast<float>(rangePerAP);
    while (!_queue.IsEmpty()) {
        const auto k = static_cast<std::size_t>(_queue.Dequeue());
        CellData* cell = _validCells[k];
        const float distance = _distances[k];
        for (CellData* next : cell->neighbours) {
            // A link to a position without a cell leads nowhere. The skips are tested before the
            // distance is taken: most links lead back to cells already reached.
            if (next == nullptr || _marks.Has(next, REACHED)) {
                continue;
            }
            const float reached = distance + PathFinder::Distance(*cell, *next);
            if (reached > budget) {
                continue;
            }
            // Nothing changes while the flood runs, so a refused cell is asked only once.
            if (!_marks.Has(next, REFUSED) && canPass(*next)) {
                const std::size_t position = _validCells.size();
                _marks.Set(next, REACHED | LISTED);
                _queue.Enqueue(reached, static_cast<std::int32_t>(position));
                _validCells.push_back(next);
                _distances.push_back(reached);
                _cellsCost.push_back(ActionPointsFor(reached, perActionPoint));
                _allCellsInRange.push_back(next);
                if (!canStop(*next)) {
                    _occupiedCells.push_back(position);
                }
            } else if (!_marks.Has(next, LISTED) && GridUtils::IsCellOccupiedByUnit(next)) {
                // A unit in the way bounds the range; scenery is not listed anywhere.
                _marks.Set(next, REFUSED | LISTED);
                _allCellsInRange.push_back(next);
            } else {
                _marks.Set(next, REFUSED);
            }
        }
    }

    // A mate's cell is crossed but is no place to stop. The positions rise, so one pass drops them.
    if (!_occupiedCells.empty()) {
        std::size_t kept = 0;
        std::size_t dropped = 0;
        for (std::size_t k = 0; k < _validCells.size(); ++k) {
            if (dropped < _occupiedCells.size() && _occupiedCells[dropped] == k) {
                ++dropped;
                continue;
            }
            _validCells[kept] = _validCells[k];
            _cellsCost[kept] = _cellsCost[k];
            ++kept;
        }
        _validCells.resize(kept);
        _cellsCost.resize(kept);
    }
}

}  // namespace BrasskeepClient
