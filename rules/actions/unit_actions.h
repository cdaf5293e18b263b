#pragma once
// The card actions that change one unit standing on the target cell: healing, defence, action
// points, rage, equipment and statuses, and the action that does nothing. Each writes its outcome
// into the record when calculated and applies only the record when used.

#include <cstdint>

#include "rules/actions/action.h"

namespace BrasskeepServer::Actions {

class NoneAction final : public Action {
    BK_SERIALIZABLE()

  protected:
    void OnCalculate() override {}
    void OnUse() override {}
    std::int32_t GetMaxParameter() const override { return MaxParam; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return -1; }
};

class HealAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum CardActionParam : std::int32_t { HealParam = 0, HealInPercentsParam = 1 };
    enum Result : std::int32_t { Heal = 4, HealInPercents = 5 };

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 6; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return 0; }
};

class DefenceAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum class OperationType : std::int32_t { Increase = 0, Decrease = 1, Destroy = 2 };
    enum CardActionParam : std::int32_t { Operation = 0, DefencePointsParam = 1, DontCheckBuffs = 2 };
    // The operation and the buff flag are part of the record, so a replay needs no card data that
    // a modifier may have changed on the deciding side.
    enum Result : std::int32_t { DefencePoints = 4, RecordedOperation = 5, RecordedDontCheckBuffs = 6 };

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 7; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return 1; }
};

class AddDefenceIfMoreLessParamAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum class Operation : std::int32_t { Less = 0, More = 1 };
    enum class UnitParam : std::int32_t { HealthPercent = 0 };
    enum CardActionParam : std::int32_t { Value = 0, DefencePointsParam = 1, AltDefencePoints = 2 };
    enum Result : std::int32_t { DefencePoints = 4 };

    AddDefenceIfMoreLessParamAction() = default;
    AddDefenceIfMoreLessParamAction(UnitParam unitParam, Operation operation)
        : _operation(operation), _unitParam(unitParam) {}

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 5; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return 1; }

  private:
    Operation _operation = Operation::Less;
    UnitParam _unitParam = UnitParam::HealthPercent;
};

class AddActionPointsAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum CardActionParam : std::int32_t { ActionPointsParam = 0 };
    enum Result : std::int32_t { ActionPoints = 4 };

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 5; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return 0; }
};

class ChangeRageAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum CardActionParam : std::int32_t { RageParam = 0 };
    enum Result : std::int32_t { Rage = 4 };

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 5; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return 0; }
};

class DestroyEquipmentAction final : public Action {
    BK_SERIALIZABLE()

  protected:
    void OnCalculate() override {}
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return MaxParam; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return -1; }
};

// Adds a start-of-turn or after-card-use status to the target, or clears its statuses.
class StatusAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum CardActionParam : std::int32_t { CardIdParam = 0, PowerParam = 1, DurationParam = 2 };
    // What the status will be, recorded so that a replay adds the status the deciding side added.
    enum Result : std::int32_t { StatusCardId = 4, StatusPower = 5, StatusDuration = 6 };

  protected:
    void OnCalculate() override;
    void OnUse() override;
    std::int32_t GetMaxParameter() const override { return 7; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return -1; }
};

}  // namespace BrasskeepServer::Actions
