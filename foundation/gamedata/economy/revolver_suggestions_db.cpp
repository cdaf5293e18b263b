/*
 * Decides whether a suggestion may be shown to a player and finds its rewards. A suggestion has
 * two independent conditions, one on weight and completed challenges and one on the player's
 * paying group; neither method calls the other, so a caller that needs both must ask both. The
 * group comes from PayingUserGroupsDB and the reward lines from RewardsDB, so those tables must be
 * loaded first.
 */
#include "foundation/gamedata/economy/revolver_suggestions_db.h"

#include <algorithm>
#include <array>

#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/gamedata/economy/paying_user_groups_db.h"
#include "foundation/gamedata/economy/suggestion_record_fields.h"
#include "foundation/gamedata/framework/str_id_lookup.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

// Only the fields particular to this type are listed, with codes from 12; the fields shared by
// suggestion records are supplied by SuggestionRecordFieldsThen.
const ClassInfo& RevolverSuggestion::StaticClassInfo() {
    static constexpr auto fields = SuggestionRecordFieldsThen(std::array{
        BK_FIELD(RevolverSuggestion, challengeFrom, {.code = 12, .name = "challenge_from"}),
        BK_FIELD(RevolverSuggestion, challengeTo, {.code = 13, .name = "challenge_to"}),
        BK_FIELD(RevolverSuggestion, weight, {.code = 14, .name = "weight"}),
        BK_FIELD(RevolverSuggestion, cooldownMinutes, {.code = 15, .name = "cooldown_minutes"}),
        BK_FIELD(RevolverSuggestion, minUserGroup, {.code = 16, .name = "min_user_group"}),
        BK_FIELD(RevolverSuggestion, maxUserGroup, {.code = 17, .name = "max_user_group"}),
    });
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
    // A weight of zero or less switches the suggestion off, whatever its challenge interval.
    if (weight <= 0) {
        return false;
    }
    // Both ends must be zero for the interval to be ignored; a single zero is looked up like any
    // other id.
    if (challengeFrom == 0 && challengeTo == 0) {
        return true;
    }
    const auto completed = [&completedChallenges](std::int32_t id) {
        return std::ranges::find(completedChallenges, id) != completedChallenges.end();
    };
    // With challengeFrom 10 and challengeTo 20, the suggestion is active once 10 is completed and
    // ends when 20 is too.
    return completed(challengeFrom) && !completed(challengeTo);
}

bool RevolverSuggestion::IsPayingUserGroupMatches(std::int32_t accountPurchasesCount) const {
    const std::int32_t group =
        PayingUserGroupsDB::GetAccountPayingGroupByPurchasesCount(accountPurchasesCount);
    // Both bounds are inclusive: 1 to 2 admits groups 1 and 2.
    return minUserGroup <= group && group <= maxUserGroup;
}

const RevolverSuggestion* RevolverSuggestionsDB::TryGetByStrId(std::string_view strId) {
    return FindByStrId(Iterator(), strId);
}

// Uses the quiet lookup, so a reward id that is not indexed yields empty lines instead of a log
// entry and an exception.
RewardLines RevolverSuggestionsDB::TryGetRewards(const RevolverSuggestion& suggestion) {
    return RewardsDB::TryGetRewards(suggestion.rewardId);
}

}  // namespace BrasskeepServer::GameData
