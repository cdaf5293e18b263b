#pragma once
// GridUtils: the grid questions that moves, attacks and overwatch ask of cells and units. These are
// the cell helpers of the shared GameUtils; they live here, beside the cells, because they need the
// rules' types, which the foundation's GameUtils cannot see.

#include "foundation/gamedata/battle/card_data.h"
#include "rules/cells/cell_data.h"
#include "rules/cells/cell_map_data.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {

class ServerUnit;

class GridUtils {
  public:
    GridUtils() = delete;

    // May the unit stand with its anchor on the cell (no ally, enemy or blocked terrain there).
    static bool CanUnitOccupyCell(const CellData* cell, const ServerUnit& unit);
    // May the unit pass with its anchor over the cell (allies may stand there).
    static bool CanUnitPassThroughCell(const CellData* cell, const ServerUnit& unit);
    // Every cell the unit would cover must exist and be free, its own, or (passing) an ally's.
    // A null cell is not available.
    static bool IsCellAvailableForUnit(const CellData* cell, const ServerUnit& unit, bool occupy);
    // The same on the map of the unit's level, in line for the path search, which asks it of every
    // cell it reaches (templates only so that the unit's class need not be complete here): the
    // cells the unit would cover from this anchor (its GetOccupiedCells), walked in place.
    template <typename Unit = ServerUnit>
    static bool IsCellAvailableForUnit(const CellMapData& map, const CellData* cell, const Unit& unit,
                                       bool occupy) {
        if (cell == nullptr) {
            return false;
        }
        if (unit.size == 1) {  // most units
            return IsCoveredCellAvailable(map.GetCellData(cell->i, cell->j), unit, occupy);
        }
        for (int di = 0; di < unit.size; ++di) {
            for (int dj = 0; dj < unit.size; ++dj) {
                if (!IsCoveredCellAvailable(map.GetCellData(cell->i + di, cell->j + dj), unit, occupy)) {
                    return false;
                }
            }
        }
        return true;
    }
    template <typename Unit = ServerUnit>
    static bool IsCoveredCellAvailable(const CellData* covered, const Unit& unit, bool occupy) {
        if (covered == nullptr) {
            return false;
        }
        if (!covered->IsBusy()) {
            return true;
        }
        const Unit* occupant = covered->GetOccupant();
        if (occupant == nullptr) {
            return false;
        }
        if (occupant == &unit) {
            return true;
        }
        return !occupy && occupant->team == unit.team;
    }
    static bool IsCellOccupiedByUnit(const CellData* cell);

    // Up or Down along the longer (or equal, on the same i) j axis, else Left or Right; an exact
    // diagonal counts as Left or Right and the same cell as Up, both with isDiagonal true.
    static UnitDirection GetDirection(const CellData& from, const CellData& to, bool& isDiagonal);
    static CellData* GetCellInDirection(const CellMapData& map, const CellData& cell, UnitDirection direction,
                                        int distance);

    // Whether the unit standing on unitCell and facing `direction` reaches a cell of the enemy with
    // the card's area from one of its front cells with a free line of fire; that cell goes to
    // enemyCell (untouched otherwise).
    static bool CanAttack(const ServerUnit& unit, const CellData* unitCell, const ServerUnit& enemy,
                          const GameData::CardData& card, UnitDirection direction, CellData*& enemyCell);

    // The share of damage that passes the cover between the cells; 1 without map or cover cell.
    static float CalculateDamageCoverModifier(const CellMapData* map, const CellData& startCell,
                                              const CellData& targetCell);
};

}  // namespace BrasskeepServer
