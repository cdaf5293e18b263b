#include "foundation/gamedata/economy/revolver_suggestions_db.h"

#include <algorithm>

#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/gamedata/economy/paying_user_groups_db.h"
#include "foundation/gamedata/framework/str_id_lookup.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

// The first twelve entries are those of Suggestion, codes included (inappId repeats discount's).
const ClassInfo& RevolverSuggestion::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RevolverSuggestion, strId, {.code = 1, .name = "str_id"}),
        BK_FIELD(RevolverSuggestion, rewardId, {.code = 2, .name = "reward_id"}),
        BK_FIELD(RevolverSuggestion, lifetimeSec, {.code = 3, .name = "lifetime_sec"}),
        BK_FIELD(RevolverSuggestion, impressDelaySec, {.code = 4, .name = "impress_delay_sec"}),
        BK_FIELD(RevolverSuggestion, discount, {.code = 5, .name = "discount"}),
        BK_FIELD(RevolverSuggestion, inappId, {.code = 5, .name = "inapp_id"}),
        BK_FIELD(RevolverSuggestion, startDate, {.code = 6, .name = "start_date"}),
        BK_FIELD(RevolverSuggestion, endDate, {.code = 7, .name = "end_date"}),
        BK_FIELD(RevolverSuggestion, enabled, {.code = 8, .name = "enabled"}),
        BK_FIELD(RevolverSuggestion, store, {.code = 9, .name = "store_id"}),
        BK_FIELD(RevolverSuggestion, image, {.code = 10, .name = "image"}),
        BK_FIELD(RevolverSuggestion, message, {.code = 11, .name = "message"}),
        BK_FIELD(RevolverSuggestion, challengeFrom, {.code = 12, .name = "challenge_from"}),
        BK_FIELD(RevolverSuggestion, challengeTo, {.code = 13, .name = "challenge_to"}),
        BK_FIELD(RevolverSuggestion, weight, {.code = 14, .name = "weight"}),
        BK_FIELD(RevolverSuggestion, cooldownMinutes, {.code = 15, .name = "cooldown_minutes"}),
        BK_FIELD(RevolverSuggestion, minUserGroup, {.code = 16, .name = "min_user_group"}),
        BK_FIELD(RevolverSuggestion, maxUserGroup, {.code = 17, .name = "max_user_group"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RevolverSuggestion, AbstractData>(
        "RevolverSuggestion", "BrasskeepServer.GameData.RevolverSuggestion", fields);
    return info;
}

const ClassInfo& RevolverSuggestionsCount::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RevolverSuggestionsCount, challengeFrom, {.code = 1, .name = "challenge_from"}),
        BK_FIELD(RevolverSuggestionsCount, challengeTo, {.code = 2, .name = "challenge_to"}),
        BK_FIELD(RevolverSuggestionsCount, countPerDay, {.code = 3, .name = "count_per_day"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RevolverSuggestionsCount, AbstractData>(
        "RevolverSuggestionsCount", "BrasskeepServer.GameData.RevolverSuggestionsCount", fields);
    return info;
}

bool RevolverSuggestion::IsActiveByChallengeIntervalAndWeight(
    const std::vector<std::int32_t>& completedChallenges) const {
    if (weight <= 0) {
        return false;
    }
    if (challengeFrom == 0 && challengeTo == 0) {
        return true;
    }
    const auto completed = [&completedChallenges](std::int32_t id) {
        return std::ranges::find(completedChallenges, id) != completedChallenges.end();
    };
    return completed(challengeFrom) && !completed(challengeTo);
}

bool RevolverSuggestion::IsPayingUserGroupMatches(std::int32_t accountPurchasesCount) const {
    const std::int32_t group =
        PayingUserGroupsDB::GetAccountPayingGroupByPurchasesCount(accountPurchasesCount);
    return minUserGroup <= group && group <= maxUserGroup;
}

const RevolverSuggestion* RevolverSuggestionsDB::TryGetByStrId(std::string_view strId) {
    return FindByStrId(Iterator(), strId);
}

RewardLines RevolverSuggestionsDB::TryGetRewards(const RevolverSuggestion& suggestion) {
    return RewardsDB::TryGetRewards(suggestion.rewardId);
}

}  // namespace BrasskeepServer::GameData
