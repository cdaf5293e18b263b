/*
 * Keeps the list of units inside a zone in step with their moves: a visit matches the cells the
 * unit would occupy against the zone's, updates the list, then decides whether to send the event.
 */
#include "rules/level/trigger_zone_data.h"

#include <algorithm>

#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

bool TriggerZoneData::Visit(ServerUnit* unit, CellData* cell, bool isLastStep) {
    if (cell == nullptr || unit == nullptr || !unit->CanVisitTriggerZone()) {
        return false;
    }
    const bool wasInside = std::ranges::find(_unitsInZone, unit) != _unitsInZone.end();
    bool inside = false;
    ServerUnit::CellsScratch scratch;
    for (const CellData* covered : unit->OccupiedCellsAt(cell, scratch)) {
        if (covered != nullptr && std::ranges::find(cells, covered) != cells.end()) {
            inside = true;
            break;
        }
    }
    if (!inside) {
        // Forgetting a unit that is outside makes its next visit inside count as a new entry.
        RemoveUnit(unit);
        return false;
    }
    // A last-step zone carries on for a unit already listed: one that entered mid-move was listed
    // without an event, and is reported once its last step ends inside.
    if (wasInside && !reactOnLastStep) {
        return false;
    }
    if (!wasInside) {
        _unitsInZone.push_back(unit);
    }
    if (!unit->IsMovable() || (reactOnLastStep && !isLastStep)) {
        return true;
    }
    unit->GetLevelData().SendGameEvent(std::make_shared<GameEvents::GameEnterTriggerZoneEvent>(
        GameEvents::GameEventType::EnterTriggerZone, questObjectId, unit));
    return true;
}

void TriggerZoneData::RemoveUnit(const ServerUnit* unit) {
    const auto it = std::ranges::find(_unitsInZone, unit);
    if (it != _unitsInZone.end()) {
        _unitsInZone.erase(it);
    }
}

}  // namespace BrasskeepServer
