/*
 * Answers questions about cells for movement and combat: whether a unit fits, which way one cell
 * lies from another, whether an attack reaches, and how much damage cover lets through. The class
 * holds no state, so each answer comes from the arguments and the level they lead to. The two
 * movement checks differ only in the occupy flag and end in the header's template. The attack
 * check joins the card's area with a line trace over the map.
 */
#include "rules/cells/grid_utils.h"

#include <cstdlib>
#include <memory>

#include "foundation/gamedata/battle/battle_tables.h"
#include "rules/areas/area_factory.h"
#include "rules/cells/bullet_tracer.h"
#include "rules/cells/cell_map_data.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

bool GridUtils::CanUnitOccupyCell(const CellData* cell, const ServerUnit& unit) {
    return IsCellAvailableForUnit(cell, unit, true);
}

bool GridUtils::CanUnitPassThroughCell(const CellData* cell, const ServerUnit& unit) {
    return IsCellAvailableForUnit(cell, unit, false);
}

bool GridUtils::IsCellAvailableForUnit(const CellData* cell, const ServerUnit& unit, bool occupy) {
    // The map comes from the unit's own level, so the cell must belong to that level too.
    return IsCellAvailableForUnit(unit.GetLevelData().map, cell, unit, occupy);
}

bool GridUtils::IsCellOccupiedByUnit(const CellData* cell) {
    return cell != nullptr && cell->IsBusy() && cell->GetOccupant() != nullptr;
}

UnitDirection GridUtils::GetDirection(const CellData& from, const CellData& to, bool& isDiagonal) {
    const int di = std::abs(from.i - to.i);
    const int dj = std::abs(from.j - to.j);
    isDiagonal = di == dj;
    // From (2,2) to (5,4), di is 3 and dj is 2, so the i axis decides and the answer is Right; to
    // (3,5), 1 < 3 gives Up. The test for equal i catches the same cell, where di < dj is false.
    if (from.i == to.i || di < dj) {
        return to.j < from.j ? UnitDirection::Down : UnitDirection::Up;
    }
    return to.i < from.i ? UnitDirection::Left : UnitDirection::Right;
}

CellData* GridUtils::GetCellInDirection(const CellMapData& map, const CellData& cell, UnitDirection direction,
                                        int distance) {
    switch (direction) {
        case UnitDirection::Up:
            return map.GetCellData(cell.i, cell.j + distance);
        case UnitDirection::Down:
            return map.GetCellData(cell.i, cell.j - distance);
        case UnitDirection::Right:
            return map.GetCellData(cell.i + distance, cell.j);
        case UnitDirection::Left:
            return map.GetCellData(cell.i - distance, cell.j);
    }
    // Reached only when direction matches none of the four cases.
    return nullptr;
}

bool GridUtils::CanAttack(const ServerUnit& unit, const CellData* unitCell, const ServerUnit& enemy,
                          const GameData::CardData& card, UnitDirection direction, CellData*& enemyCell) {
    const std::unique_ptr<Areas::Area> area = Areas::AreaFactory::Create(card.areaType);
    if (area == nullptr) {
        return false;
    }
    const CellMapData& map = unit.GetLevelData().map;
    const auto isShootable = [&map](int i, int j) { return map.IsShootable(i, j); };
    // The range in whole cells, truncated.
    const int maxRange = static_cast<int>(card.GetRange());
    for (const CellData* front : unit.GetFrontCells(unitCell)) {
        if (front == nullptr) {
            continue;
        }
        // The area is set up anew for each front cell, since IsInside answers for the latest Init.
        // A range of 3.9 enters here as 3.
        area->Init(front->i, front->j, direction, 0, maxRange, false);
        for (CellData* target : enemy.GetOccupiedCells()) {
            // The area test comes first, so a line is traced only to cells within the area. The
            // first match wins, in the order of front cells and then of enemy cells.
            if (target != nullptr && area->IsInside(target->i, target->j) &&
                BulletTracer::Trace(front->i, front->j, target->i, target->j, isShootable)) {
                enemyCell = target;
                return true;
            }
        }
    }
    return false;
}

float GridUtils::CalculateDamageCoverModifier(const CellMapData* map, const CellData& startCell,
                                              const CellData& targetCell) {
    if (map == nullptr) {
        return 1.0f;
    }
    CellData* coverCell = nullptr;
    const CoverType cover = map->GetCoverInDirection(startCell, targetCell, coverCell);
    // The missing cell, not the cover type, marks the absence of cover, so cover is read only once
    // a cell was found.
    if (coverCell == nullptr) {
        return 1.0f;
    }
    return GameData::CoversDB::GetDamageModifierForCover(cover);
}

}  // namespace BrasskeepServer
