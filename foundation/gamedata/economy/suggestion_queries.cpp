/*
 * Turns offer date texts into optional times and tests the local clock against them, with a
 * missing bound replaced by the end of the int64 range so that one comparison covers every case.
 */
#include "foundation/gamedata/economy/suggestion_queries.h"

#include <limits>

namespace BrasskeepServer::GameData {

std::optional<DateTime> TryParseSuggestionDate(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return DateTimeUtils::FromYYYMMDD_hhmmss(text);
}

bool IsNowInDateInterval(std::string_view startDate, std::string_view endDate) {
    // Both texts are parsed before anything is compared, so a malformed end date throws even when
    // the start is still ahead.
    const std::optional<DateTime> start = TryParseSuggestionDate(startDate);
    const std::optional<DateTime> end = TryParseSuggestionDate(endDate);
    const std::int64_t lower = start ? start->millis : std::numeric_limits<std::int64_t>::min();
    const std::int64_t upper = end ? end->millis : std::numeric_limits<std::int64_t>::max();
    const std::int64_t now = DateTimeUtils::CurrentTimeinMillisLocal();
    return lower <= now && now <= upper;
}

}  // namespace BrasskeepServer::GameData
