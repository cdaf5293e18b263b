#pragma once
// One reward line: a card, an amount of a currency (fixed or a range), a craft group, a completed
// challenge, a mate, a counter or another reward. A line is either always given (weight -1) or
// takes part in one weighted choice among the weighted lines of its reward. Lines travel in the
// wire form of responses and events; the account rules' resolver works on clones.
//
// Crafting a random card needs the account rules, which sit above this library: they install the
// crafter (SetCardCrafter) at start-up, and GetCard of a RandomCard line calls it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/gamedata/framework/abstract_data.h"

namespace BrasskeepServer {
class AccountData;
}  // namespace BrasskeepServer

namespace BrasskeepServer::GameData {

enum class RewardType : std::int32_t {
    RandomCard = 0,
    SpecificCard = 1,
    Credits = 2,
    Parts = 3,
    ReviveRunes = 4,
    CraftRunes = 5,
    Boosters = 6,
    CraftGroup = 7,
    ChallengeCompleted = 8,
    Mate = 9,
    Reward = 10,
    PvpWinsCounter = 11,
    SkullsX2 = 12,
    Skulls = 13,
    Count = 14,  // the number of types, not a line type
};

std::string_view EnumName(RewardType type);

// GetCard of a line that gives no card.
class RewardException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class RewardItemData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    // The account rules' crafting of a random card at a craft level (AccountUtils::CreateCard with
    // disableCommonGroup false). It may draw from the shared generator.
    using CardCrafter = std::function<std::int32_t(std::int32_t craftLevel, const AccountData& account)>;
    // Installs the crafter and returns the one it replaces; an empty one uninstalls.
    static CardCrafter SetCardCrafter(CardCrafter crafter);

    std::optional<std::string> questId;  // the name of the reward this line belongs to; none on a new line
    std::int32_t rewardId = 0;
    RewardType type = RewardType::RandomCard;
    std::int32_t value = 0;
    std::int32_t valueMax = -1;           // -1: no range; -2: a range already drawn
    std::int32_t probabilityWeight = -1;  // -1: always given; >= 0: weight; -2: already chosen

    RewardItemData Clone() const;

    bool IsCard() const { return type == RewardType::RandomCard || type == RewardType::SpecificCard; }
    bool IsCash() const { return GetCashIndex() >= 0; }
    // The currency slot of types Credits to Boosters, else -1.
    std::int32_t GetCashIndex() const;
    bool IsCredits() const { return type == RewardType::Credits; }
    bool IsParts() const { return type == RewardType::Parts; }
    bool IsReviveRunes() const { return type == RewardType::ReviveRunes; }
    bool IsCraftRunes() const { return type == RewardType::CraftRunes; }
    bool IsBoosters() const { return type == RewardType::Boosters; }
    bool IsCraftGroup() const { return type == RewardType::CraftGroup; }
    bool IsChallengeCompleted() const { return type == RewardType::ChallengeCompleted; }
    bool IsMate() const { return type == RewardType::Mate; }
    bool IsReward() const { return type == RewardType::Reward; }
    bool IsPvpWinsCounter() const { return type == RewardType::PvpWinsCounter; }
    bool IsSkullsX2() const { return type == RewardType::SkullsX2; }
    bool IsSkulls() const { return type == RewardType::Skulls; }
    bool IsCounter() const { return IsPvpWinsCounter() || IsSkullsX2() || IsSkulls(); }
    // A credits or parts line whose amount is drawn from [value, valueMax].
    bool IsCashFromRange() const { return valueMax >= 0 && valueMax >= value && (IsCredits() || IsParts()); }
    bool IsHaveProbabity() const { return probabilityWeight >= 0; }
    bool IsPrecalculatedRandom() const { return probabilityWeight == -2; }
    std::int32_t GetProbabilityWeight() const { return probabilityWeight; }

    // The card the line gives: a SpecificCard's value once the cards table has it, or a card
    // crafted for the account at craft level `value`. Other types throw "Reward is not a card type!";
    // a RandomCard line without an installed crafter throws RewardException too.
    std::int32_t GetCard(const AccountData& account) const;
};

// A reward's lines in file order; copies of the list, sharing the table's lines.
using RewardLines = std::vector<std::shared_ptr<const RewardItemData>>;

}  // namespace BrasskeepServer::GameData
