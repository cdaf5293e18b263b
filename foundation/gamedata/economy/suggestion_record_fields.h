#pragma once
// The field-table entries of SuggestionRecord's twelve fields, for the .cpp files that define the
// offer records' field tables.

#include <array>
#include <cstddef>

#include "foundation/gamedata/economy/suggestion_record.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

// inappId repeats the code of discount; the records are read from their files by name.
inline constexpr std::array<FieldInfo, 12> SUGGESTION_RECORD_FIELDS = {
    BK_FIELD(SuggestionRecord, strId, {.code = 1, .name = "str_id"}),
    BK_FIELD(SuggestionRecord, rewardId, {.code = 2, .name = "reward_id"}),
    BK_FIELD(SuggestionRecord, lifetimeSec, {.code = 3, .name = "lifetime_sec"}),
    BK_FIELD(SuggestionRecord, impressDelaySec, {.code = 4, .name = "impress_delay_sec"}),
    BK_FIELD(SuggestionRecord, discount, {.code = 5, .name = "discount"}),
    BK_FIELD(SuggestionRecord, inappId, {.code = 5, .name = "inapp_id"}),
    BK_FIELD(SuggestionRecord, startDate, {.code = 6, .name = "start_date"}),
    BK_FIELD(SuggestionRecord, endDate, {.code = 7, .name = "end_date"}),
    BK_FIELD(SuggestionRecord, enabled, {.code = 8, .name = "enabled"}),
    BK_FIELD(SuggestionRecord, store, {.code = 9, .name = "store_id"}),
    BK_FIELD(SuggestionRecord, image, {.code = 10, .name = "image"}),
    BK_FIELD(SuggestionRecord, message, {.code = 11, .name = "message"}),
};

// The shared entries followed by a record's own.
template <std::size_t N>
constexpr std::array<FieldInfo, SUGGESTION_RECORD_FIELDS.size() + N> SuggestionRecordFieldsThen(
    const std::array<FieldInfo, N>& own) {
    std::array<FieldInfo, SUGGESTION_RECORD_FIELDS.size() + N> all{};
    std::size_t i = 0;
    for (const FieldInfo& f : SUGGESTION_RECORD_FIELDS) {
        all[i++] = f;
    }
    for (const FieldInfo& f : own) {
        all[i++] = f;
    }
    return all;
}

}  // namespace BrasskeepServer::GameData
