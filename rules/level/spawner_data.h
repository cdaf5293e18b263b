#pragma once
// SpawnerData: a spawner of a level, read from the level file. Its index in the level's list is its
// id; its units get its unitsQuestObjectId and, when spawned by it, creep group id + 100000.

#include <cstdint>
#include <vector>

#include "foundation/gamedata/battle/brain_types.h"
#include "rules/level/quest_object_data.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {

class CellData;

class SpawnerData : public QuestObjectData {
  public:
    SpawnerData(std::int32_t spawnerId, std::int32_t spawnerTeam, std::int32_t spawnedQuestObjectId,
                std::int32_t unitsCount, bool onStart, bool playerSpawn, std::int32_t ownQuestObjectId,
                BrainTypes::BehaviorType behavior)
        : QuestObjectData(ownQuestObjectId),
          id(spawnerId),
          unitsQuestObjectId(spawnedQuestObjectId),
          spawnUnitsCount(unitsCount),
          team(spawnerTeam),
          spawnOnStart(onStart),
          isPlayerSpawn(playerSpawn),
          aiBehavior(behavior) {}

    std::int32_t id;
    std::int32_t unitsQuestObjectId;
    std::int32_t spawnUnitsCount;
    // Null where the file names a position without a cell.
    std::vector<CellData*> cells;
    std::vector<UnitDirection> directions;  // per entry of cells
    std::vector<std::int32_t> units;        // unit-data ids
    std::vector<std::int32_t> unitsLevel;   // 0 or less: the level's default level
    std::vector<std::int32_t> unitsWeight;
    std::int32_t team;
    bool spawnOnStart;
    bool isPlayerSpawn;
    BrainTypes::BehaviorType aiBehavior;
};

}  // namespace BrasskeepServer
