#include "foundation/gamedata/economy/suggestions_db.h"

#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/gamedata/framework/str_id_lookup.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

// inappId repeats the code of discount; the records are read from their files by name.
const ClassInfo& Suggestion::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(Suggestion, strId, {.code = 1, .name = "str_id"}),
        BK_FIELD(Suggestion, rewardId, {.code = 2, .name = "reward_id"}),
        BK_FIELD(Suggestion, lifetimeSec, {.code = 3, .name = "lifetime_sec"}),
        BK_FIELD(Suggestion, impressDelaySec, {.code = 4, .name = "impress_delay_sec"}),
        BK_FIELD(Suggestion, discount, {.code = 5, .name = "discount"}),
        BK_FIELD(Suggestion, inappId, {.code = 5, .name = "inapp_id"}),
        BK_FIELD(Suggestion, startDate, {.code = 6, .name = "start_date"}),
        BK_FIELD(Suggestion, endDate, {.code = 7, .name = "end_date"}),
        BK_FIELD(Suggestion, enabled, {.code = 8, .name = "enabled"}),
        BK_FIELD(Suggestion, store, {.code = 9, .name = "store_id"}),
        BK_FIELD(Suggestion, image, {.code = 10, .name = "image"}),
        BK_FIELD(Suggestion, message, {.code = 11, .name = "message"}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<Suggestion, AbstractData>("Suggestion", "BrasskeepServer.GameData.Suggestion", fields);
    return info;
}

const Suggestion* SuggestionsDB::TryGetByStrId(std::string_view strId) {
    return FindByStrId(Iterator(), strId);
}

RewardLines SuggestionsDB::TryGetRewards(const Suggestion& suggestion) {
    return RewardsDB::TryGetRewards(suggestion.rewardId);
}

}  // namespace BrasskeepServer::GameData
