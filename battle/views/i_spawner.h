#pragma once
// A level spawner as the driver uses it: it makes the views of the units its rules spawner puts
// on the map.

#include <cstdint>

namespace BrasskeepClient {

class IUnit;

class ISpawner {
  public:
    virtual ~ISpawner() = default;

    virtual std::int32_t GetTeam() const = 0;
    virtual std::int32_t GetQuestObjectId() const = 0;
    // Spawns its units when the mission starts.
    virtual bool SpawnOnStart() const = 0;
    // A new view for unit entry unitIndex, placed on spawn cell cellIndex, or on the grid cell
    // (cellI, cellJ) when cellI is not -1, and not placed when cellIndex is -1. Logs an error and
    // returns null for an entry out of range or a busy cell; null while it may not spawn.
    virtual IUnit* Spawn(int unitIndex, int unitId, int cellIndex, int cellI, int cellJ) = 0;

  protected:
    ISpawner() = default;
    ISpawner(const ISpawner&) = default;
    ISpawner& operator=(const ISpawner&) = default;
};

}  // namespace BrasskeepClient
