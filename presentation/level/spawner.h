#pragma once
// A level spawner; its child objects mark its spawn cells, one child per cell, standing on it.
// The unit kinds are parallel lists, one entry per kind, as the level file keeps them. It makes
// the views of the units its rules spawner puts on the map.

#include <vector>

#include "battle/views/i_spawner.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class Cell;

class Spawner final : public Platform::Component, public ISpawner {
  public:
    int questObjectId = 0;
    int unitsQuestObjectId = 0;
    int spawnUnitsCount = 0;
    int team = 0;
    bool spawnOnStart = true;
    bool spawnPlayer = false;
    int aiBehavior = 0;
    int cameraRotationAngle = -1;
    std::vector<int> spawnCellDirections;  // per spawn cell (child), Up 0, Down 1, Right 2, Left 3
    std::vector<int> spawnUnitDataIds;
    std::vector<int> spawnUnitLevels;
    std::vector<int> spawnUnitWeights;

    std::int32_t GetTeam() const override { return team; }
    std::int32_t GetQuestObjectId() const override { return questObjectId; }
    // The player's squad is put down when the mission starts as well.
    bool SpawnOnStart() const override { return spawnOnStart || spawnPlayer; }
    IUnit* Spawn(int unitIndex, int unitId, int cellIndex, int cellI, int cellJ) override;

  private:
    Cell* SpawnCell(int cellIndex, int cellI, int cellJ, bool& failed) const;
};

}  // namespace BrasskeepClient
