#pragma once
// The account's rating counters by name, and the server clock by day, for the tests of the rules
// kept in those counters (daily rewards, the special mode).

#include <cstdint>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "foundation/core/game_utils.h"

namespace BrasskeepTest {

inline std::int64_t DayStart(std::int64_t day) {
    return day * BrasskeepServer::GameUtils::MILLIS_PER_DAY;
}

inline std::int32_t Counter(const BrasskeepServer::AccountData& account,
                            BrasskeepServer::AccountData::PlayerRating rating) {
    return BrasskeepServer::AccountUtils::GetAccountRating(account, static_cast<std::int32_t>(rating));
}

inline void SetCounter(BrasskeepServer::AccountData& account,
                       BrasskeepServer::AccountData::PlayerRating rating, std::int32_t value) {
    BrasskeepServer::AccountUtils::SetAccountRating(account, static_cast<std::int32_t>(rating), value);
}

}  // namespace BrasskeepTest
