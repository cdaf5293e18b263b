#pragma once
// GameUtils::CashAndCardsReward: a reward decided and summed, as the account rules grant it and
// several answers carry it. An array that would be empty is absent; a number is 0 when unused.

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/serializer/class_info.h"

namespace BrasskeepServer {

class CashAndCardsReward final : public Serializable {
    BK_SERIALIZABLE()

  public:
    std::optional<std::vector<std::int32_t>> cash;   // five amounts by kind
    std::optional<std::vector<std::int32_t>> cards;  // one entry per copy
    std::optional<std::vector<std::int32_t>> craftGroups;
    std::optional<std::vector<std::int32_t>> completedChallenges;
    std::int32_t level = 0;
    std::int32_t xp = 0;
    std::optional<std::vector<std::int32_t>> extraMates;
    std::int32_t pvpWins = 0;
    std::int32_t skullsX2Bonus = 0;
    std::int32_t skulls = 0;
    // For the server's storage; not sent.
    std::int32_t triggeredChallengeId = 0;

    bool operator==(const CashAndCardsReward& o) const;
};

}  // namespace BrasskeepServer
