// LevelData: spawners (start, quest, player, card action) and their replay on the client's replica.

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "account/account_data.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "rules/level/level_data.h"
#include "rules/level/spawn_utils.h"
#include "rules/units/upgrade_apply.h"

namespace BrasskeepServer {

namespace {

// The group of a weighted choice: each distinct weight, in order of first appearance, is one group
// chosen with a chance of its value over the sum of the distinct values.
std::vector<int> ChooseGroup(std::int32_t spawnerId, const std::vector<std::int32_t>& weights,
                             std::size_t& distinctCount) {
    // For weights {30, 70, 30}, distinct becomes {30, 70} and the sum is 100. A draw of 0 to 29
    // picks 30 and so entries 0 and 2; a draw of 30 to 99 picks 70 and so entry 1. Repeating a
    // weight enlarges its group but not its chance.
    std::vector<std::int32_t> distinct;
    for (const std::int32_t w : weights) {
        if (std::ranges::find(distinct, w) == distinct.end()) {
            distinct.push_back(w);
        }
    }
    distinctCount = distinct.size();
    std::int64_t sum = 0;
    for (const std::int32_t w : distinct) {
        sum += w;
    }
    // A sum beyond int32 has no draw range: nothing is chosen. A sum below 1 draws nothing.
    if (sum > std::numeric_limits<int>::max()) {
        Log::Error("Spawner " + std::to_string(spawnerId) + ": the distinct unit weights sum to " +
                   std::to_string(sum) + ", beyond the draw range; no unit is chosen");
        // Getting here takes at least two distinct weights, as a single int32 cannot exceed the
        // limit. SpawnUnits therefore takes its count from this empty group and spawns nothing.
        return {};
    }
    const int r = sum > 0 ? GameUtils::Random(static_cast<int>(sum)) : 0;
    // Stays 0 when no interval holds r. With weights {0, 0} the sum is 0 and the interval from 0
    // up to 0 is empty, so the group becomes the entries of weight 0, here both.
    std::int32_t chosen = 0;
    std::int64_t before = 0;
    for (const std::int32_t w : distinct) {
        if (before <= r && r < before + w) {
            chosen = w;
            break;
        }
        before += w;
    }
    std::vector<int> group;
    for (std::size_t k = 0; k < weights.size(); ++k) {
        if (weights[k] == chosen) {
            group.push_back(static_cast<int>(k));
        }
    }
    return group;
}

}  // namespace

// Spawns what stands on the level at its start. Spawners marked spawnOnStart run at once in list
// order, while player spawners are only gathered by team; afterwards one is drawn for each team.
// The reports keep the order of spawning, so start units come before player units.
std::vector<SpawnReport> LevelData::SpawnUnits(const TeamAccounts& accounts,
                                               const GameData::MissionData* missionData) {
    std::vector<SpawnReport> reports;
    OrderedMap<std::int32_t, std::vector<const SpawnerData*>> playerSpawners;
    for (const SpawnerData& spawner : spawners) {
        if (spawner.isPlayerSpawn) {
            playerSpawners[spawner.team].push_back(&spawner);
        } else if (spawner.spawnOnStart) {
            std::vector<SpawnReport> spawned = SpawnUnits(&spawner);
            reports.insert(reports.end(), spawned.begin(), spawned.end());
        }
    }
    for (const auto& [team, teamSpawners] : playerSpawners) {
        const SpawnerData& chosen =
            *teamSpawners[static_cast<std::size_t>(GameUtils::Random(static_cast<int>(teamSpawners.size())))];
        if (IsHuman(team)) {
            const auto it = accounts.find(team);
            // A human team without an account passes null on; SpawnPlayer logs that and returns no
            // reports, and the other teams still spawn.
            const AccountData* account = it != accounts.end() ? it->second : nullptr;
            std::vector<SpawnReport> spawned = SpawnPlayer(account, chosen, missionData);
            reports.insert(reports.end(), spawned.begin(), spawned.end());
        }
        // This sits outside the human test, so the spawner drawn for team 0 is recorded even if no
        // player units came from it.
        if (chosen.team == 0) {
            mainPlayerSpawnerQuestId = chosen.questObjectId;
        }
    }
    return reports;
}

std::vector<SpawnReport> LevelData::SpawnUnits(std::int32_t spawnerQuestObjectId) {
    const auto it = std::ranges::find_if(spawners, [spawnerQuestObjectId](const SpawnerData& s) {
        return s.questObjectId == spawnerQuestObjectId;
    });
    if (it == spawners.end()) {
        throw std::runtime_error("Can't spawn units from questObjectId: " +
                                 std::to_string(spawnerQuestObjectId) + ". Spawner is null");
    }
    return SpawnUnits(&*it);
}

// Spawns one weighted group of a spawner that is not a player's. Free positions are used up before
// busy ones and each is drawn at most once, so every pass shortens a list or ends the loop. When
// places run out, fewer units than count appear.
std::vector<SpawnReport> LevelData::SpawnUnits(const SpawnerData* spawner) {
    std::vector<SpawnReport> reports;
    if (spawner == nullptr) {
        return reports;
    }
    if (spawner->isPlayerSpawn) {
        throw std::runtime_error("Spawn player should be on level start!");
    }
    std::vector<int> freeCells;
    std::vector<int> busyCells;
    for (std::size_t k = 0; k < spawner->cells.size(); ++k) {
        const CellData* cell = spawner->cells[k];
        (cell != nullptr && cell->IsBusy() ? busyCells : freeCells).push_back(static_cast<int>(k));
    }
    std::size_t distinctWeights = 0;
    std::vector<int> group = ChooseGroup(spawner->id, spawner->unitsWeight, distinctWeights);
    const std::size_t groupSize = group.size();
    // With one distinct weight the spawner's own count applies; with several, the size of the
    // chosen group does. Weights {10, 10, 10} and spawnUnitsCount 2 ask for 2 units, while {10,
    // 10, 20} asks for 2 if 10 is chosen and for 1 if 20 is.
    const std::int32_t count =
        distinctWeights == 1 ? spawner->spawnUnitsCount : static_cast<std::int32_t>(groupSize);
    const std::int32_t delta = questEventManager_ != nullptr ? questEventManager_->GetCreepsLevelDelta() : 0;
    // A negative delta cannot push the level below 1: _creepsLevel 3 with delta -5 gives max(1,
    // -2) = 1. It applies only to entries whose own level is not positive.
    const std::int32_t defaultLevel = std::max(1, _creepsLevel + delta);

    std::vector<CellData*> occupied;
    for (std::int32_t spawned = 0; spawned < count;) {
        if ((freeCells.empty() && busyCells.empty()) || group.empty()) {
            break;
        }
        std::vector<int>& list = !freeCells.empty() ? freeCells : busyCells;
        const int p = GameUtils::Random(static_cast<int>(list.size()));
        const int cellIndex = list[static_cast<std::size_t>(p)];
        list.erase(list.begin() + p);
        CellData* candidate = spawner->cells[static_cast<std::size_t>(cellIndex)];
        CellData* spawnCell = nullptr;
        if (candidate == nullptr) {
            continue;  // the file named a position without a cell: nowhere to stand
        }
        if (!candidate->IsBusy()) {
            spawnCell = candidate;
        } else {
            // Both the busy cell and the one found near it are remembered, so a later busy
            // position in this call is not given the same cell again.
            occupied.push_back(candidate);
            if (CellData* found = FindEmptyCell(candidate, candidate, 0, 1, occupied)) {
                occupied.push_back(found);
                if (!found->IsBusy()) {
                    spawnCell = found;
                }
            }
        }
        if (spawnCell == nullptr) {
            continue;
        }
        const int q = GameUtils::Random(static_cast<int>(group.size()));
        const int unitIndex = group[static_cast<std::size_t>(q)];
        // An entry leaves the group only if the group can cover the whole count. 2 units from 3
        // entries are 2 different entries; 5 units from 3 entries must repeat some, so the group
        // then stays whole.
        if (static_cast<std::size_t>(count) <= groupSize) {
            group.erase(group.begin() + q);
        }
        const std::int32_t entryLevel = spawner->unitsLevel[static_cast<std::size_t>(unitIndex)];
        reports.push_back(SpawnUnit(*spawner, cellIndex, unitIndex,
                                    entryLevel > 0 ? entryLevel : defaultLevel, nullptr, spawnCell->i,
                                    spawnCell->j));
        ++spawned;
    }
    return reports;
}

// Searches depth first for a cell that is neither busy nor in occupiedCells, and returns null if
// there is none in reach. The neighbours of cell are tried first, then the neighbours of each in
// turn, until depth equals maxDepth; starting at 0 with a maximum of 1 covers two rings. Busy
// neighbours are never returned but are still searched through.
CellData* LevelData::FindEmptyCell(const CellData* startCell, const CellData* cell, int depth, int maxDepth,
                                   const std::vector<CellData*>& occupiedCells) const {
    if (startCell == nullptr || cell == nullptr) {
        return nullptr;
    }
    for (CellData* n : cell->neighbours) {
        if (n == nullptr || n == startCell || n->IsBusy()) {
            continue;
        }
        const bool taken =
            std::ranges::any_of(occupiedCells, [n](const CellData* o) { return o->Equals(n); });
        if (!taken) {
            return n;
        }
    }
    if (depth == maxDepth) {
        return nullptr;
    }
    for (CellData* n : cell->neighbours) {
        if (n == startCell) {
            continue;
        }
        // The current cell becomes the next startCell, so the deeper call neither returns it nor
        // searches back through it. A null n ends at the check at the top.
        if (CellData* found = FindEmptyCell(cell, n, depth + 1, maxDepth, occupiedCells)) {
            return found;
        }
    }
    return nullptr;
}

// Places a player's units by position: the hero at 0, a forced mate at 1 if the mission has one,
// then the selected mates. The coordinates of -1 passed to SpawnUnit mean that each unit takes the
// spawner's own cell for its position.
std::vector<SpawnReport> LevelData::SpawnPlayer(const AccountData* account, const SpawnerData& spawner,
                                                const GameData::MissionData* missionData) {
    std::vector<SpawnReport> reports;
    if (account == nullptr) {
        Log::Error("User account is null, team=" + std::to_string(spawner.team));
        return reports;
    }
    const auto indexOf = [&spawner](std::int32_t unitDataId) -> int {
        const auto it = std::ranges::find(spawner.units, unitDataId);
        return it != spawner.units.end() ? static_cast<int>(it - spawner.units.begin()) : -1;
    };
    if (spawner.units.empty() || spawner.cells.empty()) {
        Log::Error("Player spawner " + std::to_string(spawner.questObjectId) + " has no units or no cells");
        return reports;
    }
    const int hero = indexOf(account->GetPlayerUnitDataId(AccountTypes::PlayerUnits::Hero));
    // If the spawner does not list the account's hero, its first unit entry takes position 0 at
    // level 1 instead.
    reports.push_back(hero >= 0 ? SpawnUnit(spawner, 0, hero, account->level, account, -1, -1)
                                : SpawnUnit(spawner, 0, 0, 1, account, -1, -1));
    std::size_t nextCell = 1;
    if (missionData != nullptr && missionData->forcedMateId > 0) {
        const int forced = indexOf(missionData->forcedMateId);
        if (forced < 0) {
            throw std::runtime_error("Forced mate " + std::to_string(missionData->forcedMateId) +
                                     " not found in spawner " + std::to_string(spawner.questObjectId));
        }
        if (spawner.cells.size() > 1) {
            reports.push_back(SpawnUnit(spawner, 1, forced, _creepsLevel, account, -1, -1));
        }
        // Position 1 belongs to the forced mate even when the spawner has too few cells to place
        // it, so with a single cell neither it nor the selected mates are spawned.
        nextCell = 2;
    }
    for (std::size_t k = 0; k < account->selectedMates.size(); ++k) {
        if (nextCell + k >= spawner.cells.size()) {
            break;
        }
        const AccountTypes::PlayerUnits mate = account->selectedMates[k];
        const int index = indexOf(account->GetPlayerUnitDataId(mate));
        if (index < 0) {
            Log::Error("Mate " + std::to_string(account->GetPlayerUnitDataId(mate)) +
                       " not found in spawner " + std::to_string(spawner.questObjectId));
            // The position follows k, so a skipped mate leaves a gap. Without a forced mate, if
            // the first of two mates is missing, the second still stands at position 2 and
            // position 1 stays empty.
            continue;
        }
        const std::int32_t level = account->GetMateData(mate).level;
        reports.push_back(
            SpawnUnit(spawner, static_cast<std::int32_t>(nextCell + k), index, level, account, -1, -1));
    }
    return reports;
}

// Creates, equips and places one spawner unit, then reports what OnSpawnUnit needs to repeat it.
// An index outside the spawner's lists throws through at(). Deck and upgrades are set before
// UnitCreated, so the unit already has them when it joins the level.
SpawnReport LevelData::SpawnUnit(const SpawnerData& s, std::int32_t cellIndex, std::int32_t unitIndex,
                                 std::int32_t unitLevel, const AccountData* account, std::int32_t cellI,
                                 std::int32_t cellJ) {
    SpawnReport report;
    const std::int32_t unitDataId = s.units.at(static_cast<std::size_t>(unitIndex));
    ServerUnit* unit = CreateUnit(s.unitsQuestObjectId, unitDataId, s.team, unitLevel);
    if (unit == nullptr) {
        throw std::runtime_error("Spawner " + std::to_string(s.questObjectId) + " names unit data " +
                                 std::to_string(unitDataId) + " that the units table lacks");
    }
    unit->spawnerUnitIndex = unitIndex;
    unit->creepGroup = SpawnUtils::GetCreepGroup(s.id);
    unit->aiBehavior = s.aiBehavior;
    CellData* cell = s.cells.at(static_cast<std::size_t>(cellIndex));
    // Coordinates other than -1 win over the position's own cell, as when SpawnUnits had to move
    // the unit beside a busy cell. The direction still comes from the original position.
    if (cellI != -1 && (cell == nullptr || cell->i != cellI || cell->j != cellJ)) {
        cell = map.GetCellData(cellI, cellJ);
    }
    unit->SetCell(cell);
    unit->SetDirection(s.directions.at(static_cast<std::size_t>(cellIndex)));
    if (account != nullptr) {
        if (unit->IsMainHero()) {
            if (const AccountData::AccountDeck* deck = account->GetActiveDeck()) {
                unit->SetCustomDeck(deck->ToCardsList());
            } else {
                Log::Error("Current account has no active deck for " + EnumText(account->selectedArmor) +
                           " armor!");
            }
        }
        UpgradeApply::ApplyUpgrades(account->selectedArmor, account->upgrades, *unit);
    }
    UnitCreated(unit);
    report.unitId = unit->id;
    // Read only after a custom deck may have been set, because OnSpawnUnit decides by this id
    // whether to give its copy a custom deck.
    report.deckId = unit->deckId;
    report.unitLevel = unitLevel;
    report.spawnerId = s.id;
    report.cellIndex = cellIndex;
    report.unitIndex = unitIndex;
    report.cellI = cellI;
    report.cellJ = cellJ;
    return report;
}

// Puts a unit on the map outside any spawner, on behalf of user. When server logic is attached it
// is also handed a report with the id, place and level that the replay needs; a null cell is
// reported as -1, -1.
ServerUnit* LevelData::SpawnUnit(ServerUnit* user, std::int32_t unitDataId, std::int32_t team, CellData* cell,
                                 UnitDirection direction, std::int32_t unitLevel) {
    ServerUnit* unit = CreateUnit(0, unitDataId, team, unitLevel);
    if (unit == nullptr) {
        return nullptr;  // the units table has logged
    }
    unit->SetCell(cell);
    UnitCreated(unit);
    UnitSpawnedSomeone(user, unit);
    unit->SetDirection(direction);
    if (_serverLogic != nullptr) {
        SpawnedUnitReport report;
        report.unitId = unit->id;
        report.deckId = unit->deckId;
        report.unitLevel = unitLevel;
        report.unitDataId = unitDataId;
        report.cellI = cell != nullptr ? cell->i : -1;
        report.cellJ = cell != nullptr ? cell->j : -1;
        report.team = team;
        report.direction = direction;
        _serverLogic->AddSpawnedUnitEvent(report);
    }
    return unit;
}

// Ties a unit to the one that spawned it. A unit that reacts on its spawner's turn enters
// _grenades, where CheckGrenades later matches it by owner, so the owner must be set here too. The
// replay in OnSpawnUnit calls this as well, which keeps both sides' lists alike.
void LevelData::UnitSpawnedSomeone(ServerUnit* user, ServerUnit* unit) {
    if (unit == nullptr) {
        return;
    }
    if (unit->IsReactsOnSpawnerTurn()) {
        _grenades.push_back(unit);
    }
    unit->SetOwner(user);
    if (unit->IsAlwaysAggred()) {
        Aggro(*unit);
    }
}

// Replays a reported spawner unit under the id it was given, through MakeUnit, so that later
// references by id fit. spawnerId is used as an index, so a spawner's id has to be its place in
// spawners. Bad indices throw before anything is made; unknown unit data returns null. As in
// SpawnUnit, a cellI of -1 selects the position's own cell.
ServerUnit* LevelData::OnSpawnUnit(std::int32_t unitId, std::int32_t spawnerId, std::int32_t cellIndex,
                                   std::int32_t unitIndex, std::int32_t deckId, std::int32_t unitLevel,
                                   ServerUnit::IUnitEventsListener* listener,
                                   AccountTypes::ArmorType heroArmor,
                                   const std::vector<std::int32_t>& upgrades, std::int32_t cellI,
                                   std::int32_t cellJ) {
    if (spawnerId < 0 || static_cast<std::size_t>(spawnerId) >= spawners.size()) {
        throw std::out_of_range("OnSpawnUnit: no spawner " + std::to_string(spawnerId));
    }
    const SpawnerData& s = spawners[static_cast<std::size_t>(spawnerId)];
    if (unitIndex < 0 || static_cast<std::size_t>(unitIndex) >= s.units.size() || cellIndex < 0 ||
        static_cast<std::size_t>(cellIndex) >= s.cells.size()) {
        throw std::out_of_range("OnSpawnUnit: spawner " + std::to_string(spawnerId) + " has no unit " +
                                std::to_string(unitIndex) + " or cell " + std::to_string(cellIndex));
    }
    const GameData::UnitsDB::Record data =
        GameData::UnitsDB::Get(s.units[static_cast<std::size_t>(unitIndex)]);
    if (data == nullptr) {
        return nullptr;
    }
    // The authority filled a player unit's slots from its level band's deck before the account's
    // deck took the cards' place (reported as deck -1): the replica fills them the same way, then
    // takes the custom deck, whose cards only the authority holds.
    const bool customDeck = deckId == ServerUnit::PLAYER_DECK_ID && s.isPlayerSpawn;
    ServerUnit* unit = MakeUnit(s.unitsQuestObjectId, unitId, *data, unitLevel, s.team,
                                customDeck ? ServerUnit::DECK_FROM_LIST_ID : deckId);
    if (customDeck) {
        unit->SetCustomDeck({});
    }
    unit->creepGroup = SpawnUtils::GetCreepGroup(spawnerId);
    unit->aiBehavior = s.aiBehavior;
    unit->Subscribe(listener);
    unit->SetCell(cellI == -1 ? s.cells[static_cast<std::size_t>(cellIndex)] : map.GetCellData(cellI, cellJ));
    unit->SetDirection(s.directions[static_cast<std::size_t>(cellIndex)]);
    UpgradeApply::ApplyUpgrades(heroArmor, upgrades, *unit);
    UnitCreated(unit);
    // The replica does not repeat the random draw among team 0's spawners; it learns the chosen
    // one from the units that arrive from it.
    if (s.isPlayerSpawn && s.team == 0) {
        mainPlayerSpawnerQuestId = s.questObjectId;
    }
    return unit;
}

// Replays a unit spawned by another unit, again under the reported id, and returns null for
// unknown unit data. It raises no spawned-unit event of its own.
ServerUnit* LevelData::OnSpawnUnit(ServerUnit* user, std::int32_t unitId, std::int32_t unitDataId,
                                   std::int32_t cellI, std::int32_t cellJ, std::int32_t deckId,
                                   std::int32_t unitLevel, std::int32_t team, UnitDirection direction,
                                   ServerUnit::IUnitEventsListener* listener) {
    const GameData::UnitsDB::Record data = GameData::UnitsDB::Get(unitDataId);
    if (data == nullptr) {
        return nullptr;
    }
    ServerUnit* unit = MakeUnit(0, unitId, *data, unitLevel, team, deckId);
    unit->Subscribe(listener);
    unit->SetCell(map.GetCellData(cellI, cellJ));
    unit->SetDirection(direction);
    UnitCreated(unit);
    UnitSpawnedSomeone(user, unit);
    return unit;
}

}  // namespace BrasskeepServer
