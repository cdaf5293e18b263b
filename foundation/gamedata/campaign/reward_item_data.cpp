/*
 * Describes a reward line's fields, names its types and works out what a line gives: a currency
 * slot or a card. A specific card comes from the line itself, while a random one is made by a
 * crafter function that has to be installed through SetCardCrafter before GetCard is called.
 */
#include "foundation/gamedata/campaign/reward_item_data.h"

#include <utility>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

namespace {
// A function-local static is built on first use, so a crafter can be installed even while other
// static objects are still being initialised.
RewardItemData::CardCrafter& Crafter() {
    static RewardItemData::CardCrafter crafter;
    return crafter;
}
}  // namespace

// There is no default case, so a number outside the enum falls through to the empty view at the
// end.
std::string_view EnumName(RewardType type) {
    switch (type) {
        case RewardType::RandomCard:
            return "RandomCard";
        case RewardType::SpecificCard:
            return "SpecificCard";
        case RewardType::Credits:
            return "Credits";
        case RewardType::Parts:
            return "Parts";
        case RewardType::ReviveRunes:
            return "ReviveRunes";
        case RewardType::CraftRunes:
            return "CraftRunes";
        case RewardType::Boosters:
            return "Boosters";
        case RewardType::CraftGroup:
            return "CraftGroup";
        case RewardType::ChallengeCompleted:
            return "ChallengeCompleted";
        case RewardType::Mate:
            return "Mate";
        case RewardType::Reward:
            return "Reward";
        case RewardType::PvpWinsCounter:
            return "PvpWinsCounter";
        case RewardType::SkullsX2:
            return "SkullsX2";
        case RewardType::Skulls:
            return "Skulls";
        case RewardType::Count:
            return "Count";
    }
    return {};
}

const ClassInfo& RewardItemData::StaticClassInfo() {
    // Two columns differ from their members: questId is stored as reward_name and
    // probabilityWeight as probability. Only questId is optional, matching its std::optional type.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RewardItemData, questId, {.code = 1, .name = "reward_name", .isOptional = true}),
        BK_FIELD(RewardItemData, rewardId, {.code = 2, .name = "reward_id"}),
        BK_FIELD(RewardItemData, type, {.code = 3, .name = "type"}),
        BK_FIELD(RewardItemData, value, {.code = 4, .name = "value"}),
        BK_FIELD(RewardItemData, valueMax, {.code = 5, .name = "value_max"}),
        BK_FIELD(RewardItemData, probabilityWeight, {.code = 6, .name = "probability"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RewardItemData, AbstractData>(
        "RewardItemData", "BrasskeepServer.GameData.RewardItemData", fields, SendableClassAttribute{});
    return info;
}

RewardItemData::CardCrafter RewardItemData::SetCardCrafter(CardCrafter crafter) {
    // The exchange hands the earlier crafter back, so a caller that swaps one in for a while can
    // put the old one back afterwards.
    return std::exchange(Crafter(), std::move(crafter));
}

// A plain copy: a member added later is cloned without touching this.
RewardItemData RewardItemData::Clone() const {
    return *this;
}

// Slots count from Credits: Credits (2) gives 0, Parts (3) gives 1 and Boosters (6) gives 4, while
// CraftGroup (7) gives -1. This relies on the currency types staying next to each other in the
// enum; a type inserted between them shifts the slots after it.
std::int32_t RewardItemData::GetCashIndex() const {
    const auto t = static_cast<std::int32_t>(type);
    return t >= static_cast<std::int32_t>(RewardType::Credits) &&
                   t <= static_cast<std::int32_t>(RewardType::Boosters)
               ? t - static_cast<std::int32_t>(RewardType::Credits)
               : -1;
}

std::int32_t RewardItemData::GetCard(const AccountData& account) const {
    switch (type) {
        case RewardType::SpecificCard:
            // Called for its check alone, the result being dropped: the id to return is already in
            // value.
            CardsDB::Get(value);
            return value;
        case RewardType::RandomCard:
            // An empty std::function would throw std::bad_function_call when called; testing first
            // gives an error that names the reward.
            if (!Crafter()) {
                throw RewardException("Reward " + std::to_string(rewardId) +
                                      ": no card crafter installed for a random card");
            }
            // For a random card, value is the craft level and not a card id.
            return Crafter()(value, account);
        default:
            throw RewardException("Reward is not a card type!");
    }
}

}  // namespace BrasskeepServer::GameData
