/*
 * Describes the reward to the serializer and compares two rewards by value. The field table and
 * the comparison are separate lists, so a new field has to be added to each one it belongs in.
 * They differ on purpose in triggeredChallengeId, which is compared but has no table entry.
 */
#include "account/cash_and_cards_reward.h"

#include <tuple>

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer {

const ClassInfo& CashAndCardsReward::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CashAndCardsReward, cash, {.code = 0, .isOptional = true}),
        BK_FIELD(CashAndCardsReward, cards, {.code = 1, .isOptional = true}),
        BK_FIELD(CashAndCardsReward, craftGroups, {.code = 2, .isOptional = true}),
        BK_FIELD(CashAndCardsReward, completedChallenges, {.code = 3, .isOptional = true}),
        BK_FIELD(CashAndCardsReward, level, {.code = 4, .isOptional = true}),
        BK_FIELD(CashAndCardsReward, xp, {.code = 5, .isOptional = true}),
        BK_FIELD(CashAndCardsReward, extraMates, {.code = 6, .isOptional = true}),
        BK_FIELD(CashAndCardsReward, pvpWins, {.code = 7, .isOptional = true}),
        BK_FIELD(CashAndCardsReward, skullsX2Bonus, {.code = 8, .isOptional = true}),
        BK_FIELD(CashAndCardsReward, skulls, {.code = 9, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<CashAndCardsReward>(
        "CashAndCardsReward", "BrasskeepServer.GameUtils.CashAndCardsReward", fields,
        SendableClassAttribute{});
    return info;
}

bool CashAndCardsReward::operator==(const CashAndCardsReward& o) const {
    // std::tie holds references, so the vectors are compared without being copied. Because the
    // arrays are optional, an absent one differs from one that is present but empty, and two
    // rewards that grant the same things can still be unequal.
    const auto tie = [](const CashAndCardsReward& r) {
        return std::tie(r.cash, r.cards, r.craftGroups, r.completedChallenges, r.level, r.xp, r.extraMates,
                        r.pvpWins, r.skullsX2Bonus, r.skulls, r.triggeredChallengeId);
    };
    return tie(*this) == tie(o);
}

}  // namespace BrasskeepServer
