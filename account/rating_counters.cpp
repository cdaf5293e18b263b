// The account's rating counters and the level-up bonus of a mission reward.

#include <stdexcept>
#include <string>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "account/operations_calculator.h"
#include "foundation/core/wrapping_int.h"
#include "foundation/gamedata/framework/game_parameters.h"

namespace BrasskeepServer {

namespace {

// The rating methods below check this before they cast the id to size_t, where a negative one
// would turn into a huge index.
bool Inside(const AccountData& account, std::int32_t ratingId) {
    return ratingId >= 0 && ratingId < static_cast<std::int32_t>(account.ratings.size());
}

}  // namespace

// An id outside the list reads as 0, the same as a counter still at 0.
std::int32_t AccountUtils::GetAccountRating(const AccountData& account, std::int32_t ratingId) {
    return Inside(account, ratingId) ? account.ratings[static_cast<std::size_t>(ratingId)] : 0;
}

// An id outside the list is ignored without an error.
void AccountUtils::ChangeAccountRating(AccountData& account, std::int32_t ratingId, std::int32_t delta) {
    if (!Inside(account, ratingId)) {
        return;
    }
    std::int32_t& counter = account.ratings[static_cast<std::size_t>(ratingId)];
    counter = WrappingAdd(counter, delta);
}

// Goes through ChangeAccountRating as a difference. Both steps wrap, so the exact value is reached
// even when the difference overflows: from -1 to 2147483647 it wraps to -2147483648, and adding
// that to -1 wraps back to 2147483647.
void AccountUtils::SetAccountRating(AccountData& account, std::int32_t ratingId, std::int32_t value) {
    const std::int32_t current = GetAccountRating(account, ratingId);
    ChangeAccountRating(account, ratingId, WrappingSubtract(value, current));
}

bool AccountUtils::WillLevelUp(const AccountData& account, std::int32_t xp) {
    return account.WillAccountLevelUp(xp);
}

std::int32_t AccountUtils::LevelUpBoostersCount() {
    return GameData::GameParameters::levelUpBoostersCount;
}

std::vector<std::int32_t> AccountUtils::CreateCashArray(std::int32_t boosters) {
    return OperationsCalculator::CreateCashArray(0, 0, 0, 0, boosters);
}

// The 5 in the text must stay equal to OperationsCalculator::CASH_TYPES.
void AccountUtils::ThrowShortCash(std::size_t size) {
    throw std::invalid_argument("Reward cash has " + std::to_string(size) + " entries, expected 5");
}

}  // namespace BrasskeepServer
