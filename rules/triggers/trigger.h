#pragma once
// Trigger: one trigger card offered to a card use. Design note.
//
// - A card use hands each trigger card of its user and of the units it hits to a Trigger, which
//   checks the card's two conditions against every target and creates the card's trigger action
//   where both hold (once on the owner's own cell, once per other cell). Only a trigger that fired
//   is kept; its actions are used before the card's own, so a parameter-modifying trigger action
//   changes the hit it belongs to before that hit rolls.
// - The actions and the calculated flag travel (the field table); the rest is rebuilt on the
//   receiving side, where SetupFromData re-binds the actions and ApplyEffect replays them.
// - Owner, user, level and cards are only looked at; the trigger owns its actions with whoever
//   their effect events reach.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/battle_types.h"
#include "foundation/gamedata/battle/card_data.h"
#include "foundation/serializer/class_info.h"
#include "rules/actions/action.h"

namespace BrasskeepServer {

class CellData;
class LevelData;
class ServerUnit;

namespace Triggers {

class Trigger : public Serializable {
    BK_SERIALIZABLE()

  public:
    using CardRecord = std::shared_ptr<const GameData::CardData>;
    using TargetType = GameData::CardData::AdditionActionTargetType;

    struct Condition {
        using Type = TriggerConditions::Type;
        using CheckWhenType = TriggerConditions::CheckWhenType;
        enum class UnitsKind : std::int32_t {
            Allies = 0,
            Enemies = 1,
            AllyMainHero = 2,
            EnemyMainHero = 3,
            All = 4
        };

        // Keeps checkWhenType.
        void Clear() {
            type = Type::None;
            param1 = 0;
            param2 = 0;
        }
        bool IsWhenWeUse() const { return checkWhenType == CheckWhenType::WhenWeUse; }
        bool IsWhenUseOnUs() const { return checkWhenType == CheckWhenType::WhenUseOnUs; }
        bool IsWhenWeUseThis() const { return checkWhenType == CheckWhenType::WhenWeUseThis; }

        Type type = Type::None;
        CheckWhenType checkWhenType = CheckWhenType::WhenWeUse;
        std::int32_t param1 = 0;
        std::int32_t param2 = 0;
    };

    Trigger() = default;
    Trigger(const Trigger&) = delete;
    Trigger& operator=(const Trigger&) = delete;

    // The trigger card of cardOwner, offered to user's use of userCard.
    void Setup(ServerUnit* cardOwner, CardRecord card, ServerUnit* user, CardRecord userCard);
    // Checks both conditions for the target and creates the actions where they hold. A calculated
    // trigger throws "Dont' call this method for calculated trigger!".
    bool CheckConditionAndCreateAction(LevelData& level,
                                       const std::shared_ptr<Actions::CardActionMutableData>& cardMutableData,
                                       CellData* targetCell);
    // Uses every action in order; the trigger is calculated afterwards.
    void ApplyEffect(LevelData& level);
    // Re-binds a received trigger's actions to the level.
    void SetupFromData(LevelData& level);
    bool CheckCondition(LevelData& level, CellData* targetCell);

    // The units of movable kinds around the owner (its own cell never counted): enemies, allies or
    // all; for a main hero kind, 1 once one is found.
    std::int32_t GetUnitsCountNearMe(std::int32_t radius, Condition::UnitsKind kind) const;
    // The larger axis difference; 0 when either cell is missing.
    static std::int32_t GetDistance(const CellData* src, const CellData* dst);

    // "Trigger(Actions[...;];  calculated: True;)".
    std::string ToString() const;

    const std::vector<std::shared_ptr<Actions::Action>>& GetActions() const { return _actions; }
    bool IsCalculated() const { return _calculated; }
    std::int32_t GetPower() const { return _power; }
    const CardRecord& GetCard() const { return _card; }
    ServerUnit* GetCardOwner() const { return _cardOwner; }

  private:
    bool Holds(const Condition& condition, const CellData* targetCell);
    void CreateAction(CellData* cell, const std::shared_ptr<Actions::CardActionMutableData>& cardMutableData);
    // Health as a truncated percentage of the maximum; 0 for a maximum of 0.
    static std::int32_t HealthPercent(const ServerUnit& unit);

    // Fields, in declaration order.
    Condition _firstCondition;
    Condition _secondCondition;
    ServerUnit* _user = nullptr;
    CardRecord _userCard;
    CardRecord _card;
    ServerUnit* _cardOwner = nullptr;
    bool _isTarget = false;
    LevelData* _level = nullptr;
    std::vector<std::shared_ptr<Actions::Action>> _actions;
    bool _actionForSelfUseCreated = false;
    bool _calculated = false;
    std::int32_t _power = 1;
    TargetType _triggerActionTargetType = TargetType::Self;
};

}  // namespace Triggers
}  // namespace BrasskeepServer
