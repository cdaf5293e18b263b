/*
 * Turns reward lines that still hold random parts into settled ones, then folds them into the
 * reward an account receives. The ResolveRandomFactors overloads reduce their input to borrowed
 * pointers and share Resolve, which handles the lines without a probability first and then picks
 * one of the weighted lines. Both passes end in ResolveReward, which settles a clone and calls
 * Resolve again, one level deeper, for a line that points to another reward. GetReward starts from
 * a reward id and sorts the settled lines by kind.
 */
#include "account/reward_manager.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "account/account_data.h"
#include "account/account_game_utils.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/core/probability_utils.h"
#include "foundation/core/wrapping_int.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/serializer/serializer.h"

namespace BrasskeepServer {

using GameData::RewardItemData;
using GameData::RewardType;
using Lines = RewardManager::Lines;

namespace {

// Written over valueMax or probabilityWeight once that part of a line has been settled.
constexpr std::int32_t DECIDED = -2;

// Collects pointers without copying or owning the lines, so the container must live until the
// caller has finished with the result.
template <class Items, class Deref>
std::vector<const RewardItemData*> Refs(const Items& items, Deref deref) {
    std::vector<const RewardItemData*> refs;
    refs.reserve(items.size());
    for (const auto& item : items) {
        refs.push_back(deref(item));
    }
    return refs;
}

std::vector<const RewardItemData*> Refs(const Lines& items) {
    return Refs(items, [](const RewardItemData& line) { return &line; });
}

std::vector<const RewardItemData*> Refs(const GameData::RewardLines& items) {
    return Refs(items, [](const std::shared_ptr<const RewardItemData>& line) { return line.get(); });
}

// (r + 4) / 5 x 5 with r drawn from value to valueMax, in 64 bits so no bound overflows.
std::int32_t DrawRoundedAmount(const RewardItemData& line) {
    const std::int64_t upper = std::int64_t{line.valueMax} + 1;
    // The bound passed on is valueMax + 1, which no longer fits an int when valueMax is
    // 2147483647; that one case passes valueMax itself.
    const int r = upper > std::numeric_limits<int>::max()
                      ? GameUtils::RandomRange(line.value, line.valueMax)
                      : GameUtils::RandomRange(line.value, static_cast<int>(upper));
    const std::int64_t step = RewardManager::CASH_RANGE_STEP;
    // Integer division does the rounding: 12 gives 16 / 5 = 3 and so 15, while 10 gives 14 / 5 = 2
    // and stays 10.
    const std::int64_t rounded = (std::int64_t{r} + step - 1) / step * step;
    // Rounding up can leave the int32 range: 2147483647 would become 2147483650, so it is capped
    // at the int32 maximum, which is not a multiple of 5.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(rounded, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::optional<Lines> RewardManager::ResolveRandomFactors(const std::optional<Lines>& items,
                                                         const AccountData& account, std::int32_t depth) {
    if (!items) {
        return std::nullopt;
    }
    // An absent list and an empty list stay distinct in the result.
    if (items->empty()) {
        return items;
    }
    return Resolve(Refs(*items), account, depth);
}

Lines RewardManager::ResolveRandomFactors(const Lines& items, const AccountData& account,
                                          std::int32_t depth) {
    return Resolve(Refs(items), account, depth);
}

Lines RewardManager::ResolveRandomFactors(const GameData::RewardLines& items, const AccountData& account,
                                          std::int32_t depth) {
    return Resolve(Refs(items), account, depth);
}

Lines RewardManager::ResolveFixedRewards(const Lines& items, const AccountData& account, std::int32_t depth) {
    Lines out;
    ResolveFixed(Refs(items), account, depth, out);
    return out;
}

Lines RewardManager::ResolveRandomRewards(const Lines& items, const AccountData& account,
                                          std::int32_t depth) {
    Lines out;
    ResolveRandom(Refs(items), account, depth, out);
    return out;
}

Lines RewardManager::Resolve(const LineRefs& items, const AccountData& account, std::int32_t depth) {
    Lines out;
    // The order of these two calls is also the order of the random draws, so swapping them would
    // change the outcome for the same generator state.
    ResolveFixed(items, account, depth, out);
    ResolveRandom(items, account, depth, out);
    return out;
}

void RewardManager::ResolveFixed(const LineRefs& items, const AccountData& account, std::int32_t depth,
                                 Lines& out) {
    for (const RewardItemData* line : items) {
        if (!line->IsHaveProbabity()) {
            // One line can yield none, one or several: a line that points to another reward is
            // replaced, at its own position, by that reward's settled lines.
            Lines resolved = ResolveReward(*line, account, depth);
            out.insert(out.end(), std::make_move_iterator(resolved.begin()),
                       std::make_move_iterator(resolved.end()));
        }
    }
}

void RewardManager::ResolveRandom(const LineRefs& items, const AccountData& account, std::int32_t depth,
                                  Lines& out) {
    LineRefs weighted;
    for (const RewardItemData* line : items) {
        if (line->IsHaveProbabity()) {
            weighted.push_back(line);
        }
    }
    // Without weighted lines nothing is drawn, so the weighted choice does not advance the
    // generator.
    if (weighted.empty()) {
        return;
    }
    ProbabilityMap weights;
    for (std::size_t i = 0; i < weighted.size(); ++i) {
        // The candidates are positions in weighted, which start at 0 and so leave -1 free to mean
        // that nothing was chosen.
        weights.emplace_back(static_cast<int>(i), weighted[i]->probabilityWeight);
    }
    const int chosen = ProbabilityUtils::GetRandomObjectAccordingProbability(weights, -1);
    // A failed choice is not an error for the caller: the full list, fixed lines included, goes to
    // the log, and out keeps what it already held.
    if (chosen < 0) {
        Lines list;
        for (const RewardItemData* line : items) {
            list.push_back(line->Clone());
        }
        Log::Error("REWARD_MANAGER: Failed to determine random reward from list: " +
                   Serializer::SerializableObjectToString(list));
        return;
    }
    Lines resolved = ResolveReward(*weighted[static_cast<std::size_t>(chosen)], account, depth);
    out.insert(out.end(), std::make_move_iterator(resolved.begin()), std::make_move_iterator(resolved.end()));
}

Lines RewardManager::ResolveReward(const RewardItemData& item, const AccountData& account,
                                   std::int32_t depth) {
    // Works on a clone, so the source line, which may belong to the rewards table, keeps its range
    // and weight for the next draw.
    RewardItemData copy = item.Clone();
    std::optional<Lines> nested;
    if (copy.IsCashFromRange()) {
        copy.value = DrawRoundedAmount(copy);
        copy.valueMax = DECIDED;
    } else if (copy.type == RewardType::RandomCard) {
        // A craft that finds no card (a drawn rarity without a base card in the account's groups)
        // makes the line give nothing, as a line of any other kind that cannot be decided: the
        // reward's other lines still count, and a won battle still ends with its reward.
        try {
            copy.value = copy.GetCard(account);
        } catch (const std::exception& e) {
            Log::Error("REWARD_MANAGER: no card crafted for a random card line of reward " +
                           std::to_string(copy.rewardId) + "; the line gives nothing",
                       &e);
            return {};
        }
        copy.type = RewardType::SpecificCard;
    } else if (copy.IsCard()) {
        copy.value = copy.GetCard(account);
        copy.type = RewardType::SpecificCard;
    } else if (copy.IsReward()) {
        // Stops rewards that point to each other in a circle. The top list normally has depth 0,
        // so lines at depth 9 still expand to depth 10, and a pointing line found at depth 10
        // gives nothing.
        if (depth >= MAX_DEPTH) {
            return {};
        }
        nested = Resolve(Refs(GameData::RewardsDB::GetRewards(copy.value)), account, depth + 1);
    }
    if (copy.IsHaveProbabity()) {
        copy.probabilityWeight = DECIDED;
    }
    // The pointing line itself is not returned; its clone, with any mark just set, is dropped in
    // favour of the lines it led to.
    if (nested) {
        return std::move(*nested);
    }
    return {std::move(copy)};
}

// Cash lines add up per currency, and cards, craft groups and mates are collected in line order.
// The remaining kinds hold a single value, so the last line of such a kind decides.
std::optional<CashAndCardsReward> AccountGameUtils::GetReward(std::int32_t rewardId,
                                                              const AccountData& account) {
    const Lines lines =
        RewardManager::ResolveRandomFactors(GameData::RewardsDB::GetRewards(rewardId), account, 0);
    // Indexed by GetCashIndex without a bounds check, so that index must stay within 0 to 4.
    std::vector<std::int32_t> cash(5, 0);
    std::vector<std::int32_t> cards;
    std::vector<std::int32_t> craftGroups;
    std::vector<std::int32_t> mates;
    std::int32_t challenge = 0;
    std::int32_t skulls = 0;
    std::int32_t skullsX2 = 0;
    std::int32_t pvpWins = 0;
    bool hasCash = false;
    for (const RewardItemData& line : lines) {
        if (line.IsCard()) {
            cards.push_back(line.GetCard(account));
        } else if (line.IsCash()) {
            std::int32_t& amount = cash[static_cast<std::size_t>(line.GetCashIndex())];
            amount = WrappingAdd(amount, line.value);
            // Remembers that a non-zero amount came in even if the total returns to 0: lines of 5
            // and -5 still deliver a cash list.
            hasCash = hasCash || line.value != 0;
        } else if (line.IsCraftGroup()) {
            craftGroups.push_back(line.value);
        } else if (line.IsChallengeCompleted()) {
            challenge = line.value;
        } else if (line.IsMate()) {
            mates.push_back(line.value);
        } else if (line.IsSkulls()) {
            skulls = line.value;
        } else if (line.IsSkullsX2()) {
            skullsX2 = line.value;
        } else if (line.IsPvpWinsCounter()) {
            pvpWins = line.value;
        } else {
            Log::Error("Unhandled reward type: " + std::string(GameData::EnumName(line.type)) +
                       " (ignored!)");
        }
    }
    CashAndCardsReward reward;
    bool any = false;
    // Leaves the optional field unset for an empty list, so a reader sees either no list or one
    // with entries. The source vector is moved from and must not be used afterwards.
    const auto take = [&any](std::optional<std::vector<std::int32_t>>& field,
                             std::vector<std::int32_t>& values) {
        if (!values.empty()) {
            field = std::move(values);
            any = true;
        }
    };
    if (hasCash) {
        reward.cash = std::move(cash);
        any = true;
    }
    take(reward.cards, cards);
    take(reward.craftGroups, craftGroups);
    take(reward.extraMates, mates);
    // Zero and negative counts leave the field at its default and do not make the reward count as
    // present.
    const auto count = [&any](std::int32_t& field, std::int32_t value) {
        if (value > 0) {
            field = value;
            any = true;
        }
    };
    // An id rather than a count, so anything but 0 is passed on.
    if (challenge != 0) {
        reward.triggeredChallengeId = challenge;
        any = true;
    }
    count(reward.skulls, skulls);
    count(reward.skullsX2Bonus, skullsX2);
    count(reward.pvpWins, pvpWins);
    // Nothing worth granting was found, which also covers a reward whose lines were all unhandled
    // or zero.
    if (!any) {
        return std::nullopt;
    }
    return reward;
}

}  // namespace BrasskeepServer
