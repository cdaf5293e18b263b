// LevelData: the saved game's level block and its units.

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "foundation/gamedata/battle/units_db.h"
#include "foundation/io/record_io.h"
#include "rules/level/level_data.h"
#include "rules/level/level_save_block.h"
#include "rules/units/unit_save_record.h"

namespace BrasskeepServer {

namespace {

// Copies the level into a saved game and rebuilds it from one, by way of a plain LevelSaveBlock
// that holds units as records and refers to them by id. Saving fills the block from the live level
// and appends the quest state. Loading has two phases: ReadSaved reads and checks everything
// without changing the level, then returns a take function that applies it. Inside take the order
// matters: units are built, grenades, aggro and team humanity are set, the units join the level,
// and only then are owners linked and the quest state taken.
const UnitSaveRecord* FindRecord(const LevelSaveBlock& block, std::int32_t unitId) {
    const auto it = std::ranges::find(block.units, unitId, &UnitSaveRecord::id);
    return it != block.units.end() ? &*it : nullptr;
}

// What the level needs of the whole block before it builds anything from it: unit ids that the
// id counter will never hand out again, each once; grenades that are grenades, each once.
void Check(const LevelSaveBlock& block) {
    if (block.createUnitIndex < LevelData::UNIT_UNITQ_ID_START) {
        SavedGame::Damaged("next unit id " + std::to_string(block.createUnitIndex) + " is below " +
                           std::to_string(LevelData::UNIT_UNITQ_ID_START));
    }
    std::set<std::int32_t> ids;
    for (const UnitSaveRecord& unit : block.units) {
        // The upper bound is exclusive: with a next id of 120, and a range that starts lower, unit
        // 119 passes and unit 120 is refused. A next id equal to the start leaves an empty range,
        // so such a block may hold no units.
        if (unit.id < LevelData::UNIT_UNITQ_ID_START || unit.id >= block.createUnitIndex) {
            SavedGame::Damaged("unit id " + std::to_string(unit.id) + " is outside [" +
                               std::to_string(LevelData::UNIT_UNITQ_ID_START) + ", " +
                               std::to_string(block.createUnitIndex) + "), the ids handed out so far");
        }
        if (!ids.insert(unit.id).second) {
            SavedGame::Damaged("unit id " + std::to_string(unit.id) + " is used twice");
        }
        unit.Check();
    }
    std::set<std::int32_t> grenades;
    for (const std::int32_t id : block.grenadeIds) {
        if (!grenades.insert(id).second) {
            SavedGame::Damaged("grenade " + std::to_string(id) + " is listed twice");
        }
        // An id without a unit record is accepted here; the type test applies only to units the
        // block holds.
        const UnitSaveRecord* unit = FindRecord(block, id);
        if (unit != nullptr && GameData::UnitsDB::Get(unit->dataId)->type != UnitType::Grenade) {
            SavedGame::Damaged("grenade " + std::to_string(id) + " names a unit that is no grenade");
        }
    }
}

}  // namespace

// Builds the unit under its recorded id and restores its state, but leaves it outside the level:
// take calls UnitCreated for the whole list later. staysDead is true for at most one unit, the one
// whose id take was given.
ServerUnit* LevelData::LoadUnit(const UnitSaveRecord& record, bool staysDead) {
    record.Check();
    ServerUnit* unit = MakeUnit(record.questObjectId, record.id, *GameData::UnitsDB::Get(record.dataId),
                                record.unitLevel, record.team, record.deckId);
    unit->RestoreSaved(record, staysDead);
    return unit;
}

LevelSaveBlock LevelData::SaveBlock() const {
    LevelSaveBlock block;
    block.currentTurn = currentTurn_;
    block.createUnitIndex = _createUnitIndex;
    block.teamForTurnCounter = _teamForTurnCounter;
    block.units.reserve(units.size());
    for (const ServerUnit* unit : units) {
        block.units.push_back(unit->GetSaveRecord());
    }
    for (const ServerUnit* grenade : _grenades) {
        block.grenadeIds.push_back(grenade->id);
    }
    block.aggroedGroups.assign(_aggredGroups.begin(), _aggredGroups.end());
    block.aggroedUnits.assign(_aggredUnits.begin(), _aggredUnits.end());
    if (_teamsHumanity != nullptr) {
        for (const auto& [team, human] : *_teamsHumanity) {
            block.teams.push_back({team, human});
        }
    }
    block.mainPlayerSpawnerQuestId = mainPlayerSpawnerQuestId;
    return block;
}

void LevelData::Save(BinaryWriter& writer) const {
    const LevelSaveBlock block = SaveBlock();
    BinaryWriter bytes;
    RecordWriter io(bytes, SAVE_VERSION);
    SavedGame::Transfer(io, block);
    // Nothing in the block says whether quest state follows it, so the level that loads must have
    // a quest event manager exactly when the level that saved had one.
    if (questEventManager_ != nullptr) {
        questEventManager_->SaveState(bytes);
    }
    writer.WriteBytes(bytes.Bytes());
}

// Until the caller runs the returned take, the level is unchanged; unitTeams can be read before
// that. take holds this level's pointer, so the level must still exist at the same address when it
// runs.
LevelData::SavedBlock LevelData::ReadSaved(BinaryReader& reader, std::uint8_t version) {
    if (!units.empty()) {
        SavedGame::Damaged(
            "the level already holds units; a saved game loads into a level read without its "
            "file's units");
    }
    // Read aside and checked whole, the quest state included, before the level takes anything.
    LevelSaveBlock block;
    RecordReader io(reader, version, {.fail = SavedGame::Damaged});
    SavedGame::Transfer(io, block);
    Check(block);
    std::function<void()> takeQuestState =
        questEventManager_ != nullptr ? questEventManager_->ReadState(reader) : nullptr;

    SavedBlock saved;
    for (const UnitSaveRecord& record : block.units) {
        saved.unitTeams.emplace(record.id, record.team);
    }
    // Runs only after every check above: from here on nothing is refused.
    saved.take = [this, block = std::move(block),
                  takeQuestState = std::move(takeQuestState)](std::int32_t deadUnitId) {
        currentTurn_ = block.currentTurn;
        _createUnitIndex = block.createUnitIndex;
        _teamForTurnCounter = block.teamForTurnCounter;
        std::vector<ServerUnit*> loaded;
        loaded.reserve(block.units.size());
        for (const UnitSaveRecord& record : block.units) {
            loaded.push_back(LoadUnit(record, record.id == deadUnitId));
        }
        // A grenade whose unit was removed before the save is not restored.
        for (const std::int32_t id : block.grenadeIds) {
            const auto it = std::ranges::find(loaded, id, &ServerUnit::id);
            if (it != loaded.end()) {
                _grenades.push_back(*it);
            }
        }
        _aggredGroups.insert(block.aggroedGroups.begin(), block.aggroedGroups.end());
        _aggredUnits.insert(block.aggroedUnits.begin(), block.aggroedUnits.end());
        // Before the units join: their touch and zone reactions ask which teams are human.
        auto humanity = std::make_shared<TeamsHumanity>();
        for (const LevelSaveBlock::Team& team : block.teams) {
            (*humanity)[team.team] = team.human;
        }
        _teamsHumanity = std::move(humanity);
        for (ServerUnit* unit : loaded) {
            UnitCreated(unit);
        }
        // Only now that every saved unit is back: a grenade may come before its thrower.
        for (std::size_t k = 0; k < loaded.size(); ++k) {
            // loaded was filled in the order of block.units with none skipped, so k names the same
            // unit in both lists.
            if (const std::int32_t ownerId = block.units[k].ownerId; ownerId != 0) {
                loaded[k]->SetOwner(FindUnit(ownerId));
            }
        }
        // A block from before version 2 leaves this empty, and the level then keeps the value it
        // already has.
        if (block.mainPlayerSpawnerQuestId) {
            mainPlayerSpawnerQuestId = *block.mainPlayerSpawnerQuestId;
        }
        if (takeQuestState) {
            takeQuestState();
        }
    };
    return saved;
}

// Reads and applies in one go. The 0 stands for no unit to keep dead, as an ownerId of 0 stands
// for no owner.
void LevelData::Load(BinaryReader& reader, std::uint8_t version) {
    ReadSaved(reader, version).take(0);
}

}  // namespace BrasskeepServer
