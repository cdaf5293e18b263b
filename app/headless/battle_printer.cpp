/*
 * Turns battle callbacks into indented text, reading positions and health from the live level. A
 * card use is told in two parts: OnCardUseStarts prints the action and records each unit's health,
 * and OnCardUsePlayed compares that record with the present health to tell hits, heals and misses.
 * Open uses form a stack, so every start needs its matching played call, innermost first. Deaths
 * reported in between wait on the innermost use and are printed after its hits.
 */
#include "app/headless/battle_printer.h"

#include <string>

#include "foundation/gamedata/battle/units_db.h"
#include "protocol/requests/battle_requests.h"
#include "rules/level/level_data.h"

namespace BrasskeepApp {

using namespace BrasskeepServer;

// The id keeps two units of the same kind apart. A null record still gives a usable name, such as
// "unit#5".
std::string UnitName(const ServerUnit& unit) {
    const GameData::UnitsDB::Record data = GameData::UnitsDB::Get(unit.dataId);
    return (data != nullptr ? data->name : "unit") + "#" + std::to_string(unit.id);
}

namespace {

// Takes a pointer because a unit may stand on no cell.
std::string CellText(const CellData* cell) {
    return cell == nullptr ? "(nowhere)"
                           : "(" + std::to_string(cell->i) + "," + std::to_string(cell->j) + ")";
}

// Cover comes first, then a blocked cell, then the zone: low cover inside a trigger zone prints
// '+', and a blocked cell there prints '#'. Only a free cell without cover can show '~'.
char CellMark(const CellData& cell, bool inZone) {
    switch (cell.GetCoverType()) {
        case CoverType::Low:
            return '+';
        case CoverType::High:
            return '=';
        case CoverType::Full:
            return '%';
        case CoverType::None:
            break;
    }
    if (cell.IsBusy()) {
        return '#';
    }
    return inZone ? '~' : '.';
}

}  // namespace

void BattlePrinter::PrintMap() {
    const CellMapData& map = level_.map;
    // Used as a set: only the presence of a key is read, so a cell shared by several zones is no
    // problem.
    std::map<const CellData*, bool> zoneCells;
    for (const TriggerZoneData& zone : level_.GetTriggerZones()) {
        for (const CellData* cell : zone.cells) {
            zoneCells[cell] = true;
        }
    }
    std::map<const ServerUnit*, char> letters;
    std::map<std::int32_t, int> perTeam;
    for (const ServerUnit* unit : level_.GetUnits()) {
        // Each team counts its own units, and the letters repeat after 26: the 27th unit of team 0
        // is 'A' again. Digits repeat after nine, so a neutral team's tenth unit is '1' again. The
        // legend's names and cells tell such units apart. Letters are handed out anew for each map
        // in the level's unit order, so a unit's letter can change between maps.
        const int k = perTeam[unit->team]++ % 26;
        // Team 0 upper case, team 1 lower case, the neutral teams digits.
        letters[unit] = unit->team == 0   ? static_cast<char>('A' + k)
                        : unit->team == 1 ? static_cast<char>('a' + k)
                                          : static_cast<char>('1' + k % 9);
    }
    // Rows from the far edge down, so that j grows upwards as on the screen.
    for (int j = map.cellNumJ - 1; j >= 0; --j) {
        std::string row = "    ";
        for (int i = 0; i < map.cellNumI; ++i) {
            const CellData* cell = map.GetCellData(i, j);
            // Stays blank where the grid has no cell, which keeps the columns lined up.
            char mark = ' ';
            if (cell != nullptr) {
                const ServerUnit* occupant = cell->GetOccupant();
                // An occupant missing from the level's unit list has no letter, and its cell is
                // then drawn by its cover and state.
                const auto letter = occupant != nullptr ? letters.find(occupant) : letters.end();
                mark = letter != letters.end() ? letter->second : CellMark(*cell, zoneCells.contains(cell));
            }
            row += mark;
        }
        out_ << row << '\n';
    }
    for (const ServerUnit* unit : level_.GetUnits()) {
        out_ << "    " << letters[unit] << ' ' << UnitName(*unit) << " team " << unit->team << ' '
             << CellText(unit->GetCell()) << " health " << unit->health << '/' << unit->maxHealth << '\n';
    }
}

// The parts are printed in a fixed order: the map closing the previous team's turn, the opening
// map on the first call, the round line, then the unit. On the first call newTeam prints no
// closing map, since no team has acted yet.
void BattlePrinter::OnTurn(const ServerUnit& unit, bool newRound, bool newTeam) {
    if (newTeam && started_) {
        out_ << "  End of team " << lastTeam_ << "'s turn:\n";
        PrintMap();
    }
    if (!started_) {
        out_ << "Start:\n";
        PrintMap();
        started_ = true;
    }
    // -1 means no turn was told yet, so the first call prints its round even when newRound is
    // false.
    if (newRound || lastTeam_ == -1) {
        out_ << "Round " << level_.GetCurrentTurn() << '\n';
    }
    // Updated only after the closing map, whose heading names the team that has just finished.
    lastTeam_ = unit.team;
    out_ << "  " << UnitName(unit) << " (team " << unit.team << ") acts at " << CellText(unit.GetCell())
         << ", health " << unit.health << '/' << unit.maxHealth << ", " << unit.GetActionPoints()
         << " action points\n";
}

// Printed at once, even while a card use is open, so a spawn appears before that use's hits. The
// new unit is not in the health record of a use that had already started.
void BattlePrinter::OnSpawn(const ServerUnit& unit) {
    out_ << "    " << UnitName(unit) << " (team " << unit.team << ") appears at " << CellText(unit.GetCell())
         << '\n';
}

// Must be called before the use takes effect: the health recorded here is the "before" value, and
// a move prints the cell the user is about to leave.
void BattlePrinter::OnCardUseStarts(const ServerUnit& user, const GameData::CardData& card,
                                    std::int32_t action, const CellData& target, bool isOverwatch) {
    Use use;
    use.userId = user.id;
    use.action = action;
    // Only a card played on an enemy can be told as a miss; moves, reloads and friendly cards
    // cannot.
    use.isAttack =
        action == UseCardRequest::ACTION_USE && card.targetType == GameData::CardData::TargetType::Enemy;
    use.cellI = target.i;
    use.cellJ = target.j;
    for (const ServerUnit* unit : level_.GetUnits()) {
        use.healthBefore[unit->id] = {unit, unit->health};
    }
    const std::string who = "    " + UnitName(user) + (isOverwatch ? " on overwatch" : "");
    switch (action) {
        case UseCardRequest::ACTION_MOVE:
            out_ << who << " moves from " << CellText(user.GetCell()) << " to " << CellText(&target) << " ("
                 << card.name << ")\n";
            break;
        case UseCardRequest::ACTION_EQUIP:
            out_ << who << " equips " << card.name << '\n';
            break;
        case UseCardRequest::ACTION_RELOAD:
            out_ << who << " reloads " << card.name << '\n';
            break;
        default:
            out_ << who << " uses " << card.name << " on " << CellText(&target) << '\n';
            break;
    }
    uses_.push_back(std::move(use));
}

// Closes the use started last; a call with no open use is ignored.
void BattlePrinter::OnCardUsePlayed() {
    if (uses_.empty()) {
        return;
    }
    const Use use = std::move(uses_.back());
    uses_.pop_back();
    const auto tellDeaths = [this, &use] {
        for (const std::string& name : use.deaths) {
            out_ << "      " << name << " dies\n";
        }
    };
    // Moves, equips and reloads tell no health changes of their own. A shot set off during a move
    // has its own entry on the stack and tells its hits there.
    if (use.action != UseCardRequest::ACTION_USE) {
        tellDeaths();
        return;
    }
    bool targetHit = false;
    const CellData* cell = level_.GetCell(use.cellI, use.cellJ);
    // Looked up after the use has played, so this is whoever stands on the target cell now, or
    // null if the cell is empty.
    const ServerUnit* aimed = cell != nullptr ? cell->GetOccupant() : nullptr;
    // Goes by unit id. Health falling from 12 to 7 prints "hits ... for 5 (12 -> 7)", and rising
    // from 7 to 10 prints "heals ... by 3 (7 -> 10)". Units with unchanged health are passed over.
    for (const auto& [id, seen] : use.healthBefore) {
        const auto& [unit, before] = seen;
        if (unit->health == before) {
            continue;
        }
        targetHit = targetHit || unit == aimed;
        if (unit->health < before) {
            out_ << "      hits " << UnitName(*unit) << " for " << before - unit->health << " (" << before
                 << " -> " << unit->health << ")\n";
        } else {
            out_ << "      heals " << UnitName(*unit) << " by " << unit->health - before << " (" << before
                 << " -> " << unit->health << ")\n";
        }
    }
    // A miss is inferred from unchanged health on the aimed unit, so hits on other units do not
    // hide it. An empty target cell or the user's own cell gives no miss line.
    if (use.isAttack && aimed != nullptr && !targetHit && aimed->id != use.userId) {
        out_ << "      misses " << UnitName(*aimed) << '\n';
    }
    tellDeaths();
}

void BattlePrinter::OnUnitDied(const ServerUnit& unit) {
    // Told after the use's hits, as the scene shows it.
    if (!uses_.empty()) {
        // Kept as text, so printing it later needs nothing from the unit.
        uses_.back().deaths.push_back(UnitName(unit));
        return;
    }
    out_ << "      " << UnitName(unit) << " dies\n";
}

void BattlePrinter::PrintEnd(std::int32_t winnerTeam) {
    out_ << "End of the battle:\n";
    PrintMap();
    // Team 0 is a real winner, so only a negative number means nobody won.
    if (winnerTeam >= 0) {
        out_ << "Team " << winnerTeam << " wins in round " << level_.GetCurrentTurn() << '\n';
    } else {
        out_ << "The player's team loses in round " << level_.GetCurrentTurn() << '\n';
    }
}

}  // namespace BrasskeepApp
