#pragma once
// Creep groups of spawned computer units: the spawner's id + 100000 (group 0 means none). These are
// GameUtils' creep-group helpers; they live with the level that uses them.

#include <cstdint>

#include "rules/units/server_unit.h"

namespace BrasskeepServer {

class SpawnUtils {
  public:
    SpawnUtils() = delete;

    static constexpr std::int32_t GetCreepGroup(std::int32_t spawnerId) {
        return spawnerId + ServerUnit::SPAWNER_GROUP_OFFSET;
    }
    static constexpr std::int32_t GetSpawnerId(std::int32_t creepGroup) {
        return creepGroup - ServerUnit::SPAWNER_GROUP_OFFSET;
    }
};

}  // namespace BrasskeepServer
