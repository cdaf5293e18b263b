#pragma once
// Rotating offers: a plain offer's fields plus a band of campaign progress, a weight, a cooldown
// and a band of paying-user groups; and how many a player gets per day at some progress.

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/gamedata/campaign/reward_item_data.h"
#include "foundation/gamedata/economy/suggestion_record.h"
#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class RevolverSuggestion : public SuggestionRecord {
    BK_SERIALIZABLE()

  public:
    std::int32_t challengeFrom = 0;  // must be completed before the offer shows; 0 for none
    std::int32_t challengeTo = 0;    // its completion ends the offer; 0 for none
    std::int32_t weight = 0;         // 0 or less disables the offer
    std::int32_t cooldownMinutes = 0;
    std::int32_t minUserGroup = 0;
    std::int32_t maxUserGroup = 0;

    // A positive weight, and either no challenge band or challengeFrom done and challengeTo not.
    bool IsActiveByChallengeIntervalAndWeight(const std::vector<std::int32_t>& completedChallenges) const;
    // The paying-user group of the purchase count lies in [minUserGroup, maxUserGroup].
    bool IsPayingUserGroupMatches(std::int32_t accountPurchasesCount) const;
};

class RevolverSuggestionsCount : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t challengeFrom = 0;
    std::int32_t challengeTo = 0;
    std::int32_t countPerDay = 0;
};

class RevolverSuggestionsDB final : public AbstractDB<RevolverSuggestionsDB, RevolverSuggestion> {
  public:
    static constexpr std::string_view FILE_NAME = "RevolverSuggestionsDB";

    static const RevolverSuggestion* TryGetByStrId(std::string_view strId);
    static RewardLines TryGetRewards(const RevolverSuggestion& suggestion);
};

class RevolverSuggestionsCountDB final
    : public AbstractDB<RevolverSuggestionsCountDB, RevolverSuggestionsCount> {
  public:
    static constexpr std::string_view FILE_NAME = "RevolverSuggestionsCountDB";
};

}  // namespace BrasskeepServer::GameData
