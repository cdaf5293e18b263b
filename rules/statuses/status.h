#pragma once
// Status: a card that a unit plays on itself at each turn start or after each card use, for a
// number of turns. This is the record; adding, applying and expiring are the unit's.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/gamedata/battle/card_data.h"

namespace BrasskeepServer {

class ServerUnit;
class UseCardProcessor;

class Status {
  public:
    enum class Type : std::int32_t { UnitStartTurn = 0, UnitUseCard = 1 };

    Status() = default;

    void SetData(Type statusType, std::shared_ptr<const GameData::CardData> statusCard,
                 std::int32_t statusPower, std::int32_t statusDuration) {
        type = statusType;
        card = std::move(statusCard);
        power = statusPower;
        duration = statusDuration;
    }
    void SetUnit(ServerUnit* unit) { _unit = unit; }
    ServerUnit* GetUnit() const { return _unit; }
    const std::shared_ptr<const GameData::CardData>& GetCard() const { return card; }
    void DecreaseDuration() { --duration; }
    bool IsEnd() const { return duration <= 0; }

    // Both cards have weapons of the same damage type, the cards the same action type, and the
    // powers are not of opposite signs (0 matches either). Cards without weapons always stack.
    bool IsSameStatusEffect(const Status* other) const;
    // True against none; otherwise only for the same effect and duration with a strictly greater
    // absolute power.
    bool IsMorePowerfulThan(const Status* other) const;
    // For a status of that type: the carrier plays the card on its own cell, the power replacing
    // the parameter its action names, and the used processor is returned; null for another type.
    // Without unit or card throws std::logic_error "Unit or card missing".
    std::unique_ptr<UseCardProcessor> CheckAndApply(Type statusType);
    // The modifier triple that puts the power in place of the card action's parameter; none when
    // the action has no such parameter.
    std::optional<std::vector<std::int32_t>> GetModifierActionParameters() const;

    std::int32_t id = 0;
    Type type = Type::UnitStartTurn;
    std::int32_t power = 0;
    std::int32_t duration = 0;  // turns left
    std::shared_ptr<const GameData::CardData> card;
    std::int32_t userId = 0;
    std::int32_t userTeam = 0;

  private:
    ServerUnit* _unit = nullptr;  // the carrier, which owns the status
};

}  // namespace BrasskeepServer
