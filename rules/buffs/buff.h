#pragma once
// Buff: a passive rule of one unit, its owner. Design note.
//
// - When an event of the buff's kind happens to the owner and the buff's condition holds, the buff
//   plays its card (on the owner, its main hero, a companion or the mates around it) or grants a
//   free action, as often as its use count allows (-1: no limit).
// - Plays happen on the authoritative level only: each is a whole card use through a
//   UseCardProcessor, handed to the level's driver as a card-used report, so the replica replays
//   it like any other use. On a level without a driver a firing still counts but plays nothing.
// - The buff owns its trigger (CheckTrigger condition); owner, main hero, mates and cells are only
//   looked at (the level keeps them while it lives); the card is a shared table record.
// - The saved form (Save/Load) is the four types, the card id, the use count, the value and the
//   counter; the owner comes from the loader, the trigger is rebuilt, `_lastCell` and
//   `_cardPower` are not kept.
// Nothing attaches buffs to units yet; a caller owns its buffs and calls the check that matches
// each event.

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/gamedata/battle/buff_types.h"
#include "foundation/gamedata/battle/card_data.h"
#include "rules/triggers/trigger.h"

namespace BrasskeepServer {

class BinaryReader;
class BinaryWriter;
class CellData;
class ServerUnit;

class Buff {
  public:
    using ConditionType = BuffTypes::ConditionType;
    using EventType = BuffTypes::EventType;
    using UseType = BuffTypes::UseType;
    using SpecialType = BuffTypes::SpecialType;
    using CardRecord = std::shared_ptr<const GameData::CardData>;

    Buff() = default;
    Buff(const Buff&) = delete;
    Buff& operator=(const Buff&) = delete;
    Buff(Buff&&) = default;
    Buff& operator=(Buff&&) = default;

    // A condition of CheckTrigger with an owner and a card that is no trigger card throws
    // std::invalid_argument "Card should be trigger when condition is CheckTrigger" (here, in
    // the other Setup, SetOwner and Load).
    void Setup(ConditionType conditionType, EventType eventType, UseType useType, SpecialType specialType,
               CardRecord card, std::int32_t useCount, std::int32_t value);
    // The record's card comes from the cards table. Null throws std::invalid_argument.
    void Setup(const GameData::BuffData* data);
    void SetOwner(ServerUnit* owner);

    // The card when the event is the buff's, else none.
    CardRecord GetCard(EventType eventType) const { return eventType == _eventType ? _card : nullptr; }
    const CardRecord& GetCard() const { return _card; }
    std::int32_t GetValue() const { return _value; }
    SpecialType GetSpecialType() const { return _specialType; }
    std::int32_t GetUseCounter() const { return _useCounter; }
    ServerUnit* GetOwner() const { return _owner; }

    // At the start of the owner's turn: remembers where it stands.
    void PrepareForTurn();
    bool CanBeUsed() const { return _useCount == -1 || _useCounter < _useCount; }
    // Counts a use and plays the card, whatever the uses left.
    void ApplyBuff(bool apply);

    // The checks, one per kind of event. Every check of a buff without an owner throws
    // std::logic_error "Buff without an owner". CardUsed, KillUnits, TriggersUsed and
    // TriggersUsedOnlyMove have their own checks: CheckAndApply of one of them, on a buff of that
    // event with uses left, throws std::logic_error "You should check this buff with special
    // function!".
    void CheckAndApply(EventType eventType);
    // The card the owner just used (none for a use without a card) and the action bits.
    void CheckAndApplyCardUsed(const GameData::CardData* card, std::int32_t action);
    // `card`: the owner's card that killed, none when it is not known.
    void CheckAndApplyKillUnits(const GameData::CardData* card, std::span<ServerUnit* const> killedUnits,
                                bool killWithRage, bool overwatch);
    void CheckAndApplySpawnUnits(ServerUnit* spawnedUnit);
    void CheckAndApplyTriggersUsed(std::int32_t triggersNum, std::int32_t triggersNumOnlyMove);

    // The owner's team's first main hero in the level's unit order; none without one.
    ServerUnit* GetMainHero() const;
    // The first pet the owner owns; none without one.
    ServerUnit* GetPet() const;

    void Save(BinaryWriter& writer) const;
    // An unknown type throws FormatException "Damaged buff: ...", a short form the reader's
    // EndOfStreamException, an unknown card the cards table's exception; each leaves the buff as
    // it was.
    void Load(BinaryReader& reader, ServerUnit* owner);

  private:
    void CreateTrigger();
    void RequireOwner() const;
    bool ConditionHolds();
    bool CardUsedConditionHolds(const GameData::CardData* card, std::int32_t action) const;
    // Counts one use and plays the card on the owner (or the main hero).
    void CountAndUseCard();
    void UseCard(const CardRecord& card, ServerUnit* user);
    void UseCardOnMatesInRadius();

    // Fields, in declaration order.
    ServerUnit* _owner = nullptr;
    ConditionType _conditionType = ConditionType::None;
    EventType _eventType = EventType::None;
    UseType _useType = UseType::None;
    SpecialType _specialType = SpecialType::Normal;
    CardRecord _card;
    std::int32_t _value = 0;  // the radius of UseCardOnMatesInRadius
    std::unique_ptr<Triggers::Trigger> _trigger;
    std::int32_t _useCount = 0;
    std::int32_t _useCounter = 0;
    CellData* _lastCell = nullptr;  // the owner's cell when its turn began
    std::int32_t _cardPower = 0;    // for the next play; 0 for none
};

}  // namespace BrasskeepServer
