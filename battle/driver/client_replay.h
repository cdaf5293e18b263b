#pragma once
// The turn steps of the client's copy that follow rules the authority applies without reporting
// them: the battle driver applies them before it plays a turn report.

namespace BrasskeepServer {
class LevelData;
class ServerUnit;
}  // namespace BrasskeepServer

namespace BrasskeepClient::ClientReplay {

// Before a turn report is played: the authority put the unit that gave up its turn with points
// left on overwatch (and told nobody). Null: no unit had the turn.
void EndOfTurnOverwatch(BrasskeepServer::ServerUnit* previousUnit);

// The first turn report starts the mission: the authority put its units in turn order first, so
// everything that walks the units walks them in the same order on both sides.
void StartMission(BrasskeepServer::LevelData& level);

}  // namespace BrasskeepClient::ClientReplay
