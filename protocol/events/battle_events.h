/*
 * Defines the battle events as final classes that hold public fields with default values. The
 * default constructor fixes the event id and the filling constructors lead back to it, so an event
 * is not built without its id. The serialization macro goes with the StaticClassInfo defined for
 * each class in the source file, where its fields get their keys. Card uses nest: a death or an
 * overwatch shot holds a shared CardUsedEvent, which in turn may share its processor with others.
 */
#pragma once
// The server events about a running battle. Constructors take their arguments in the order the
// rules pass them.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "protocol/core/abstract_event.h"
#include "rules/cards/use_card_processor.h"
#include "rules/level/level_hooks.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {

// A forward declaration is enough, as only a reference is passed; the source file includes the
// definition to read i and j.
class CellData;

// Unlike SpawnEvent, it carries the unit's data id, team and direction itself instead of a spawner
// id and indexes.
class SpawnedUnitEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    SpawnedUnitEvent() : AbstractGameEvent(EventId::SpawnedUnit) {}
    // The cell's position is copied.
    SpawnedUnitEvent(std::int32_t unit, std::int32_t deck, std::int32_t level, std::int32_t dataId,
                     const CellData& cell, std::int32_t unitTeam, UnitDirection facing);
    explicit SpawnedUnitEvent(const SpawnedUnitReport& report);

    std::int32_t unitId = 0;
    std::int32_t unitLevel = 0;
    std::int32_t deckId = 0;
    std::int32_t unitDataId = 0;
    std::int32_t cellI = 0;
    std::int32_t cellJ = 0;
    std::int32_t team = 0;
    std::int32_t direction = 0;  // a UnitDirection value
};

class SpawnEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    SpawnEvent() : AbstractGameEvent(EventId::Spawn) {}
    // unitLevel is declared before deckId but passed after it, so match the arguments to the names
    // here.
    SpawnEvent(std::int32_t unit, std::int32_t deck, std::int32_t level, std::int32_t spawner,
               std::int32_t spawnCellIndex, std::int32_t spawnUnitIndex, std::int32_t i, std::int32_t j);
    explicit SpawnEvent(const SpawnReport& report);

    std::int32_t unitId = 0;
    std::int32_t unitLevel = 0;
    std::int32_t deckId = 0;
    std::int32_t spawnerId = 0;
    std::int32_t cellIndex = 0;
    std::int32_t unitIndex = 0;
    std::int32_t cellI = 0;
    std::int32_t cellJ = 0;
};

class UnitTurnEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    // There is no filling constructor: set the fields after building, or unit 0, team 0 and false
    // remain.
    UnitTurnEvent() : AbstractGameEvent(EventId::UnitTurn) {}

    std::int32_t unitId = 0;
    std::int32_t team = 0;
    bool nextPhase = false;
};

class UnitChangedDirectionEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    UnitChangedDirectionEvent() : AbstractGameEvent(EventId::UnitChangedDirection) {}
    explicit UnitChangedDirectionEvent(UnitDirection facing) : UnitChangedDirectionEvent() {
        direction = facing;
    }

    UnitDirection direction = UnitDirection::Up;  // of the unit whose turn it is
};

class CardUsedEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    CardUsedEvent() : AbstractGameEvent(EventId::CardUsed) {}
    CardUsedEvent(std::int32_t unit, std::int32_t card, std::int32_t i, std::int32_t j,
                  std::shared_ptr<UseCardProcessor> processor, std::uint8_t cardAction, std::int32_t index,
                  std::int32_t points, std::int32_t equipSlot);
    // A use the rules played on their own; the event takes the report's processor.
    explicit CardUsedEvent(CardUsedReport report);

    std::int32_t unitId = 0;
    std::int32_t cardId = 0;
    std::int32_t targetI = 0;
    std::int32_t targetJ = 0;
    std::int32_t equipSlotIndex = 0;
    // Null for a use without card actions (a move, an equip, a reload). Shared: the use-card
    // response carries the same processor, and offline the client replays the very object.
    std::shared_ptr<UseCardProcessor> useCardProcessor;
    std::uint8_t action = 0;  // the use-card request's action
    std::int32_t cardIndex = 0;
    std::int32_t actionPoints = 0;
};

class CardsDroppedEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    CardsDroppedEvent() : AbstractGameEvent(EventId::CardsDropped) {}
    // Both lists are taken by value and moved in, so a caller that passes temporaries pays for no
    // copy of the elements. They have the same type, so swapped arguments compile.
    CardsDroppedEvent(std::vector<std::int32_t> droppedIndexes, std::vector<std::int32_t> drawn)
        : CardsDroppedEvent() {
        cardsDroppedIndexes = std::move(droppedIndexes);
        cardsDrawed = std::move(drawn);
    }

    std::vector<std::int32_t> cardsDroppedIndexes;
    std::vector<std::int32_t> cardsDrawed;
};

// Adds no fields to the base; the event id itself is the news.
class UnitPassedTurnEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    UnitPassedTurnEvent() : AbstractGameEvent(EventId::UnitPassedTurn) {}
};

class UnitDiedEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    UnitDiedEvent() : AbstractGameEvent(EventId::UnitDied) {}
    // Takes a share of the card use. The caller may keep its own pointer to the same object, and
    // later changes to that object show here too.
    explicit UnitDiedEvent(std::shared_ptr<CardUsedEvent> deathCardUse) : UnitDiedEvent() {
        cardUsedEvent = std::move(deathCardUse);
    }

    std::shared_ptr<CardUsedEvent> cardUsedEvent;  // the use of the dead unit's death card
};

class RemoveStatusEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    RemoveStatusEvent() : AbstractGameEvent(EventId::RemoveStatus) {}
    RemoveStatusEvent(std::int32_t unit, std::int32_t status) : RemoveStatusEvent() {
        unitId = unit;
        statusId = status;
    }

    std::int32_t unitId = 0;
    std::int32_t statusId = 0;
};

class OverwatchUsedEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    OverwatchUsedEvent() : AbstractGameEvent(EventId::OverwatchUsed) {}
    // ammoLeft is stored unchanged as currentAmmoCapacity. Nothing is subtracted for the shot
    // here, so pass the count that should be sent.
    OverwatchUsedEvent(std::shared_ptr<CardUsedEvent> shot, std::int32_t equipSlot, std::int32_t ammoLeft)
        : OverwatchUsedEvent() {
        cardUsedEvent = std::move(shot);
        equipSlotIndex = equipSlot;
        currentAmmoCapacity = ammoLeft;
    }

    std::shared_ptr<CardUsedEvent> cardUsedEvent;
    std::int32_t equipSlotIndex = 0;
    std::int32_t currentAmmoCapacity = 0;
};

class GameEndedEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    GameEndedEvent() : AbstractGameEvent(EventId::GameEnded) {}
    // A default-built event also reads as team 0, so use this constructor when there is a winner
    // to report.
    explicit GameEndedEvent(std::int32_t winner) : GameEndedEvent() { winnerTeamId = winner; }

    std::int32_t winnerTeamId = 0;
};

class KillUnitsEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    KillUnitsEvent() : AbstractGameEvent(EventId::KillUnits) {}
    // The braces make a list of one: KillUnitsEvent(5, true) holds {5}, not five elements.
    KillUnitsEvent(std::int32_t unitId, bool forEvent) : KillUnitsEvent() {
        unitIds = {unitId};
        forGameEvent = forEvent;
    }
    // An empty list must be passed as a vector; bare braces would pick the single-id constructor
    // and name unit 0.
    KillUnitsEvent(std::vector<std::int32_t> ids, bool forEvent) : KillUnitsEvent() {
        unitIds = std::move(ids);
        forGameEvent = forEvent;
    }

    std::vector<std::int32_t> unitIds;
    bool forGameEvent = false;
};

// Like UnitPassedTurnEvent, it is told apart by its event id and adds no fields.
class TurnTimeEndedEvent final : public AbstractGameEvent {
    BK_SERIALIZABLE()

  public:
    TurnTimeEndedEvent() : AbstractGameEvent(EventId::TurnTimeEnded) {}
};

}  // namespace BrasskeepServer
