#pragma once
// The actions that take or give health in proportion to damage: a weapon's shots with cover,
// misses and partial damage (DamageAction), a chance hit (ChanceDamageAction), defence traded for
// health, and health for a share of the damage dealt.

#include <cstdint>

#include "rules/actions/action.h"

namespace BrasskeepServer::Actions {

class DamageAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum CardActionParam : std::int32_t { MinDamage = 0, MaxDamage = 1, CoverInteraction = 2 };
    // Shot k's damage is entry Damage + 2k, its miss percent (-1 for a hit) the entry after.
    enum Result : std::int32_t {
        DamagePerTarget = 4,
        TargetWillDieParam = 5,
        RemovedDefencePoints = 6,
        Damage = 7
    };

    bool TargetWillDie() const override;
    // Some shot's damage is above 0 (reduced damage of a miss counts).
    bool IsDealAtLeastOneDamage() const override;
    // Some shot hit.
    bool IsDealFullDamage() const override;
    // The weapon's attacks; 1 without a weapon, for an additional action, or for a weapon that
    // gives fewer than 1.
    std::int32_t GetWeaponShotsCount() const;

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 8 + 2 * GetWeaponShotsCount(); }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return 0; }

  private:
    // Entry DamagePerTarget; a received record shorter than its shots fails at the first missing.
    std::int32_t RecordedShots() const;
};

class ChanceDamageAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum CardActionParam : std::int32_t { DamageParam = 0, Chance = 1, DamageInPercents = 2 };
    enum Result : std::int32_t { TargetWillDieParam = 4, Damage = 5 };

    bool TargetWillDie() const override;
    bool IsDealAtLeastOneDamage() const override;
    bool IsDealFullDamage() const override { return IsDealAtLeastOneDamage(); }

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 6; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return 0; }
};

class DecreaseDefenceReceiveHealthAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum CardActionParam : std::int32_t { DefencePointsParam = 0, HealthPerDefence = 1 };
    enum Result : std::int32_t { DefencePoints = 4, Health = 5 };

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 6; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return 1; }
};

class AddHealthForDamageAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum CardActionParam : std::int32_t { HealthPercentForDamage = 0 };
    enum Result : std::int32_t { Health = 4 };

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 5; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return 0; }
};

}  // namespace BrasskeepServer::Actions
