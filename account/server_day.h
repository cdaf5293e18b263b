#pragma once
// Today as the account rules count it: GameUtils::CurrentServerDay, refused when the server clock
// lies before day 0 or beyond the last day an int32 holds (where the day would wrap). With today
// in 0 to INT32_MAX, "today - 1" and a comparison with any stored day cannot overflow; sums that
// can (a season's last day) are worked out in 64 bits and checked.

#include <cstdint>

namespace BrasskeepServer::AccountDays {

// Throws std::out_of_range "Server time <ms> ms is outside the days the account rules count".
std::int32_t Today();

}  // namespace BrasskeepServer::AccountDays
