#pragma once
// What plain and rotating offers share: twelve fields and the queries on them. The two records
// stay separate table records (each names AbstractData as its field table's base, so neither
// derives from the other in the serializer's eyes); this class only declares the shared fields
// once, and their entries (suggestion_record_fields.h) begin both field tables.
//
// Dates are "yyyy-MM-dd HH:mm:ss" texts compared with the device's local clock
// (DateTimeUtils' clock, replaceable in tests); an empty date means no bound, and a malformed one
// throws the parser's FormatException from every query that reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/core/date_time_utils.h"
#include "foundation/gamedata/economy/inapps_db.h"
#include "foundation/gamedata/framework/abstract_data.h"
#include "foundation/gamedata/framework/store.h"

namespace BrasskeepServer::GameData {

class SuggestionRecord : public AbstractData {
  public:
    std::string strId;
    std::int32_t rewardId = 0;
    std::int32_t lifetimeSec = 0;
    std::int32_t impressDelaySec = 0;
    std::int32_t discount = 0;
    std::int32_t inappId = 0;  // an InappData::Product
    std::string startDate;
    std::string endDate;
    bool enabled = false;
    BrasskeepServer::Store store = BrasskeepServer::Store::Undefined;
    std::string image;
    std::string message;

    const std::string& GetImage() const { return image; }
    const std::string& GetMessage() const { return message; }
    InappData::Product GetProduct() const { return static_cast<InappData::Product>(inappId); }
    std::optional<DateTime> GetStartDate() const { return TryParseDateTime(startDate); }
    std::optional<DateTime> GetEndDate() const { return TryParseDateTime(endDate); }
    // No value for an empty text; otherwise the parsed date.
    static std::optional<DateTime> TryParseDateTime(std::string_view text);
    // Whether local now lies between the dates, both included; an empty date is an open bound.
    bool IsActiveByDateInterval() const;
    bool IsEnabled() const { return enabled; }
    bool IsStoreMatches(BrasskeepServer::Store userStore) const {
        return store == userStore || store == BrasskeepServer::Store::Undefined;
    }

  protected:
    SuggestionRecord() = default;
};

}  // namespace BrasskeepServer::GameData
