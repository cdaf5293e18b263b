#pragma once
// The saved game's level block as it is stored, without the quest state that follows it: the
// counters, units by record, grenades and aggroed units by unit id, the teams' humanity and the
// main player spawner. Transfer is its one description (foundation/io/record_io.h);
// LevelData::Save writes it, LevelData::ReadSaved reads it, and a comparison of two levels names
// its fields through it (rules/level/level_compare.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/io/record_io.h"
#include "rules/units/unit_save_record.h"

namespace BrasskeepServer {

struct LevelSaveBlock {
    struct Team {
        std::int32_t team = 0;
        bool human = false;
    };

    std::int32_t currentTurn = 0;
    std::int32_t createUnitIndex = 0;
    std::int32_t teamForTurnCounter = 0;
    std::vector<UnitSaveRecord> units;
    std::vector<std::int32_t> grenadeIds;
    std::vector<std::int32_t> aggroedGroups;
    std::vector<std::int32_t> aggroedUnits;
    std::vector<Team> teams;
    std::optional<std::int32_t> mainPlayerSpawnerQuestId;  // absent before version 2
};

namespace SavedGame {

inline constexpr Field LEVEL_UNITS = {.label = "unit"};
inline constexpr Field GRENADES = {.label = "grenade"};
inline constexpr Field AGGROED_GROUPS = {.label = "aggroed group"};
inline constexpr Field AGGROED_UNITS = {.label = "aggroed unit"};
inline constexpr Field TEAMS = {.label = "team"};
inline constexpr std::size_t TEAM_SIZE = 4 + 1;

template <class IO>
void Transfer(IO& io, IoRecord<IO, LevelSaveBlock>& block) {
    constexpr auto id = [](auto& idIo, auto& unitId) { idIo.Value(unitId); };
    io.Value(block.currentTurn, {.label = "current turn"});
    io.Value(block.createUnitIndex, {.label = "next unit id"});
    io.Value(block.teamForTurnCounter, {.label = "team for turn counter"});
    io.List(block.units, LEVEL_UNITS, UnitSaveRecord::MIN_SIZE,
            [](auto& unitIo, auto& unit) { Transfer(unitIo, unit); });
    io.List(block.grenadeIds, GRENADES, sizeof(std::int32_t), id);
    io.List(block.aggroedGroups, AGGROED_GROUPS, sizeof(std::int32_t), id);
    io.List(block.aggroedUnits, AGGROED_UNITS, sizeof(std::int32_t), id);
    io.List(block.teams, TEAMS, TEAM_SIZE, [](auto& teamIo, auto& team) {
        teamIo.Value(team.team, {.label = "number"});
        teamIo.Value(team.human, {.label = "human"});
    });
    if (io.Since(2)) {
        io.Value(block.mainPlayerSpawnerQuestId, {.label = "main player spawner"});
    }
}

}  // namespace SavedGame

}  // namespace BrasskeepServer
