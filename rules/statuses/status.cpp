/*
 * Compares two statuses for stacking and strength, and turns a status into a card use by its
 * carrier. CheckAndApply sets a processor up on the carrier's own cell, hands it the power as a
 * replacement parameter built by GetModifierActionParameters, and returns it once used. Unit and
 * card must both be set before a status is applied at its moment.
 */
#include "rules/statuses/status.h"

#include <cstdlib>
#include <stdexcept>

#include "rules/actions/action_factory.h"
#include "rules/actions/modify_param_action.h"
#include "rules/cards/use_card_processor.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

bool Status::IsSameStatusEffect(const Status* other) const {
    if (other == nullptr || card == nullptr || other->card == nullptr || card->weapon == nullptr ||
        other->card->weapon == nullptr) {
        return false;
    }
    // Powers -2 and 3 are opposite, while 0 and 3 are not, since both tests are strict.
    const bool oppositeSigns = (power < 0 && other->power > 0) || (power > 0 && other->power < 0);
    return card->weapon->damageType == other->card->weapon->damageType &&
           card->actionType == other->card->actionType && !oppositeSigns;
}

bool Status::IsMorePowerfulThan(const Status* other) const {
    if (other == nullptr) {
        return true;
    }
    if (!IsSameStatusEffect(other) || duration != other->duration) {
        return false;
    }
    // Widened first, because the absolute value of the smallest 32-bit integer does not fit in 32
    // bits.
    return std::abs(static_cast<long long>(power)) > std::abs(static_cast<long long>(other->power));
}

std::unique_ptr<UseCardProcessor> Status::CheckAndApply(Type statusType) {
    // Tested before the unit and card, so an incomplete status of another type returns null
    // instead of throwing.
    if (statusType != type) {
        return nullptr;
    }
    if (_unit == nullptr || card == nullptr) {
        throw std::logic_error("Unit or card missing");
    }
    auto processor = std::make_unique<UseCardProcessor>();
    processor->Setup(_unit, card, -1, _unit->GetCell(), &_unit->GetLevelData(), false);
    if (const std::optional<std::vector<std::int32_t>> parameters = GetModifierActionParameters()) {
        processor->AddCustomModifierParameters(&*parameters);
    }
    processor->Use();
    return processor;
}

std::optional<std::vector<std::int32_t>> Status::GetModifierActionParameters() const {
    if (card == nullptr) {
        return std::nullopt;
    }
    const std::shared_ptr<Actions::Action> action = Actions::ActionFactory::Create(card->actionType);
    const std::int32_t index = action != nullptr ? action->GetParameterIndexForStatusPower() : -1;
    if (index == -1) {
        return std::nullopt;
    }
    using Modify = Actions::ModifyParamAction;
    // The action counts its parameters from 0 and the triple from 1, so index 0 is sent as 1.
    return Modify::CreateParameters(index + 1, static_cast<std::int32_t>(Modify::ModifierType::Replace),
                                    power);
}

}  // namespace BrasskeepServer
