#pragma once
// RewardManager: decides the random parts of reward lines once and for all. A decided line is a
// clone marked as decided (valueMax -2 for a drawn range, probabilityWeight -2 for the chosen
// weighted line, a random card turned into the SpecificCard it gave), so resolving a decided list
// again changes nothing. Every draw comes from GameUtils' one generator, in this order: each
// always-given line's own draws in list order, then the weighted choice, then the chosen line's.
// Main thread only, like the generator.

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/gamedata/campaign/reward_item_data.h"

namespace BrasskeepServer {

class AccountData;

class RewardManager {
  public:
    RewardManager() = delete;

    // Drawn currency amounts are rounded up to a multiple of this.
    static constexpr std::int32_t CASH_RANGE_STEP = 5;
    // Reward lines that point to other rewards are expanded this deep below the top list.
    static constexpr std::int32_t MAX_DEPTH = 10;

    using Lines = std::vector<GameData::RewardItemData>;

    // Null gives null; otherwise the decided fixed lines, then the decided random choice.
    static std::optional<Lines> ResolveRandomFactors(const std::optional<Lines>& items,
                                                     const AccountData& account, std::int32_t depth);
    static Lines ResolveRandomFactors(const Lines& items, const AccountData& account, std::int32_t depth);
    // A table reward's lines (RewardsDB).
    static Lines ResolveRandomFactors(const GameData::RewardLines& items, const AccountData& account,
                                      std::int32_t depth);

    static Lines ResolveFixedRewards(const Lines& items, const AccountData& account, std::int32_t depth);
    static Lines ResolveRandomRewards(const Lines& items, const AccountData& account, std::int32_t depth);
    static Lines ResolveReward(const GameData::RewardItemData& item, const AccountData& account,
                               std::int32_t depth);

  private:
    using LineRefs = std::vector<const GameData::RewardItemData*>;
    static Lines Resolve(const LineRefs& items, const AccountData& account, std::int32_t depth);
    static void ResolveFixed(const LineRefs& items, const AccountData& account, std::int32_t depth,
                             Lines& out);
    static void ResolveRandom(const LineRefs& items, const AccountData& account, std::int32_t depth,
                              Lines& out);
};

}  // namespace BrasskeepServer
