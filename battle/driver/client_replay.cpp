/*
 * Two small steps on the client's rules objects: a conditional StartOverwatch for the unit whose
 * turn ended, and a unit sort that has to come before the level's own StartMission.
 */
#include "battle/driver/client_replay.h"

#include <cstdint>
#include <memory>

#include "rules/level/level_data.h"

namespace BrasskeepClient::ClientReplay {

using namespace BrasskeepServer;

void EndOfTurnOverwatch(ServerUnit* previousUnit) {
    if (previousUnit != nullptr && previousUnit->GetActionPoints() >= 1 &&
        previousUnit->GetOverwatchState() == ServerUnit::OverwatchState::None) {
        previousUnit->StartOverwatch();
    }
}

void StartMission(LevelData& level) {
    const std::shared_ptr<const TeamsHumanity>& teams = level.GetTeamsHumanity();
    // Without a team list the units are ordered with a count of 0.
    level.OrderUnitsByTeam(teams != nullptr ? static_cast<std::int32_t>(teams->size()) : 0);
    level.StartMission();
}

}  // namespace BrasskeepClient::ClientReplay
