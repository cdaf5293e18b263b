// ServerGameLogic: the turn order. Inside a team the units act in the order of the team's list,
// the teams in registration order; wrapping past the last team starts a new phase. A unit that
// gives up its turn with points left goes on overwatch, so it is skipped until its team is
// prepared again.

#include <vector>

#include "protocol/events/battle_events.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"

namespace BrasskeepServer {

void ServerGameLogic::PassTurn(std::int32_t unitId, bool nextTeam) {
    if (_level == nullptr || _level->GetUnits().empty() || _isGameEnded) {
        return;
    }
    bool nextPhase = false;
    if (unitId > 0) {
        _currentUnit = _level->FindUnit(unitId);
    }
    if (_currentUnit != nullptr && _currentUnit->GetActionPoints() >= 1 &&
        _currentUnit->GetOverwatchState() == ServerUnit::OverwatchState::None) {
        _currentUnit->StartOverwatch();
    }
    // Units of a team without a user (-1 before the first turn) never take a turn: the search
    // enters the first registered team instead.
    ServerUnit* next = hasTeam(_currentTeam) ? GetNextUnitForTeam(_currentTeam) : nullptr;
    _currentUnit = nextTeam ? nullptr : next;
    std::int32_t reportedTeam = -1;
    if (next == nullptr || nextTeam) {
        const std::size_t attempts = _usersByTeam.size() + 1;
        for (std::size_t attempt = 0; attempt < attempts; ++attempt) {
            _currentTeam = GetNextTeam(_currentTeam, nextPhase);
            PrepareTeamForNewTurn(_currentTeam);
            _currentUnit = GetNextUnitForTeam(_currentTeam);
            reportedTeam = _currentTeam;
            if (_currentUnit != nullptr) {
                break;
            }
        }
    }
    _currentUser = FindUser(_currentTeam);
    if (_isGameEnded || _currentUnit == nullptr) {
        return;
    }
    if (nextPhase) {
        _level->NewTurn();
    }
    auto report = std::make_shared<UnitTurnEvent>();
    report->unitId = _currentUnit->id;
    report->team = reportedTeam;
    report->nextPhase = nextPhase;
    BroadcastEvent(report, false);
    ClearDelayedEvents(false);
}

ServerUnit* ServerGameLogic::GetNextUnitForTeam(std::int32_t team) const {
    const std::vector<ServerUnit*>* units = _level->GetUnitsOfTeam(team);
    if (units == nullptr) {
        return nullptr;
    }
    for (ServerUnit* unit : *units) {
        if (unit->IsMovable() && !unit->IsBlind() && unit->GetActionPoints() >= 1 &&
            unit->GetOverwatchState() == ServerUnit::OverwatchState::None) {
            return unit;
        }
    }
    return nullptr;
}

std::int32_t ServerGameLogic::GetNextTeam(std::int32_t team, bool& nextPhase) const {
    if (_usersByTeam.empty()) {
        return team;
    }
    auto it = _usersByTeam.find(team);
    if (it == _usersByTeam.end()) {
        return _usersByTeam.begin()->first;
    }
    ++it;
    if (it == _usersByTeam.end()) {
        nextPhase = true;
        return _usersByTeam.begin()->first;
    }
    return it->first;
}

void ServerGameLogic::PrepareTeamForNewTurn(std::int32_t team) {
    const std::vector<ServerUnit*>* units = _level->GetUnitsOfTeam(team);
    if (units == nullptr) {
        return;
    }
    // A preparation's events may add units to the team; those wait for the team's next turn.
    const std::vector<ServerUnit*> prepared = *units;
    for (ServerUnit* unit : prepared) {
        unit->PrepareForTurn();
    }
}

}  // namespace BrasskeepServer
