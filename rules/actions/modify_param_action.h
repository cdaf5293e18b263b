#pragma once
// ModifyParamAction: changes another action's mutable accuracy or parameters before that action
// rolls. Trigger cards, statuses and death cards use it on the main actions of a card use; it
// reads only its own card parameters (parameter, modifier, value) and records no result.

#include <cstdint>
#include <vector>

#include "rules/actions/action.h"

namespace BrasskeepServer::Actions {

class ModifyParamAction final : public Action {
    BK_SERIALIZABLE()

  public:
    enum class ParamName : std::int32_t { Accuracy = 0, Param1 = 1, Param2 = 2, Param3 = 3 };
    enum class ModifierType : std::int32_t { Add = 0, Sub = 1, AddPercent = 2, SubPercent = 3, Replace = 4 };
    enum CardActionParam : std::int32_t { Param = 0, Modifier = 1, Val = 2 };

    // The card parameter triple {param, modifier, val}.
    static std::vector<std::int32_t> CreateParameters(std::int32_t param, std::int32_t modifier,
                                                      std::int32_t val);

  protected:
    void OnCalculate() override;
    void OnUse() override {}
    std::int32_t GetMaxParameter() const override { return MaxParam; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return -1; }

  private:
    // Percentages refer to `initial`; a replacement becomes the new initial value.
    std::int32_t ModifyValue(std::int32_t value, std::int32_t& initial) const;
};

}  // namespace BrasskeepServer::Actions
