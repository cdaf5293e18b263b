/*
 * Decides whether an offer's date window is open by parsing both stored texts and comparing them
 * with the local clock in milliseconds.
 */
#include "foundation/gamedata/economy/suggestion_record.h"

#include <limits>

namespace BrasskeepServer::GameData {

std::optional<DateTime> SuggestionRecord::TryParseDateTime(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return DateTimeUtils::FromYYYMMDD_hhmmss(text);
}

bool SuggestionRecord::IsActiveByDateInterval() const {
    const std::optional<DateTime> start = GetStartDate();
    const std::optional<DateTime> end = GetEndDate();
    // With only an end date, lower becomes the smallest int64, so the first comparison holds for
    // any clock value.
    const std::int64_t lower = start ? start->millis : std::numeric_limits<std::int64_t>::min();
    const std::int64_t upper = end ? end->millis : std::numeric_limits<std::int64_t>::max();
    const std::int64_t now = DateTimeUtils::CurrentTimeinMillisLocal();
    return lower <= now && now <= upper;
}

}  // namespace BrasskeepServer::GameData
