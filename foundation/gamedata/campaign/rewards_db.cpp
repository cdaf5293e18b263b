#include "foundation/gamedata/campaign/rewards_db.h"

#include <charconv>
#include <stdexcept>

#include "foundation/core/log.h"

namespace BrasskeepServer::GameData {

namespace {

// A decimal 32-bit integer, optionally signed, and nothing else.
std::int32_t ParseRewardId(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    std::int32_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
        throw std::invalid_argument("Reward name is neither a reward nor a reward id: \"" +
                                    std::string(text) + "\"");
    }
    return id;
}

}  // namespace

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

RewardLines RewardsDB::TryGetRewards(std::int32_t rewardId) {
    const auto it = rewardsById_.find(rewardId);
    return it == rewardsById_.end() ? RewardLines{} : it->second;
}

std::map<std::int32_t, RewardLines> RewardsDB::GetAllRewards() {
    return {rewardsById_.begin(), rewardsById_.end()};
}

void RewardsDB::ItemAdded(const Record& item) {
    rewardsByName_[item->questId].push_back(item);
    rewardsById_[item->rewardId].push_back(item);
}

void RewardsDB::OnClear() {
    rewardsById_.clear();
    rewardsByName_.clear();
}

}  // namespace BrasskeepServer::GameData
