/*
 * Builds a battle's state from a level file and keeps its units, turn counter and events in step.
 * Init makes the cells first, because neighbours, spawners, units and trigger zones are all
 * resolved to cell pointers through the map. A unit comes to life in two steps: CreateUnit builds
 * and numbers it, then UnitCreated enters it in the lists and announces it. createdUnits_ owns the
 * units, while units, unitsByTeam and landMines hold plain pointers that RemoveUnit takes out
 * again. Events leave through the bus, where the quest slot and the server logic are registered on
 * construction.
 */
#include "rules/level/level_data.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <string>

#include "account/account_data.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "rules/gameevents/game_event.h"

namespace BrasskeepServer {

using GameEvents::GameEventType;

namespace {

// A bound of 0 means no bound, and without a mission the account's level stands. With account
// level 3, minimum 5 and maximum 4, the level is raised to 5 and then cut to 4.
std::int32_t CreepsLevelFor(const AccountData& account, const GameData::MissionData* missionData) {
    std::int32_t level = account.level;
    if (missionData != nullptr) {
        if (missionData->minCreepsLevel != 0 && level < missionData->minCreepsLevel) {
            level = missionData->minCreepsLevel;
        }
        // After the minimum, so a maximum below the minimum wins.
        if (missionData->maxCreepsLevel != 0 && missionData->maxCreepsLevel < level) {
            level = missionData->maxCreepsLevel;
        }
    }
    return level;
}

// One source for the whole process, shared by all levels. Being a local static, it is made on the
// first call, so it does not depend on the initialisation order of other globals.
std::function<bool()>& PvpSource() {
    static std::function<bool()> source;
    return source;
}

// Removes the first match only and does nothing when the item is absent. RemoveUnit relies on
// that, as it tries lists the unit may not be in.
template <class T>
void Erase(std::vector<T*>& list, const T* item) {
    const auto it = std::ranges::find(list, item);
    if (it != list.end()) {
        list.erase(it);
    }
}

}  // namespace

// The manager is looked up at each event, so it can be set or replaced after the slot was
// registered; without one the event is dropped here.
void LevelData::QuestSlot::OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) {
    if (_level.questEventManager_ != nullptr) {
        _level.questEventManager_->OnGameEvent(e);
    }
}

LevelData::LevelData(std::int32_t creepsLevel, ILevelServerLogic* serverLogic, bool serverSide)
    : isServerSide(serverSide), _serverLogic(serverLogic), _creepsLevel(creepsLevel) {
    bus_.AddGameEventsListener(&questSlot_);
    bus_.AddGameEventsListener(serverLogic);
}

// A level built for an account counts as server side exactly when it is given a server logic.
LevelData::LevelData(const AccountData& account, const GameData::MissionData* missionData,
                     ILevelServerLogic* serverLogic)
    : LevelData(CreepsLevelFor(account, missionData), serverLogic, serverLogic != nullptr) {}

// With creeps level 0, units that Init creates from a file are built at level 0.
LevelData::LevelData(bool serverSide) : LevelData(0, nullptr, serverSide) {}

LevelData::~LevelData() = default;

void LevelData::Init(BinaryReader& reader, bool isSavedGame) {
    InitValidated(LevelFile::Read(reader), isSavedGame);  // reading validates
}

// A file handed over in memory has not passed through Read, so it is validated here; InitValidated
// indexes by its positions without checking them.
void LevelData::Init(const LevelFile& file, bool isSavedGame) {
    file.Validate();
    InitValidated(file, isSavedGame);
}

// Both table checks come before the first change, so a refused file leaves the level as it was.
// For a saved game the file's units are neither checked nor created; cells, spawners and zones
// still are.
void LevelData::InitValidated(const LevelFile& file, bool isSavedGame) {
    CheckSpawnerTables(file);
    if (!isSavedGame) {
        CheckUnitTables(file);
    }
    map.Build(file.cellNumI, file.cellNumJ);
    std::vector<CellData*> fileCells;
    fileCells.reserve(file.cells.size());
    map.ReserveCells(file.cells.size());
    for (const LevelFile::Cell& record : file.cells) {
        CellData* cell = map.AddCell(record.i, record.j);
        cell->SetBusy(record.busy);
        cell->SetCoverType(record.coverType);
        cell->SetCanJumpOver(record.canJumpOver);
        fileCells.push_back(cell);
    }

    // Neighbours by grid position, in link order; a link end without a cell is an empty entry.
    // Gathered position after position in one list, so each cell's list is made once at its size.
    const auto slot = [&file](int i, int j) {
        // Row by row: with cellNumJ 12, position (4, 5) is slot 4 * 12 + 5 = 53.
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(file.cellNumJ) +
               static_cast<std::size_t>(j);
    };
    // A negative size cast to size_t would become a huge count, hence the clamp to 0.
    const std::size_t slots = static_cast<std::size_t>(std::max(0, file.cellNumI)) *
                              static_cast<std::size_t>(std::max(0, file.cellNumJ));
    std::vector<std::uint32_t> starts(slots + 1);  // a position's entries begin at starts[slot]
    for (const LevelFile::Link& link : file.links) {
        // Counted one place to the right, so that the running sum below turns counts into starting
        // points.
        ++starts[slot(link.i1, link.j1) + 1];
        ++starts[slot(link.i2, link.j2) + 1];
    }
    // Example: a 1 x 3 grid with links (0,0)-(0,1) and (0,1)-(0,2) has counts 0 1 2 1, which sum
    // to 0 1 3 4. Slot 1 then owns entries 1 and 2, and the last number is the total, two entries
    // per link.
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<CellData*> gathered(starts.back());
    // The next free entry of each position. It is a copy because starts must stay unmoved for
    // cutting the lists out below.
    std::vector<std::uint32_t> filled(starts.begin(), starts.end() - 1);
    for (const LevelFile::Link& link : file.links) {
        // Each link is entered at both ends, which makes neighbours mutual.
        gathered[filled[slot(link.i1, link.j1)]++] = map.GetCellData(link.i2, link.j2);
        gathered[filled[slot(link.i2, link.j2)]++] = map.GetCellData(link.i1, link.j1);
    }
    for (CellData* cell : fileCells) {
        // Two cells of one position have the same list.
        const std::size_t at = slot(cell->i, cell->j);
        // A position without links has equal start and end, which gives an empty list.
        cell->neighbours =
            std::vector<CellData*>(gathered.begin() + starts[at], gathered.begin() + starts[at + 1]);
    }

    spawners.reserve(spawners.size() + file.spawners.size());
    for (std::size_t n = 0; n < file.spawners.size(); ++n) {
        const LevelFile::Spawner& record = file.spawners[n];
        SpawnerData spawner(static_cast<std::int32_t>(n), record.team, record.unitsQuestObjectId,
                            record.spawnUnitsCount, record.spawnOnStart, record.isPlayerSpawn,
                            record.questObjectId, record.aiBehavior);
        spawner.cells.reserve(record.cells.size());
        spawner.directions.reserve(record.cells.size());
        for (const LevelFile::SpawnCell& cell : record.cells) {
            // Cells and directions are pushed together, so one index means the same spawn cell in
            // both.
            spawner.cells.push_back(map.GetCellData(cell.i, cell.j));
            spawner.directions.push_back(cell.direction);
        }
        spawner.units = record.units;
        spawner.unitsLevel = record.unitsLevel;
        spawner.unitsWeight = record.unitsWeight;
        spawners.push_back(std::move(spawner));
    }

    // The file's zones are not in triggerZones yet while these units join; StartMission visits the
    // triggers again for every unit in the level.
    if (!isSavedGame) {
        for (const LevelFile::Unit& record : file.units) {
            ServerUnit* unit = CreateUnit(record.questObjectId, record.unitDataId, record.team, _creepsLevel);
            if (unit == nullptr) {
                continue;  // the units table has logged the unknown template
            }
            unit->creepGroup = record.creepGroup;
            unit->aiBehavior = record.aiBehavior;
            // The cell has to be set before UnitCreated, which reads it for the trigger and cell
            // visits.
            unit->SetCell(map.GetCellData(record.i, record.j));
            unit->SetDirection(record.direction);
            UnitCreated(unit);
        }
    }

    triggerZones.reserve(triggerZones.size() + file.zones.size());
    for (const LevelFile::Zone& record : file.zones) {
        TriggerZoneData zone(record.questObjectId, record.reactOnLastStep);
        zone.cells.reserve(record.cells.size());
        for (const LevelFile::ZoneCell& position : record.cells) {
            // A position without a cell is logged and left out; the zone keeps its other cells.
            if (CellData* cell = map.GetCellData(position.i, position.j)) {
                zone.cells.push_back(cell);
            } else {
                Log::Error("Trigger zone (questObjectId: " + std::to_string(record.questObjectId) +
                           ") cell not in map (null). Cell coords: (" + std::to_string(position.i) + ", " +
                           std::to_string(position.j) + ").");
            }
        }
        triggerZones.push_back(std::move(zone));
    }
}

// A trial run of the tables each unit needs at the creeps level, so a unit that cannot be built
// stops Init before the map is touched. The error is rethrown with the unit's ids added.
void LevelData::CheckUnitTables(const LevelFile& file) const {
    for (const LevelFile::Unit& record : file.units) {
        if (!GameData::UnitsDB::Contains(record.unitDataId)) {
            continue;  // skipped, and logged, when the units are created
        }
        try {
            ServerUnit::CheckTables(*GameData::UnitsDB::Get(record.unitDataId), _creepsLevel);
        } catch (const std::exception& e) {
            throw std::runtime_error("Level unit (questObjectId: " + std::to_string(record.questObjectId) +
                                     ", unit data " + std::to_string(record.unitDataId) +
                                     ") cannot be built: " + e.what());
        }
    }
}

// Stricter than CheckUnitTables: an unknown unit id is refused rather than skipped, for saved
// games too.
void LevelData::CheckSpawnerTables(const LevelFile& file) {
    // A spawner spawns in the middle of the battle (its start, a quest); refused then, its unit
    // would leave the battle half spawned.
    for (const LevelFile::Spawner& spawner : file.spawners) {
        for (const std::int32_t unitDataId : spawner.units) {
            if (!GameData::UnitsDB::Contains(unitDataId)) {
                throw LevelFileException("Spawner " + std::to_string(spawner.questObjectId) +
                                         " names unit data " + std::to_string(unitDataId) +
                                         " that the units table lacks");
            }
        }
    }
}

// The team and turn are set before the zone visits, so listeners woken by a visit already see the
// first turn. MissionStart goes out last.
void LevelData::StartMission() {
    _teamForTurnCounter = NO_TEAM_FOR_TURN;
    if (_teamsHumanity != nullptr && !_teamsHumanity->empty()) {
        _teamForTurnCounter = _teamsHumanity->begin()->first;  // the map is ordered by team
    }
    currentTurn_ = FIRST_TURN;
    // Zone visits may send events whose listeners add units; walk a copy.
    const std::vector<ServerUnit*> all = units;
    // Units added during the walk are not visited here; UnitCreated does that for them.
    for (ServerUnit* unit : all) {
        VisitTriggers(unit, unit->GetCell(), false);
    }
    SendGameEvent(std::make_shared<GameEvents::GameEvent>(GameEventType::MissionStart));
}

// The counter is raised before the event is sent, so a listener sees the same number in the level
// and in the event.
void LevelData::NewTurn() {
    ++currentTurn_;
    SendGameEvent(std::make_shared<GameEvents::GameTurnEvent>(GameEventType::NewTurn, currentTurn_));
}

// Returns null for an id the units table lacks, so callers must check before use.
ServerUnit* LevelData::CreateUnit(std::int32_t questObjectId, std::int32_t unitDataId, std::int32_t team,
                                  std::int32_t unitLevel) {
    const GameData::UnitsDB::Record data = GameData::UnitsDB::Get(unitDataId);
    if (data == nullptr) {
        return nullptr;
    }
    return CreateUnit(questObjectId, *data, team, unitLevel, ServerUnit::DECK_FROM_LIST_ID);
}

// The unit is owned but not yet in play: the caller gives it a cell and then calls UnitCreated.
ServerUnit* LevelData::CreateUnit(std::int32_t questObjectId, const GameData::UnitData& data,
                                  std::int32_t team, std::int32_t unitLevel, std::int32_t deckId) {
    ServerUnit* unit = MakeUnit(questObjectId, _createUnitIndex, data, unitLevel, team, deckId);
    ++_createUnitIndex;  // only once the unit exists: a failed creation spends no id
    return unit;
}

// Uses the id it is given and leaves _createUnitIndex alone. If the constructor throws, nothing
// has been added to createdUnits_.
ServerUnit* LevelData::MakeUnit(std::int32_t questObjectId, std::int32_t unitId,
                                const GameData::UnitData& data, std::int32_t unitLevel, std::int32_t team,
                                std::int32_t deckId) {
    createdUnits_.push_back(
        std::make_unique<ServerUnit>(questObjectId, unitId, data, unitLevel, *this, team, deckId));
    return createdUnits_.back().get();
}

// Call once per unit, as a second call would list it twice. The lists are filled before the visits
// and the event, so listeners can already find the unit by id.
void LevelData::UnitCreated(ServerUnit* unit) {
    units.push_back(unit);
    unitsByTeam[unit->team].push_back(unit);
    if (unit->IsReactsOnStep() || unit->IsReactOnLastStep()) {
        landMines.push_back(unit);
    }
    VisitTriggers(unit, unit->GetCell(), false);
    VisitCell(unit, unit->GetCell(), true, true);
    SendGameEvent(std::make_shared<GameEvents::GameUnitEvent>(GameEventType::UnitCreated, unit));
}

// An unknown or already removed id does nothing. The object itself stays in createdUnits_, so
// pointers still held elsewhere, such as in StartMission's copy, do not dangle.
void LevelData::RemoveUnit(std::int32_t unitId) {
    ServerUnit* unit = FindUnit(unitId);
    if (unit == nullptr) {
        return;
    }
    Erase(units, unit);
    // A mismatch with the team's list is only logged; the removal carries on.
    std::vector<ServerUnit*>* team = unitsByTeam.find(unit->team);
    if (team == nullptr || std::ranges::find(*team, unit) == team->end()) {
        Log::Error("LevelData: level doesn't contain unit " + std::to_string(unit->id) + " in team " +
                   std::to_string(unit->team));
    }
    if (team != nullptr) {
        Erase(*team, unit);
    }
    // A unit whose team changed after it joined is still in its old team's list; a stale entry
    // there would keep it in the turn order.
    for (auto& [number, list] : unitsByTeam) {
        Erase(list, unit);
    }
    unit->SetCell(nullptr);
    Erase(landMines, unit);
    // A removed grenade must not go off at its thrower's next turn nor be saved.
    Erase(_grenades, unit);
    _aggredUnits.erase(unit->id);
    for (TriggerZoneData& zone : triggerZones) {
        zone.RemoveUnit(unit);
    }
}

// Keeps the existing order within a team. With teamCount 2, teams 1 3 0 -1 1 2 become 0 1 1 3 2
// -1: numbered teams, then higher ones unsorted, then negative ones. teamCount must not be
// negative, or some units would be copied twice. unitsByTeam is not touched.
void LevelData::OrderUnitsByTeam(std::int32_t teamCount) {
    std::vector<ServerUnit*> ordered;
    ordered.reserve(units.size());
    for (std::int32_t team = 0; team < teamCount; ++team) {
        std::ranges::copy_if(units, std::back_inserter(ordered),
                             [team](const ServerUnit* u) { return u->team == team; });
    }
    std::ranges::copy_if(units, std::back_inserter(ordered),
                         [teamCount](const ServerUnit* u) { return u->team >= teamCount; });
    std::ranges::copy_if(units, std::back_inserter(ordered), [](const ServerUnit* u) { return u->team < 0; });
    units = std::move(ordered);
}

// Searches only units in play; one that was created but not yet passed to UnitCreated is not
// found.
ServerUnit* LevelData::FindUnit(std::int32_t unitId) const {
    const auto it = std::ranges::find_if(units, [unitId](const ServerUnit* u) { return u->id == unitId; });
    return it != units.end() ? *it : nullptr;
}

// If several units share the id, the first in units wins, so OrderUnitsByTeam can change the
// answer.
ServerUnit* LevelData::FindUnitByQuestObjectId(std::int32_t questObjectId) const {
    const auto it = std::ranges::find_if(
        units, [questObjectId](const ServerUnit* u) { return u->questObjectId == questObjectId; });
    return it != units.end() ? *it : nullptr;
}

// A team missing from the map, or no map at all, counts as not human.
bool LevelData::IsHuman(std::int32_t team) const {
    if (_teamsHumanity == nullptr) {
        return false;
    }
    const auto it = _teamsHumanity->find(team);
    return it != _teamsHumanity->end() && it->second;
}

// The source is asked on each call, so the answer can change during a battle; with no source it is
// false.
bool LevelData::IsPvp() const {
    const std::function<bool()>& source = PvpSource();
    return source ? source() : false;
}

// Returns the previous source so that the caller can put it back; an empty function clears it.
std::function<bool()> LevelData::SetPvpSource(std::function<bool()> source) {
    return std::exchange(PvpSource(), std::move(source));
}

void LevelData::OnOverwatchShot(ServerUnit& shooter, int equipSlotIndex, const GameData::CardData& card,
                                CellData& targetCell) {
    // The hook is optional, and calling an empty std::function would throw.
    if (overwatchShot_) {
        overwatchShot_(shooter, equipSlotIndex, card, targetCell);
    }
}

}  // namespace BrasskeepServer
