/*
 * Changes the numbers of the card being played, not a unit: the calculation picks the accuracy or
 * one of three parameters and rewrites it in place. Percent changes are measured against the
 * initial value, so several of them add up instead of compounding.
 */
#include "rules/actions/modify_param_action.h"

#include <algorithm>

namespace BrasskeepServer::Actions {

std::vector<std::int32_t> ModifyParamAction::CreateParameters(std::int32_t param, std::int32_t modifier,
                                                              std::int32_t val) {
    return {param, modifier, val};
}

std::int32_t ModifyParamAction::ModifyValue(std::int32_t value, std::int32_t& initial) const {
    // Power multiplies the amount, so a Val of 5 at power 2 changes the number by 10.
    const float d = static_cast<float>(GetParameter(Val)) * static_cast<float>(GetPower());
    const float base = static_cast<float>(value);
    // With an initial 20, a current 30 and d of 50, the share is 1000 and AddPercent gives 30 + 10
    // = 40.
    const float share = static_cast<float>(initial) * d;
    switch (static_cast<ModifierType>(GetParameter(Modifier))) {
        case ModifierType::Add:
            return Truncate(base + d);
        case ModifierType::Sub:
            return Truncate(base - d);
        case ModifierType::AddPercent:
            return Truncate(base + share / 100.0f);
        case ModifierType::SubPercent:
            return Truncate(base - share / 100.0f);
        case ModifierType::Replace:
            // The initial value is replaced as well, so later percent changes build on the new
            // number.
            initial = Truncate(d);
            return initial;
        default:
            return value;
    }
}

void ModifyParamAction::OnCalculate() {
    CardActionMutableData* data = GetCardMutableData().get();
    if (data == nullptr) {
        return;
    }
    const std::int32_t param = GetParameter(Param);
    if (param == static_cast<std::int32_t>(ParamName::Accuracy)) {
        // Accuracy is kept from falling below 0; the card parameters further down have no such
        // floor.
        data->accuracy = std::max(0, ModifyValue(data->accuracy, data->initialAccuracy));
        return;
    }
    if (param < static_cast<std::int32_t>(ParamName::Param1) ||
        param > static_cast<std::int32_t>(ParamName::Param3)) {
        return;
    }
    // Parameters are numbered from one and the lists from zero, so 2 selects entry 1.
    const auto index = static_cast<std::size_t>(param - 1);
    // Mutable data made without card parameters has no entry to change.
    if (index >= data->parameters.size() || index >= data->initialParameters.size()) {
        return;
    }
    data->parameters[index] = ModifyValue(data->parameters[index], data->initialParameters[index]);
}

}  // namespace BrasskeepServer::Actions
