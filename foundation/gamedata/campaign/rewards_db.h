#pragma once
// All reward lines, indexed by reward name and by reward id (each list in file order). A line
// without a name is indexed by id only; a repeated line id replaces the earlier line in the indexes
// as it does in the table.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/gamedata/campaign/reward_item_data.h"
#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class RewardsDB final : public AbstractDB<RewardsDB, RewardItemData> {
  public:
    static constexpr std::string_view FILE_NAME = "RewardsDB";

    // The lines of the reward of that name or, failing that, of the id the name reads as in
    // decimal. A missing id logs "Reward <id> not found in RewardsDB!" and throws
    // RecordNotFoundException; a name that is no number throws std::invalid_argument.
    static RewardLines GetRewards(std::string_view rewardName);
    static RewardLines GetRewardsByType(std::string_view rewardName, RewardType type);
    // A missing id throws RecordNotFoundException.
    static RewardLines GetRewards(std::int32_t rewardId);
    // Empty when the id is not indexed; logs nothing.
    static RewardLines TryGetRewards(std::int32_t rewardId);
    static bool IsRewardExists(std::int32_t rewardId) { return rewardsById_.contains(rewardId); }
    // Reward id -> its lines, in id order.
    static std::map<std::int32_t, RewardLines> GetAllRewards();

  protected:
    void ItemAdded(const Record& item) override;
    void ItemReplaced(const Record& earlier, const Record& item) override;
    void OnClear() override;

  private:
    static inline std::unordered_map<std::string, RewardLines> rewardsByName_;
    static inline std::unordered_map<std::int32_t, RewardLines> rewardsById_;
};

}  // namespace BrasskeepServer::GameData
