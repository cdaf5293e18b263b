#pragma once
// TriggerZoneData: cells of a level that report a unit entering them (EnterTriggerZone). A normal
// zone reports a movable unit once per entry; a last-step zone every move that ends inside it.

#include <cstdint>
#include <vector>

#include "rules/level/quest_object_data.h"

namespace BrasskeepServer {

class CellData;
class ServerUnit;

class TriggerZoneData : public QuestObjectData {
  public:
    TriggerZoneData(std::int32_t zoneQuestObjectId, bool lastStep)
        : QuestObjectData(zoneQuestObjectId), reactOnLastStep(lastStep) {}

    // The unit standing with its corner on `cell`: true when it is inside the zone, and then the
    // entry is reported unless it is no new entry, the unit cannot move, or this zone waits for the
    // last step.
    bool Visit(ServerUnit* unit, CellData* cell, bool isLastStep);
    // The units inside, in order of entry.
    const std::vector<ServerUnit*>& GetUnitsInZone() const { return _unitsInZone; }
    void RemoveUnit(const ServerUnit* unit);

    std::vector<CellData*> cells;
    bool reactOnLastStep;

  private:
    std::vector<ServerUnit*> _unitsInZone;
};

}  // namespace BrasskeepServer
