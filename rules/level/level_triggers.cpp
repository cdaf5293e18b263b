// LevelData: what a unit's steps set off: trigger zones, aggro, mines, touch objects and grenades.

#include <limits>

#include "rules/cells/grid_utils.h"
#include "rules/level/level_data.h"
#include "rules/pathfind/path_finder.h"

namespace BrasskeepServer {

// Carries out what a move sets off. TakeSteps first walks the path through VisitCell, which fires
// mines and, where the unit ends, touch objects; a mine that reacts to stepping ends the move
// there. Once the unit stands on its final cell, a second walk runs trigger zones and aggro up to
// that cell. For path A, B, C with such a mine on B, the unit stands on B, C is not visited and
// the result is false. A jump tests only its target for mines. CheckMines and CheckGrenades set
// off reactions without a move.
bool LevelData::TakeSteps(ServerUnit& unit, const std::vector<CellData*>& path, CellData& target,
                          bool isJump) {
    CellData* const from = unit.GetCell();
    CellData* stop = &target;
    bool arrived = true;
    bool isDiagonal = false;
    if (isJump) {
        if (VisitCell(&unit, &target, true, false)) {
            arrived = false;
            unit.SetCell(&target);
            if (from != nullptr) {
                unit.SetDirection(GridUtils::GetDirection(*from, target, isDiagonal));
            }
        }
    } else {
        CellData* previous = &target;
        for (CellData* cell : path) {
            const bool isLastStep = cell->i == target.i && cell->j == target.j;
            if (VisitCell(&unit, cell, isLastStep, false)) {
                arrived = false;
                unit.SetCell(cell);
                unit.SetDirection(GridUtils::GetDirection(*previous, *cell, isDiagonal));
                stop = cell;
                break;
            }
            previous = cell;
        }
    }
    if (arrived) {
        unit.SetCell(&target);
    }
    for (CellData* cell : path) {
        VisitTriggers(&unit, cell, cell == stop);
        if (cell == stop) {
            break;
        }
    }
    return arrived;
}

void LevelData::VisitTriggers(ServerUnit* movedUnit, CellData* cell, bool isLastStep) {
    if (movedUnit == nullptr) {
        return;
    }
    if (movedUnit->CanVisitTriggerZone()) {
        for (TriggerZoneData& zone : triggerZones) {
            zone.Visit(movedUnit, cell, isLastStep);
        }
    }
    if (!movedUnit->CanInteractWithAI()) {
        return;
    }
    ServerUnit::CellsScratch scratch;
    // Taken for the cell being visited, not for where the unit stands: TakeSteps has already put
    // it on its final cell.
    const std::span<CellData* const> movedCells = movedUnit->OccupiedCellsAt(cell, scratch);
    for (ServerUnit* u : units) {
        if (u == movedUnit || u->IsDead() || u->team == movedUnit->team || !u->CanInteractWithAI()) {
            continue;
        }
        float d = std::numeric_limits<float>::max();
        for (const CellData* a : movedCells) {
            for (const CellData* b : u->GetOccupiedCells()) {
                if (a != nullptr && b != nullptr) {
                    d = std::min(d, PathFind::PathFinder::Distance(*a, *b));
                }
            }
        }
        // Tests the unit's own entry, not IsUnitAggred, so a unit drawn in only through its group
        // still gets an entry once it sees someone.
        if (!_aggredUnits.contains(u->id) && d <= u->GetVisibilityRange()) {
            Aggro(*u);
        }
        if (!_aggredUnits.contains(movedUnit->id) && d <= movedUnit->GetVisibilityRange()) {
            Aggro(*movedUnit);
        }
    }
}

void LevelData::Aggro(const ServerUnit& unit) {
    _aggredUnits.insert(unit.id);
    _aggredGroups.insert(unit.creepGroup);
}

bool LevelData::IsUnitAggred(const ServerUnit* unit) const {
    if (unit == nullptr) {
        return false;
    }
    // Aggro also stores group 0, so without the test for 0 one aggroed unit of group 0 would make
    // all the others of that group count as aggroed.
    return _aggredUnits.contains(unit->id) ||
           (unit->creepGroup != 0 && _aggredGroups.contains(unit->creepGroup));
}

// Returns whether a mine that reacts to stepping fired. If one did, the unit stops here, so the
// cell is treated as the last step even in mid path. Mines that react to the last step do not
// affect the result. A spawn skips the stepping mines.
bool LevelData::VisitCell(ServerUnit* movedUnit, CellData* cell, bool isLastStep, bool isSpawn) {
    if (movedUnit == nullptr) {
        return false;
    }
    const bool stepped = isSpawn ? false : InteractWithReactOnStepUnits(movedUnit, cell, false);
    if (!isLastStep && !stepped) {
        return stepped;
    }
    InteractWithReactOnStepUnits(movedUnit, cell, true);
    if (IsHuman(movedUnit->team) && !movedUnit->IsDead() && !movedUnit->IsControllerByAi() &&
        !movedUnit->IsGrenade() && !movedUnit->IsMine() && cell != nullptr) {
        // Touching may change the neighbours' occupants; walk a copy.
        const std::vector<CellData*> neighbours = cell->neighbours;
        for (CellData* neighbour : neighbours) {
            if (neighbour == nullptr) {
                continue;
            }
            ServerUnit* occupant = neighbour->GetOccupant();
            if (occupant != nullptr && occupant->IsReactsOnTouch()) {
                occupant->Interact(movedUnit);
            }
        }
    }
    return stepped;
}

bool LevelData::InteractWithReactOnStepUnits(ServerUnit* movedUnit, CellData* cell, bool reactOnLastStep) {
    bool reacted = false;
    if (landMines.empty()) {
        return reacted;
    }
    // A reaction may move the unit: its cells are copied.
    const std::vector<CellData*> covered = movedUnit->GetOccupiedCells(cell);
    // A reaction may register or remove units; walk a copy.
    const std::vector<ServerUnit*> mines = landMines;
    for (ServerUnit* mine : mines) {
        if (mine == movedUnit || mine->IsReactOnLastStep() != reactOnLastStep) {
            continue;
        }
        // The mine counts by its single cell, tested against every cell the moving unit covers, so
        // a large unit sets it off with any part.
        if (mine->GetCell() != nullptr && std::ranges::find(covered, mine->GetCell()) != covered.end()) {
            mine->Interact(movedUnit);
            reacted = true;
        }
    }
    return reacted;
}

void LevelData::CheckMines() {
    const std::vector<ServerUnit*> all = units;
    for (ServerUnit* unit : all) {
        if (unit->IsMovable()) {
            InteractWithReactOnStepUnits(unit, unit->GetCell(), false);
        }
    }
}

// Sets off grenades whose owner is the given unit or is no longer in the level. Each leaves the
// list before it reacts, and k then stays put because the next one has moved into its place: with
// grenades of owners u and v, a call for u fires the first at k = 0, then finds the second at k =
// 0 and keeps it.
void LevelData::CheckGrenades(ServerUnit* unit) {
    for (std::size_t k = 0; k < _grenades.size();) {
        ServerUnit* grenade = _grenades[k];
        const bool ownerGone = std::ranges::find(units, grenade->owner) == units.end();
        if (grenade->owner == unit || ownerGone) {
            _grenades.erase(_grenades.begin() + static_cast<std::ptrdiff_t>(k));
            grenade->Interact(unit);
        } else {
            ++k;
        }
    }
}

}  // namespace BrasskeepServer
