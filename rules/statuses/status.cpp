#include "rules/statuses/status.h"

#include <cstdlib>

namespace BrasskeepServer {

bool Status::IsSameStatusEffect(const Status* other) const {
    if (other == nullptr || card == nullptr || other->card == nullptr || card->weapon == nullptr ||
        other->card->weapon == nullptr) {
        return false;
    }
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
    return std::abs(static_cast<long long>(power)) > std::abs(static_cast<long long>(other->power));
}

}  // namespace BrasskeepServer
