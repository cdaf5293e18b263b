#pragma once
// The queries that plain and rotating offers share. Both records keep the same twelve fields
// (strId, rewardId, lifetimeSec, impressDelaySec, discount, inappId, startDate, endDate, enabled,
// store, image, message) but are separate record classes; this mixin reads them from the record.
//
// Dates are "yyyy-MM-dd HH:mm:ss" texts compared with the device's local clock
// (DateTimeUtils' clock, replaceable in tests); an empty date means no bound, and a malformed one
// throws the parser's FormatException from every query that reads it.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/core/date_time_utils.h"
#include "foundation/gamedata/economy/inapps_db.h"
#include "foundation/gamedata/framework/store.h"

namespace BrasskeepServer::GameData {

// No value for an empty text; otherwise the parsed date (a malformed text throws FormatException).
std::optional<DateTime> TryParseSuggestionDate(std::string_view text);
// Whether local now lies between the bounds, both included; an empty bound is open.
bool IsNowInDateInterval(std::string_view startDate, std::string_view endDate);

template <class Record>
class SuggestionQueries {
  public:
    const std::string& GetImage() const { return Self().image; }
    const std::string& GetMessage() const { return Self().message; }
    InappData::Product GetProduct() const { return static_cast<InappData::Product>(Self().inappId); }
    std::optional<DateTime> GetStartDate() const { return TryParseSuggestionDate(Self().startDate); }
    std::optional<DateTime> GetEndDate() const { return TryParseSuggestionDate(Self().endDate); }
    static std::optional<DateTime> TryParseDateTime(std::string_view text) {
        return TryParseSuggestionDate(text);
    }
    bool IsActiveByDateInterval() const { return IsNowInDateInterval(Self().startDate, Self().endDate); }
    bool IsEnabled() const { return Self().enabled; }
    bool IsStoreMatches(BrasskeepServer::Store userStore) const {
        return Self().store == userStore || Self().store == BrasskeepServer::Store::Undefined;
    }

  private:
    const Record& Self() const { return static_cast<const Record&>(*this); }
};

}  // namespace BrasskeepServer::GameData
