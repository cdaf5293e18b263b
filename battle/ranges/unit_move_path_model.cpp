/*
 * Asks PathFinder for a route from the owner's cell to a target and keeps its cells as the
 * waypoints; Init has to name the owner before UpdatePath does anything.
 */
#include "battle/ranges/unit_move_path_model.h"

#include "rules/level/level_data.h"
#include "rules/pathfind/path_finder.h"
#include "rules/units/server_unit.h"

namespace BrasskeepClient {

using BrasskeepServer::CellData;
using BrasskeepServer::PathFind::PathFinder;

void UnitMovePathModel::Init(const BrasskeepServer::ServerUnit* unit, std::int32_t totalRange) {
    _owner = unit;
    _totalRange = totalRange;
}

void UnitMovePathModel::UpdatePath(CellData* targetCell) {
    if (_owner != nullptr) {
        CalculatePath(_owner->GetCell(), targetCell);
    }
}

void UnitMovePathModel::CalculatePath(CellData* startCell, CellData* targetCell) {
    // Returning before the clear keeps the previous path, whereas a search that finds nothing
    // leaves it empty.
    if (startCell == nullptr || targetCell == nullptr) {
        return;
    }
    _waypoints.clear();
    const auto path = PathFinder::FindPath(_level, *_owner, startCell, targetCell, false, _totalRange);
    if (path != nullptr) {
        _waypoints = path->GetCells();
    }
}

}  // namespace BrasskeepClient
