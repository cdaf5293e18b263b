/*
 * Turns a spawn request into a placed unit view. Spawn checks the unit index, has SpawnCell
 * resolve the cell and refuses a busy one, and only then creates the view, so a refused request
 * leaves no object behind. The cell's busy flag is read here but not set.
 */
#include "presentation/level/spawner.h"

#include <string>

#include "battle/cells/cell_map.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "presentation/units/unit.h"

namespace BrasskeepClient {

using BrasskeepServer::Log;

// A nullptr result has two meanings, told apart by failed: no cell was asked for (cellI and
// cellIndex both -1), or the one asked for can't be found. Coordinates win over the child index
// when both are given.
Cell* Spawner::SpawnCell(int cellIndex, int cellI, int cellJ, bool& failed) const {
    failed = false;
    const CellMap* map = SceneMap(engine());
    if (cellI != -1) {
        Cell* cell = map != nullptr ? map->GetCell(cellI, cellJ) : nullptr;
        failed = cell == nullptr;
        return cell;
    }
    if (cellIndex == -1) {
        return nullptr;
    }
    if (cellIndex < 0 || static_cast<std::size_t>(cellIndex) >= gameObject().childCount()) {
        failed = true;
        return nullptr;
    }
    // The child carries no cell coordinates, so the cell is looked up from the place where the
    // child stands.
    Cell* cell =
        map != nullptr
            ? map->FindCell(gameObject().child(static_cast<std::size_t>(cellIndex)).transform().position())
            : nullptr;
    failed = cell == nullptr;
    return cell;
}

IUnit* Spawner::Spawn(int unitIndex, int unitId, int cellIndex, int cellI, int cellJ) {
    if (!isActiveAndEnabled()) {
        return nullptr;
    }
    if (unitIndex < 0 || static_cast<std::size_t>(unitIndex) >= spawnUnitDataIds.size()) {
        Log::Error("Spawner " + gameObject().name() + ": unit index " + std::to_string(unitIndex) +
                   " out of range, units count=" + std::to_string(spawnUnitDataIds.size()));
        return nullptr;
    }
    bool failed = false;
    Cell* cell = SpawnCell(cellIndex, cellI, cellJ, failed);
    if (failed) {
        Log::Error("Spawner " + gameObject().name() + ": no spawn cell index=" + std::to_string(cellIndex) +
                   " at (" + std::to_string(cellI) + "," + std::to_string(cellJ) + ")");
        return nullptr;
    }
    if (cell != nullptr && cell->isBusy) {
        Log::Error("Spawner " + gameObject().name() + ": spawn cell (" + std::to_string(cell->i) + "," +
                   std::to_string(cell->j) + ") is busy");
        return nullptr;
    }
    const int dataId = spawnUnitDataIds[static_cast<std::size_t>(unitIndex)];
    Unit* view = CreateUnitView(engine(), dataId, gameObject().name() + "_Unit_" + std::to_string(unitId));
    if (view == nullptr) {
        Log::Error("Spawner " + gameObject().name() + ": no unit data=" + std::to_string(dataId));
        return nullptr;
    }
    view->team = team;
    view->questObjectId = unitsQuestObjectId;
    // Without a requested cell the view stays where CreateUnitView left it.
    if (cell != nullptr) {
        view->transform().SetPosition(cell->position);
    }
    return view;
}

}  // namespace BrasskeepClient
