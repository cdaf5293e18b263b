/*
 * Turns a live unit into a flat record, the record into bytes, and both back again. Saving runs
 * from GetSaveRecord to Write; loading runs from Read through Check to RestoreSaved, which acts on
 * a unit already built from its template. Check has to come before RestoreSaved, because the
 * latter looks up cards and takes counters without testing them. Cards, cells and the owner travel
 * as ids or coordinates, and empty ones have marker values that both directions must agree on.
 */
#include "rules/units/unit_save_record.h"

#include <algorithm>
#include <limits>
#include <set>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "rules/cells/cell_data.h"
#include "rules/level/level_data.h"

namespace BrasskeepServer {

void SavedGame::Damaged(const std::string& message) {
    throw SavedGameException("Saved game: " + message);
}

UnitSaveRecord UnitSaveRecord::Read(BinaryReader& reader, int version) {
    UnitSaveRecord record;
    // Faults the record reader finds go through Damaged too, so they surface as the same exception
    // type as those from Check.
    RecordReader io(reader, version, {.fail = SavedGame::Damaged});
    SavedGame::Transfer(io, record);
    return record;
}

void UnitSaveRecord::Write(BinaryWriter& writer) const {
    // The version is a plain 0 here, since the record's layout does not depend on it.
    RecordWriter io(writer, 0);
    SavedGame::Transfer(io, *this);
}

void UnitSaveRecord::Check() const {
    const std::string unit = "unit " + std::to_string(id);
    // Tested first, because the template is dereferenced just below.
    if (!GameData::UnitsDB::Contains(dataId)) {
        SavedGame::Damaged(unit + " names unit data " + std::to_string(dataId) +
                           " that the units table lacks");
    }
    // Whatever the table check throws is turned into a SavedGameException that names the unit, so
    // callers have one type to catch.
    try {
        ServerUnit::CheckTables(*GameData::UnitsDB::Get(dataId), unitLevel);
    } catch (const std::exception& e) {
        SavedGame::Damaged(unit + " cannot be built: " + e.what());
    }
    // The rules never go below 0; the refill at a turn's start subtracts what was saved.
    if (actionPoints < 0) {
        SavedGame::Damaged(unit + " has " + std::to_string(actionPoints) + " action points");
    }
    // Each use adds one and each status takes the next id: a count at the maximum would overflow.
    const auto requireCounter = [&unit](std::int32_t value, const char* what) {
        if (value < 0 || value == std::numeric_limits<std::int32_t>::max()) {
            SavedGame::Damaged(unit + " has " + what + " " + std::to_string(value) + " outside [0, " +
                               std::to_string(std::numeric_limits<std::int32_t>::max()) + ")");
        }
    };
    requireCounter(usedCardsInCurrentTurn, "cards used this turn");
    requireCounter(statusIdCounter, "next status id");
    // Card id 0 is no card, as the table itself answers.
    const auto requireCard = [&unit](std::int32_t cardId) {
        if (cardId != 0 && !GameData::CardsDB::Contains(cardId)) {
            SavedGame::Damaged(unit + " holds card " + std::to_string(cardId) +
                               " that the cards table lacks");
        }
    };
    // No death card is -1, not 0 as for the other cards, and -1 would fail the table lookup.
    if (deathCardId != -1) {
        requireCard(deathCardId);
    }
    std::ranges::for_each(deckCards, requireCard);
    for (const Slot& slot : slots) {
        requireCard(slot.cardId);
        requireCard(slot.weaponImprovementId);
    }
    // A later status takes the next id: one at or above it would be handed out twice.
    std::set<std::int32_t> statusIds;
    for (const StatusEntry& status : statuses) {
        // A status acts through its card at every turn of its carrier.
        if (status.cardId == 0) {
            SavedGame::Damaged(unit + " has status id " + std::to_string(status.id) + " without a card");
        }
        requireCard(status.cardId);
        // With a next id of 5, the ids 0 to 4 pass and 5 is refused.
        if (status.id < 0 || status.id >= statusIdCounter) {
            SavedGame::Damaged(unit + " has status id " + std::to_string(status.id) + " outside [0, " +
                               std::to_string(statusIdCounter) + ")");
        }
        // RemoveStatus looks a status up by id and takes the first match, so a second one with the
        // same id could not be addressed.
        if (!statusIds.insert(status.id).second) {
            SavedGame::Damaged(unit + " has status id " + std::to_string(status.id) + " twice");
        }
    }
}

namespace {

std::int32_t CardId(const ServerUnit::CardRecord& card) {
    return card != nullptr ? card->id : 0;
}

}  // namespace

UnitSaveRecord ServerUnit::GetSaveRecord() const {
    UnitSaveRecord record;
    record.questObjectId = questObjectId;
    record.id = id;
    record.unitLevel = unitLevel;
    record.team = team;
    record.deckId = deckId;
    record.dataId = dataId;
    record.defencePoints = defencePoints;
    record.direction = direction;
    record.health = health;
    record.actionPoints = _actionPoints;
    record.aiBehavior = aiBehavior;
    record.creepGroup = creepGroup;
    record.overwatchState = _overwatchState;
    record.statusIdCounter = _statusIdCounter;
    record.spawnerUnitIndex = spawnerUnitIndex;
    record.usedCardsInCurrentTurn = _usedCardsInCurrentTurn;
    // RestoreSaved tests for this same -1, so CardId with its 0 for null does not fit here.
    record.deathCardId = deathCard != nullptr ? deathCard->id : -1;
    record.deathCardModifierVal = deathCardModifierVal;
    record.ownerId = owner != nullptr ? owner->id : 0;
    // Where a unit taken off the map stood last; it is put back there when loaded.
    if (const CellData* cell = _cell != nullptr ? _cell : _prevCell) {
        record.cellI = static_cast<std::uint8_t>(cell->i);
        record.cellJ = static_cast<std::uint8_t>(cell->j);
    } else if (_levelData->map.GetCellData(UnitSaveRecord::NO_POSITION, UnitSaveRecord::NO_POSITION) !=
               nullptr) {
        // The cell bytes keep NO_POSITION when the unit has no cell. If the map really has a cell
        // there, loading would put the unit on it, so saving stops instead.
        throw std::runtime_error(
            "Unit " + std::to_string(id) +
            " has never stood on a cell, and the map has no free position to save it at");
    }
    for (const CardRecord& card : _deck) {
        record.deckCards.push_back(CardId(card));
    }
    // The record has EQUIPMENT_SIZE slots, so _equipment must not hold more than that.
    for (std::size_t k = 0; k < _equipment.size(); ++k) {
        const EquipmentSlot& slot = _equipment[k];
        // Ammo and improvement of a slot without a card are copied here but not written: Transfer
        // stores just the card id for it.
        record.slots[k] = {CardId(slot.card), slot.ammoCapacity, CardId(slot.weaponImprovement)};
    }
    for (const std::unique_ptr<Status>& status : _statuses) {
        record.statuses.push_back({status->id, status->type, CardId(status->card), status->power,
                                   status->duration, status->userId, status->userTeam});
    }
    record.visibilityRange = visibilityRange;
    return record;
}

void ServerUnit::Save(BinaryWriter& writer) const {
    GetSaveRecord().Write(writer);
}

// Expects a record that has passed Check and a unit whose maxHealth is already set, as health is
// clamped to it. Identity, team, level and the owner are not taken from the record here; the
// caller has to see to them.
void ServerUnit::RestoreSaved(const UnitSaveRecord& record, bool staysDead) {
    defencePoints = record.defencePoints;
    direction = record.direction;
    // Clamped as the saved game always was: a unit saved dead comes back with 1 health. A hero
    // that lies dead awaiting its revive is the battle's to raise, so it stays as it was saved.
    if (staysDead && record.health <= 0) {
        health = record.health;
    } else {
        // With a maximum of 30, a saved 45 becomes 30 and a saved -5 becomes 1.
        health = record.health < 1 ? 1 : std::min(record.health, maxHealth);
    }
    _actionPoints = record.actionPoints;
    aiBehavior = record.aiBehavior;
    creepGroup = record.creepGroup;
    _overwatchState = record.overwatchState;
    // Restored along with the status ids below it, so the next AddStatus cannot hand out an id in
    // use.
    _statusIdCounter = record.statusIdCounter;
    spawnerUnitIndex = record.spawnerUnitIndex;
    _usedCardsInCurrentTurn = record.usedCardsInCurrentTurn;
    deathCard = record.deathCardId == -1 ? nullptr : GameData::CardsDB::Get(record.deathCardId);
    deathCardModifierVal = record.deathCardModifierVal;

    CellData* cell = _levelData->map.GetCellData(record.cellI, record.cellJ);
    SetCell(cell);
    // GetSaveRecord falls back on _prevCell, so a unit taken off the map before it moves can still
    // be saved at this place.
    _prevCell = cell;

    _deck.clear();
    for (const std::int32_t cardId : record.deckCards) {
        _deck.push_back(GameData::CardsDB::Get(cardId));
    }
    for (std::size_t k = 0; k < _equipment.size(); ++k) {
        const UnitSaveRecord::Slot& saved = record.slots[k];
        EquipmentSlot& slot = _equipment[k];
        // Emptied first, so that a slot saved empty does not keep what the unit was built with.
        slot = {};
        if (saved.cardId != 0) {
            slot.card = GameData::CardsDB::Get(saved.cardId);
            slot.ammoCapacity = saved.ammo;
            slot.weaponImprovement = GameData::CardsDB::Get(saved.weaponImprovementId);
        }
    }
    // Statuses go straight into the list instead of through AddStatus, which would give them new
    // ids, merge equal effects and notify listeners. Their saved order is kept, and with it the
    // order in which they play.
    _statuses.clear();
    for (const UnitSaveRecord::StatusEntry& saved : record.statuses) {
        auto status = std::make_unique<Status>();
        status->SetData(saved.type, GameData::CardsDB::Get(saved.cardId), saved.power, saved.duration);
        status->id = saved.id;
        status->userId = saved.userId;
        status->userTeam = saved.userTeam;
        status->SetUnit(this);
        _statuses.push_back(std::move(status));
    }
    visibilityRange = record.visibilityRange;
}

}  // namespace BrasskeepServer
