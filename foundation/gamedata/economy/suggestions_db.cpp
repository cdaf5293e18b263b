/*
 * Registers the plain offer's fields and answers two lookups, one from a text id to the offer and
 * one from the offer to its reward lines.
 */
#include "foundation/gamedata/economy/suggestions_db.h"

#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/gamedata/economy/suggestion_record_fields.h"
#include "foundation/gamedata/framework/str_id_lookup.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

// The shared fields are all it has.
const ClassInfo& Suggestion::StaticClassInfo() {
    static constexpr ClassInfo info = MakeClassInfo<Suggestion, AbstractData>(
        "Suggestion", "BrasskeepServer.GameData.Suggestion", SUGGESTION_RECORD_FIELDS);
    return info;
}

// The pointer does not own the record; clearing the table or replacing the record can end its
// life.
const Suggestion* SuggestionsDB::TryGetByStrId(std::string_view strId) {
    return FindByStrId(Iterator(), strId);
}

RewardLines SuggestionsDB::TryGetRewards(const Suggestion& suggestion) {
    return RewardsDB::TryGetRewards(suggestion.rewardId);
}

}  // namespace BrasskeepServer::GameData
