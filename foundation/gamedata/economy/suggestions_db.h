#pragma once
// Plain offers: a reward, an image and a message, maybe a discounted in-app product, valid
// between two dates and for one store.

#include <string_view>

#include "foundation/gamedata/campaign/reward_item_data.h"
#include "foundation/gamedata/economy/suggestion_record.h"
#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class Suggestion : public SuggestionRecord {
    BK_SERIALIZABLE()
};

class SuggestionsDB final : public AbstractDB<SuggestionsDB, Suggestion> {
  public:
    static constexpr std::string_view FILE_NAME = "SuggestionsDB";

    static const Suggestion* TryGetByStrId(std::string_view strId);
    // The lines of the offer's reward; empty when the rewards table lacks it.
    static RewardLines TryGetRewards(const Suggestion& suggestion);
};

}  // namespace BrasskeepServer::GameData
