// The mission reward, and the driver's part of it: the collected reward ids and GetReward.

#include "server/mission_reward.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "account/operations_calculator.h"
#include "account/reward_manager.h"
#include "foundation/core/wrapping_int.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "quests/quest_event_manager.h"
#include "server/server_game_logic.h"

namespace BrasskeepServer {

namespace MissionRewards {

namespace {

using GameData::MissionData;
using GameData::RewardItemData;
using GameData::RewardType;
using QuestEvents::QuestEffect;
using QuestEvents::QuestEvent;
using QuestEvents::QuestEventManager;
using Items = std::vector<RewardItemData>;

void Append(Items& items, const Items& more) {
    items.insert(items.end(), more.begin(), more.end());
}

// True when a completed victory quest of a main mission was finished with money. Calculate then
// gives no experience for any challenge of the battle, not just for the bought one.
bool IsVictoryBought(const AccountData& account, const QuestEventManager& quests,
                     const MissionData& mission) {
    if (!mission.isMainMission) {
        return false;
    }
    for (const auto& e : quests.GetEvents()) {
        if (e->challengeId > 0 && e->IsComplete() && e->IsVictoryQuest() &&
            account.IsChallengeCompletedByMoney(e->challengeId)) {
            return true;
        }
    }
    return false;
}

// A victory the account had already won pays its parts only, and counts as no completion.
void AppendPartsOnly(const AccountData& account, const QuestEvent& quest, const Items& calculated,
                     Items& items) {
    if (!calculated.empty()) {
        // Once: the rolled list already holds the items of every Reward effect.
        for (const RewardItemData& item : calculated) {
            // A rolled list of parts and cash pays the parts alone. A rolled list without parts
            // pays nothing, because the return below skips the effects.
            if (item.type == RewardType::Parts) {
                items.push_back(item);
            }
        }
        return;
    }
    // Nothing was rolled for this challenge, so each Reward effect is resolved now, limited to its
    // parts.
    for (const auto& effect : quest.GetEffects()) {
        if (effect->IsReward()) {
            Append(items, RewardManager::ResolveRandomFactors(
                              GameData::RewardsDB::GetRewardsByType(effect->GetRewardId(), RewardType::Parts),
                              account, 0));
        }
    }
}

// Pays the rolled items as they stand, or resolves the Reward effects when there are none, so a
// challenge is not paid from both sources.
void AppendAll(const AccountData& account, const QuestEvent& quest, const Items& calculated, Items& items) {
    if (!calculated.empty()) {
        Append(items, calculated);
        return;
    }
    for (const auto& effect : quest.GetEffects()) {
        if (effect->IsReward()) {
            Append(items, RewardManager::ResolveRandomFactors(effect->GetRewards(), account, 0));
        }
    }
}

}  // namespace

// Works in two stages: first the items of card actions and completed challenges are gathered in
// one list, then the list is split into cards and cash amounts. The account is only read.
MissionCompletedEvent::Reward Calculate(const AccountData& account,
                                        const std::vector<std::int32_t>& collectedRewards,
                                        const QuestEventManager* quests, const MissionData& mission) {
    using Type = CalculatedRewardsType;
    std::vector<std::int32_t> cards;
    std::vector<std::int32_t> cash = OperationsCalculator::CreateCashArray(0, 0, 0, 0, 0);
    Items items;
    std::vector<std::int32_t> completed;
    std::int32_t xpCount = 0;
    // Kept apart from the array, which starts as zeros and whose sums may return to 0; it tells
    // whether an amount other than 0 was added.
    bool hasCash = false;

    if (quests != nullptr) {
        for (const std::int32_t rewardId : collectedRewards) {
            // The key here is the reward id, while the challenges below are looked up by
            // challengeId; the type argument keeps the two kinds of key apart.
            Append(items, quests->GetCalculatedRewardsForUserAndKey(account.id, rewardId, Type::CardAction));
        }
        const bool victoryBought = IsVictoryBought(account, *quests, mission);
        const bool singleUseChallenges = mission.IsSingleUseChallengesMission();
        for (const auto& e : quests->GetEvents()) {
            const QuestEvent& quest = *e;
            // The account is asked twice in different ways: the overload that takes the quest
            // drops the challenge altogether, while the one that takes the id, below, chooses
            // between parts and full pay.
            if (quest.challengeId <= 0 || !quest.IsComplete() || account.IsChallengeCompleted(quest)) {
                continue;
            }
            const Items calculated =
                quests->GetCalculatedRewardsForUserAndKey(account.id, quest.challengeId, Type::Challenges);
            const bool wonBefore = account.IsChallengeCompleted(quest.challengeId);
            if (quest.IsVictoryQuest() && wonBefore && !quest.IsReusable()) {
                AppendPartsOnly(account, quest, calculated, items);
                continue;
            }
            AppendAll(account, quest, calculated, items);
            // Being paid and counting as completed are separate. A challenge that is not reusable,
            // in a mission without single-use challenges, has been paid above but is not listed
            // and gives no experience.
            if (quest.IsReusable() || (singleUseChallenges && (!quest.IsVictoryQuest() || !wonBefore))) {
                // One point for each counted challenge: three of them in a campaign mission give
                // 3. With a bought victory the three are still listed, but the experience stays 0.
                if (mission.IsCampaignMission() && !victoryBought) {
                    ++xpCount;
                }
                completed.push_back(quest.challengeId);
            }
        }
    }

    // Items that are neither card nor cash are dropped. Amounts with the same cash index add up,
    // so 50 and 30 become 80, and an overflowing sum wraps.
    for (const RewardItemData& item : items) {
        if (item.IsCard()) {
            cards.push_back(item.GetCard(account));
        } else if (item.IsCash()) {
            std::int32_t& amount = cash[static_cast<std::size_t>(item.GetCashIndex())];
            amount = WrappingAdd(amount, item.value);
            hasCash = hasCash || item.value != 0;
        }
    }

    // A part with nothing to report keeps its default. Experience is set together with the
    // completed challenges, so it can be an explicit 0.
    MissionCompletedEvent::Reward reward;
    if (hasCash) {
        reward.cash = std::move(cash);
    }
    if (!cards.empty()) {
        reward.cards = std::move(cards);
    }
    if (!completed.empty()) {
        reward.completedChallenges = std::move(completed);
        reward.xp = xpCount;
    }
    // Comes last because the check is handed the reward with its experience already filled in.
    AccountUtils::CheckAccountLevelUp(account, reward);
    return reward;
}

}  // namespace MissionRewards

// Keeps the first occurrence, so 7, 3, 7 is stored as 7, 3. Loading a saved game refuses a
// repeated id, so a duplicate let in here would make the save unreadable.
void ServerGameLogic::CollectReward(std::int32_t rewardId) {
    if (std::ranges::find(_collectedRewards, rewardId) == _collectedRewards.end()) {
        _collectedRewards.push_back(rewardId);
    }
}

MissionCompletedEvent::Reward ServerGameLogic::GetReward(std::int32_t winnerTeam) const {
    const AccountData* account = GetAccountByTeam(winnerTeam);
    if (account == nullptr) {
        throw std::logic_error("GetReward: team " + std::to_string(winnerTeam) + " has no account");
    }
    // The quest manager is taken from the level and may be null, in which case no items are
    // gathered.
    return MissionRewards::Calculate(*account, _collectedRewards,
                                     QuestEvents::QuestEventManager::Of(_level.get()), *_missionData);
}

}  // namespace BrasskeepServer
