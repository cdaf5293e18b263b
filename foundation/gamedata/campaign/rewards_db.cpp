/*
 * Keeps two indexes over the same shared reward lines, one by reward name and one by reward id,
 * and answers lookups from them. ItemAdded, ItemReplaced and OnClear keep both in step with the
 * table, the first two through Reindex. Lookups return copies of the lists, so a caller's list is
 * not changed by a later reload.
 */
#include "foundation/gamedata/campaign/rewards_db.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <type_traits>

#include "foundation/core/log.h"

namespace BrasskeepServer::GameData {

namespace {

// A decimal 32-bit integer, optionally signed, and nothing else.
std::int32_t ParseRewardId(std::string_view text) {
    std::string_view digits = text;
    // std::from_chars accepts a leading minus but not a plus, so the plus is taken off first:
    // "+12" gives 12.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    std::int32_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // The end check refuses trailing text such as "12a", which from_chars alone would read as 12;
    // a number too large for 32 bits comes back as an error.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
        throw std::invalid_argument("Reward name is neither a reward nor a reward id: \"" +
                                    std::string(text) + "\"");
    }
    return id;
}

// The line takes the earlier one's place when both sit under the same key; otherwise the earlier
// one leaves its list (and a list left empty leaves the index) and the line joins its own. A null
// key is not indexed.
template <class Key>
void Reindex(std::unordered_map<Key, RewardLines>& index, const std::type_identity_t<Key>* earlierKey,
             const std::type_identity_t<Key>* key, const RewardsDB::Record& earlier,
             const RewardsDB::Record& item) {
    // A null earlier key means there is nothing to take out, as for a newly added line or one that
    // had no name.
    if (earlierKey != nullptr) {
        if (const auto list = index.find(*earlierKey); list != index.end()) {
            // Compares shared pointers, not contents, so only the very object that was indexed is
            // found, even if another line holds equal values.
            if (const auto at = std::ranges::find(list->second, earlier); at != list->second.end()) {
                // Overwriting in place keeps the line's position, and so the order of the list.
                if (key != nullptr && *key == *earlierKey) {
                    *at = item;
                    return;
                }
                list->second.erase(at);
                // Without this, a reward whose last line moved away would still be found and give
                // an empty list instead of an error.
                if (list->second.empty()) {
                    index.erase(list);
                }
            }
        }
    }
    if (key != nullptr) {
        index[*key].push_back(item);
    }
}

// The pointer leads into the record itself and is good only while that record lives.
const std::string* NameOf(const RewardsDB::Record& line) {
    return line->questId ? &*line->questId : nullptr;
}

}  // namespace

// Names are tried before ids, so a reward named "12" hides the reward with id 12 from this
// overload. Text that is neither a known name nor a number throws std::invalid_argument, an
// unknown id RecordNotFoundException.
RewardLines RewardsDB::GetRewards(std::string_view rewardName) {
    if (const auto it = rewardsByName_.find(std::string(rewardName)); it != rewardsByName_.end()) {
        return it->second;
    }
    const std::int32_t id = ParseRewardId(rewardName);
    if (const auto it = rewardsById_.find(id); it != rewardsById_.end()) {
        return it->second;
    }
    const std::string message = "Reward " + std::to_string(id) + " not found in RewardsDB!";
    Log::Error(message);
    throw RecordNotFoundException(message);
}

// An unknown reward throws as in GetRewards, while a known one without lines of this type gives an
// empty list.
RewardLines RewardsDB::GetRewardsByType(std::string_view rewardName, RewardType type) {
    RewardLines lines;
    for (const Record& line : GetRewards(rewardName)) {
        if (line->type == type) {
            lines.push_back(line);
        }
    }
    return lines;
}

RewardLines RewardsDB::GetRewards(std::int32_t rewardId) {
    const auto it = rewardsById_.find(rewardId);
    if (it == rewardsById_.end()) {
        throw RecordNotFoundException("Reward " + std::to_string(rewardId) + " not found in RewardsDB!");
    }
    return it->second;
}

// An empty list means the id is unknown, since Reindex keeps no empty lists.
RewardLines RewardsDB::TryGetRewards(std::int32_t rewardId) {
    const auto it = rewardsById_.find(rewardId);
    return it == rewardsById_.end() ? RewardLines{} : it->second;
}

std::map<std::int32_t, RewardLines> RewardsDB::GetAllRewards() {
    // Copying into a std::map puts the rewards in ascending id order, which the hash index doesn't
    // have.
    return {rewardsById_.begin(), rewardsById_.end()};
}

void RewardsDB::ItemAdded(const Record& item) {
    Reindex(rewardsByName_, nullptr, NameOf(item), nullptr, item);
    Reindex(rewardsById_, nullptr, &item->rewardId, nullptr, item);
}

void RewardsDB::ItemReplaced(const Record& earlier, const Record& item) {
    // Each index compares its own key: a line that changes name but keeps its id moves to another
    // list by name and stays in place by id.
    Reindex(rewardsByName_, NameOf(earlier), NameOf(item), earlier, item);
    Reindex(rewardsById_, &earlier->rewardId, &item->rewardId, earlier, item);
}

void RewardsDB::OnClear() {
    rewardsById_.clear();
    rewardsByName_.clear();
}

}  // namespace BrasskeepServer::GameData
