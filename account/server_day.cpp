/*
 * Hands out the current server day only after the millisecond clock has passed a range check.
 */
#include "account/server_day.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "foundation/core/game_utils.h"

namespace BrasskeepServer::AccountDays {

std::int32_t Today() {
    const std::int64_t millis = GameUtils::CurrentServerTime();
    // The sign needs its own test: -1 ms divided by a day truncates to 0 and would pass as day 0.
    if (millis < 0 || millis / GameUtils::MILLIS_PER_DAY > std::numeric_limits<std::int32_t>::max()) {
        throw std::out_of_range("Server time " + std::to_string(millis) +
                                " ms is outside the days the account rules count");
    }
    return GameUtils::CurrentServerDay();
}

}  // namespace BrasskeepServer::AccountDays
