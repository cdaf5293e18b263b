#pragma once
// A reward line of the rewards table, built in a test. Header-only: the test executables that use
// it link bk_foundation.

#include <cstdint>

#include "foundation/gamedata/campaign/reward_item_data.h"

namespace BrasskeepTest {

// weight -1: always given; -2: the outcome of a random choice.
inline BrasskeepServer::GameData::RewardItemData RewardLine(std::int32_t id, std::int32_t rewardId,
                                                            BrasskeepServer::GameData::RewardType type,
                                                            std::int32_t value, std::int32_t weight = -1) {
    BrasskeepServer::GameData::RewardItemData line;
    line.id = id;
    line.rewardId = rewardId;
    line.type = type;
    line.value = value;
    line.probabilityWeight = weight;
    return line;
}

}  // namespace BrasskeepTest
