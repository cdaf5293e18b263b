#pragma once
// UnitSaveRecord: one battle unit inside a saved game's level block. Design note.
//
// - The record holds what changes during a battle; everything else (maximum health, type, size,
//   move points, covers, the per-turn attack counter) is rebuilt from the unit's template when it
//   is loaded. There is no header, length or version inside the record.
// - Transfer below is the one description of its bytes, for the reader and the writer. Reading
//   checks the counts against the bytes left and the enumerations against their names; Check
//   looks at what the tables and the unit's own numbers must agree on, before anything is built
//   from the record.
// - The owner is kept as an id: it is resolved once the level holds every loaded unit, so a
//   grenade gets its thrower back whatever the order of the records.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/brain_types.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/io/record_io.h"
#include "rules/statuses/status.h"
#include "rules/units/server_unit.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {

// A saved game, or a block of it, that cannot be used; nothing has been taken from it.
class SavedGameException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace SavedGame {
// Prefixes the message and throws SavedGameException.
[[noreturn]] void Damaged(const std::string& message);
}  // namespace SavedGame

struct UnitSaveRecord {
    // Positions are bytes; a unit with no position at all is written here, outside any map the
    // level file can describe but the largest.
    static constexpr std::uint8_t NO_POSITION = 255;
    static constexpr std::size_t EQUIPMENT_SIZE = 3;
    // The smallest record: sixteen int32 and three bytes before the cell, two cell bytes, the
    // empty deck count, three empty slots, the empty status count and the visibility range.
    static constexpr std::size_t MIN_SIZE = 16 * 4 + 3 + 2 + 4 + 3 * 4 + 4 + 4;

    struct Slot {
        std::int32_t cardId = 0;  // 0: empty
        std::int32_t ammo = 0;
        std::int32_t weaponImprovementId = 0;  // 0: none
    };
    struct StatusEntry {
        std::int32_t id = 0;
        Status::Type type = Status::Type::UnitStartTurn;
        std::int32_t cardId = 0;
        std::int32_t power = 0;
        std::int32_t duration = 0;
        std::int32_t userId = 0;
        std::int32_t userTeam = 0;
    };
    std::int32_t questObjectId = 0;
    std::int32_t id = 0;
    std::int32_t unitLevel = 0;
    std::int32_t team = 0;
    std::int32_t deckId = 0;
    std::int32_t dataId = 0;
    std::int32_t defencePoints = 0;
    UnitDirection direction = UnitDirection::Up;
    std::int32_t health = 0;
    std::int32_t actionPoints = 0;
    BrainTypes::BehaviorType aiBehavior = BrainTypes::BehaviorType::Standing;
    std::int32_t creepGroup = 0;
    ServerUnit::OverwatchState overwatchState = ServerUnit::OverwatchState::None;
    std::int32_t statusIdCounter = 0;
    std::int32_t spawnerUnitIndex = 0;
    std::int32_t usedCardsInCurrentTurn = 0;
    std::int32_t deathCardId = -1;  // -1: none
    std::int32_t deathCardModifierVal = 0;
    std::int32_t ownerId = 0;  // 0: none
    std::uint8_t cellI = NO_POSITION;
    std::uint8_t cellJ = NO_POSITION;
    std::vector<std::int32_t> deckCards;  // front of the deck first
    std::array<Slot, EQUIPMENT_SIZE> slots{};
    std::vector<StatusEntry> statuses;
    std::int32_t visibilityRange = 0;

    // The record at the reader's position; the saved game's version goes along, though nothing in
    // the record depends on it. A damaged record throws SavedGameException or the reader's
    // EndOfStreamException.
    static UnitSaveRecord Read(BinaryReader& reader, int version);
    void Write(BinaryWriter& writer) const;
    // What a unit can only be built from when it holds: the template and every card in the
    // tables, each status with a card, action points not negative, the used-card count and the next
    // status id in [0, int32 maximum), status ids unique and below the next status id. Throws
    // SavedGameException naming the unit; changes and logs nothing.
    void Check() const;
};

namespace SavedGame {

// The labels name the fields in the messages about a damaged record and in a comparison of two
// records (foundation/io/named_fields.h); the bytes use none of them.
inline constexpr Field DIRECTION = {.label = "unit direction", .last = 3};
inline constexpr Field AI_BEHAVIOUR = {.label = "AI behaviour", .last = 2};
inline constexpr Field OVERWATCH = {.label = "overwatch state", .last = 2};
inline constexpr Field STATUS_TYPE = {.label = "status type", .last = 1};
inline constexpr Field DECK = {.label = "deck"};
inline constexpr Field STATUSES = {.label = "status"};
// A status entry: an int32, a byte, five int32.
inline constexpr std::size_t STATUS_SIZE = 4 + 1 + 5 * 4;

struct SlotFields {
    Field card;
    Field ammo;
    Field weaponImprovement;
};
inline constexpr std::array<SlotFields, UnitSaveRecord::EQUIPMENT_SIZE> SLOTS = {{
    {{.label = "slot 0 card"}, {.label = "slot 0 ammo"}, {.label = "slot 0 weapon improvement"}},
    {{.label = "slot 1 card"}, {.label = "slot 1 ammo"}, {.label = "slot 1 weapon improvement"}},
    {{.label = "slot 2 card"}, {.label = "slot 2 ammo"}, {.label = "slot 2 weapon improvement"}},
}};

template <class IO>
void Transfer(IO& io, IoRecord<IO, UnitSaveRecord>& unit) {
    io.Value(unit.questObjectId, {.label = "quest object"});
    io.Value(unit.id, {.label = "id"});
    io.Value(unit.unitLevel, {.label = "level"});
    io.Value(unit.team, {.label = "team"});
    io.Value(unit.deckId, {.label = "deck id"});
    io.Value(unit.dataId, {.label = "unit data"});
    io.Value(unit.defencePoints, {.label = "defence"});
    io.EnumAsByte(unit.direction, DIRECTION);
    io.Value(unit.health, {.label = "health"});
    io.Value(unit.actionPoints, {.label = "action points"});
    io.EnumAsByte(unit.aiBehavior, AI_BEHAVIOUR);
    io.Value(unit.creepGroup, {.label = "creep group"});
    io.EnumAsByte(unit.overwatchState, OVERWATCH);
    io.Value(unit.statusIdCounter, {.label = "next status id"});
    io.Value(unit.spawnerUnitIndex, {.label = "spawner unit index"});
    io.Value(unit.usedCardsInCurrentTurn, {.label = "cards used this turn"});
    io.Value(unit.deathCardId, {.label = "death card"});
    io.Value(unit.deathCardModifierVal, {.label = "death card modifier"});
    io.Value(unit.ownerId, {.label = "owner"});
    io.Value(unit.cellI, {.label = "cell i"});
    io.Value(unit.cellJ, {.label = "cell j"});
    io.List(unit.deckCards, DECK, sizeof(std::int32_t),
            [](auto& cardIo, auto& cardId) { cardIo.Value(cardId); });
    for (std::size_t k = 0; k < UnitSaveRecord::EQUIPMENT_SIZE; ++k) {
        auto& slot = unit.slots[k];
        io.Value(slot.cardId, SLOTS[k].card);
        // An empty slot stores its card id alone.
        if (slot.cardId != 0) {
            io.Value(slot.ammo, SLOTS[k].ammo);
            io.Value(slot.weaponImprovementId, SLOTS[k].weaponImprovement);
        }
    }
    io.List(unit.statuses, STATUSES, STATUS_SIZE, [](auto& statusIo, auto& status) {
        statusIo.Value(status.id, {.label = "id"});
        statusIo.EnumAsByte(status.type, STATUS_TYPE);
        statusIo.Value(status.cardId, {.label = "card"});
        statusIo.Value(status.power, {.label = "power"});
        statusIo.Value(status.duration, {.label = "duration"});
        statusIo.Value(status.userId, {.label = "user"});
        statusIo.Value(status.userTeam, {.label = "user team"});
    });
    io.Value(unit.visibilityRange, {.label = "visibility range"});
}

}  // namespace SavedGame

}  // namespace BrasskeepServer
