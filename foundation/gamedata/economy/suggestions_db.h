#pragma once
// Plain offers: a reward, an image and a message, maybe a discounted in-app product, valid
// between two dates and for one store.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/gamedata/campaign/reward_item_data.h"
#include "foundation/gamedata/economy/suggestion_queries.h"
#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class Suggestion : public AbstractData, public SuggestionQueries<Suggestion> {
    BK_SERIALIZABLE()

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
};

class SuggestionsDB final : public AbstractDB<SuggestionsDB, Suggestion> {
  public:
    static constexpr std::string_view FILE_NAME = "SuggestionsDB";

    static const Suggestion* TryGetByStrId(std::string_view strId);
    // The lines of the offer's reward; empty when the rewards table lacks it.
    static RewardLines TryGetRewards(const Suggestion& suggestion);
};

}  // namespace BrasskeepServer::GameData
