#pragma once
// The responses of a running battle and the unit state of a sync.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/gamedata/battle/battle_types.h"
#include "protocol/core/abstract_response.h"
#include "rules/cards/use_card_processor.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {

class ServerUnit;

class PlayerReadyForTurnResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    PlayerReadyForTurnResponse() : AbstractResponse(OperationCodes::PlayerReadyForTurn) {}

    std::int64_t currentTimerValueMs = 0;
    std::int64_t clientTime = 0;
};

class DropCardsResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    DropCardsResponse() : AbstractResponse(OperationCodes::DropCards) {}
    explicit DropCardsResponse(std::vector<std::int32_t> drawn) : DropCardsResponse() {
        cardsDrawed = std::move(drawn);
    }

    std::vector<std::int32_t> cardsDrawed;
};

class ReconnectGameResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    ReconnectGameResponse() : AbstractResponse(OperationCodes::ReconnectGame) {}

    std::vector<std::uint8_t> savedGame;  // a saved game's bytes
    bool isPvp = false;
    std::int32_t turnIndex = 0;
    std::int32_t timeRemaining = 0;
};

class UseCardResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    UseCardResponse() : AbstractResponse(OperationCodes::UseCard) {}
    UseCardResponse(std::shared_ptr<UseCardProcessor> processor, std::int32_t action) : UseCardResponse() {
        useCardProcessor = std::move(processor);
        actions = action;
    }

    // Null except for a use; the same object as the card-used event's.
    std::shared_ptr<UseCardProcessor> useCardProcessor;
    std::int32_t actions = 0;  // the request's action
};

class SyncGameResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    // One unit's state as the server sees it.
    class UnitInfo final : public Serializable {
        BK_SERIALIZABLE()

      public:
        UnitInfo() = default;
        explicit UnitInfo(const ServerUnit& unit) { Init(unit); }

        // Takes the unit's state; the hand is left as it is. A unit off the grid gives cell -1, -1.
        void Init(const ServerUnit& unit);
        // Every field but the team; rage within 0.00001; a missing hand counts as empty.
        bool Equals(const UnitInfo* other) const;
        std::string ToString() const;

        std::int32_t id = 0;
        UnitType type = UnitType::Unit;
        std::int32_t team = 0;
        std::int32_t health = 0;
        std::int32_t defence = 0;
        float rage = 0;
        std::int32_t cellI = 0;
        std::int32_t cellJ = 0;
        UnitDirection direction = UnitDirection::Up;
        std::optional<std::vector<std::int32_t>> hand = std::vector<std::int32_t>{};  // card ids
        std::int32_t slot1Card = 0;
        std::int32_t slot1Ammo = 0;
        std::int32_t slot2Card = 0;
        std::int32_t slot2Ammo = 0;
    };

    SyncGameResponse() : AbstractResponse(OperationCodes::SyncGame) {}

    std::vector<UnitInfo> units;
    std::string error;
};

}  // namespace BrasskeepServer
