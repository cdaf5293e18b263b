#pragma once
// The members of GameUtils that need the account. GameUtils itself sits in foundation, below the
// account record, so these live here under the same names: the tutorial flags kept in the
// account's preference bytes, the aggregated reward of a reward id and the lowest rarity a craft
// level gives.

#include <cstdint>
#include <optional>

#include "account/account_utils.h"
#include "account/cash_and_cards_reward.h"

namespace BrasskeepServer {

class AccountData;

class AccountGameUtils {
  public:
    AccountGameUtils() = delete;

    using CashAndCardsReward = BrasskeepServer::CashAndCardsReward;

    // Three preference bytes (24 phase flags) per tutorial, sixteen tutorials in the 48 bytes.
    static constexpr std::int32_t BYTES_PER_TUTORIAL = 3;

    // Tutorial t, phase p is bit p % 8 of preference byte 3t + p / 8; phase 0 is the tutorial's own
    // flag. Indices outside 0-15 and 0-23 throw "Wrong parameters: tutorialIndex=t, phaseIndex=p"
    // and change nothing.
    static void SetTutorialPhaseCompleted(AccountData& account, std::int32_t tutorialIndex,
                                          std::int32_t phaseIndex, bool complete);
    static void SetTutorialCompleted(AccountData& account, std::int32_t tutorialIndex);
    static bool IsTutorialPhaseCompleted(const AccountData& account, std::int32_t tutorialIndex,
                                         std::int32_t phaseIndex);
    static bool IsTutorialCompleted(const AccountData& account, std::int32_t tutorialIndex);

    // The reward id's lines decided and summed; nullopt when they add up to nothing.
    static std::optional<CashAndCardsReward> GetReward(std::int32_t rewardId, const AccountData& account);
    // The lowest rarity the craft level can give; 4 when every chance is 0.
    static std::int32_t GetMinimalCardRarity(AccountUtils::CraftLevel craftLevel);
};

}  // namespace BrasskeepServer
