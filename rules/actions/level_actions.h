#pragma once
// The card actions that reach past the target unit: spawning a unit, killing the units of a type,
// and giving a reward. Spawns and rewards are decided on the authoritative level when calculated;
// a replay only reports them.

#include <cstdint>

#include "rules/actions/action.h"

namespace BrasskeepServer::Actions {

class SpawnUnitAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum CardActionParam : std::int32_t { UnitDataId = 0, DeathCardId = 1, ModifierVal = 2 };
    enum Result : std::int32_t { UnitId = 4 };

  protected:
    // Spawns the unit (0 in the record when none could be spawned).
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 5; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return -1; }
};

class KillUnitsOfTypeAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum CardActionParam : std::int32_t { TeamParam = 0, UnitTypeParam = 1 };
    // Team 0: the user's own team; any other value: every other team.
    enum Result : std::int32_t { Team = 4, UnitType = 5 };

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 6; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return -1; }
};

// The reward of a death card, for the account of the team that killed the card's user.
class RewardAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum CardActionParam : std::int32_t { RewardId = 0 };
    // Item k's type and value follow at Items + 2k and Items + 2k + 1.
    enum Result : std::int32_t { Reward = 4, RewardsCount = 5, AccountId = 6, Items = 7 };

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 7; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return -1; }
};

}  // namespace BrasskeepServer::Actions
