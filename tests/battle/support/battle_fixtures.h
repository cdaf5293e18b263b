#pragma once
// Fixtures of the battle client's tests, on top of the rules' (small levels drawn as text).

#include "rules/level/level_data.h"
#include "tests/rules/support/rules_fixtures.h"

namespace BrasskeepTest {

// A unit of a plain template (MakeUnitData) with its anchor on (i, j); owned by the level.
inline BrasskeepServer::ServerUnit* PlaceUnit(BrasskeepServer::LevelData& level, int i, int j, int team = 0,
                                              int size = 1) {
    BrasskeepServer::ServerUnit* unit =
        level.CreateUnit(0, MakeUnitData(1, BrasskeepServer::UnitType::Unit, size), team, 1,
                         BrasskeepServer::ServerUnit::PLAYER_DECK_ID);
    unit->SetCell(level.GetCell(i, j));
    return unit;
}

}  // namespace BrasskeepTest
