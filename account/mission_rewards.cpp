// The end-of-mission account rules: granting a mission or table reward, resting the mates that
// fought, and the account's A/B test group.

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "account/operations_calculator.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/wrapping_int.h"

namespace BrasskeepServer {

namespace {

// The least length of a cash array, for the reward and for the account alike; a longer one also
// passes.
constexpr std::size_t CASH_KINDS = 5;
constexpr std::int32_t AB_TEST_GROUPS = 10;

bool Holds(const std::vector<std::int32_t>& list, std::int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Whether the value was appended.
bool AppendIfMissing(std::vector<std::int32_t>& list, std::int32_t value) {
    if (Holds(list, value)) {
        return false;
    }
    list.push_back(value);
    return true;
}

// Hooks are optional: an empty one is skipped, where calling an empty std::function would throw.
template <class Hook, class... Args>
void Call(const Hook& hook, const Args&... args) {
    if (hook) {
        hook(args...);
    }
}

}  // namespace

// Both arrays are checked before any amount is added, so a short one cannot leave the cash partly
// changed.
void AccountUtils::CheckRewardCash(const AccountData& account, const std::vector<std::int32_t>& cash) {
    if (cash.size() < CASH_KINDS) {
        ThrowShortCash(cash.size());
    }
    if (!account.cash || account.cash->size() < CASH_KINDS) {
        throw std::logic_error("Account cash is not set");
    }
}

void AccountUtils::AddRewardCards(AccountData& account, const std::vector<std::int32_t>& cards,
                                  const OwnedCardHook& dbModifyAccountCard,
                                  const OwnedCardHook& dbAddAccountCard) {
    // The list has one entry per copy, so 7, 7, 9 adds two copies of card 7 and one of card 9,
    // with a separate AddAccountCard call for each.
    for (std::int32_t cardId : cards) {
        AddAccountCard(account, cardId, 1, dbModifyAccountCard, dbAddAccountCard);
    }
}

// Applies each part of the reward to the account first and then calls its storage hook, so a hook
// that reads the account finds the new values. Absent parts and zero numbers call no hook.
void AccountUtils::GrantMissionReward(AccountData& account, const MissionRewardLines& reward,
                                      const MissionRewardStorage& storage) {
    if (reward.cash) {
        // Experience is granted before cash, so the cash is checked up here; otherwise a short
        // array would throw after the experience had been added.
        CheckRewardCash(account, *reward.cash);
    }
    if (reward.xp != 0) {
        account.AddExperience(reward.xp);
        Call(storage.dbUpdateXp);
    }
    if (reward.cash) {
        account.AddCash(*reward.cash, CashOperationType::CompleteMission, -1);
        Call(storage.dbModifyAccountCash, CashOperationType::CompleteMission);
    }
    if (reward.cards) {
        AddRewardCards(account, *reward.cards, storage.dbModifyAccountCard, storage.dbAddAccountCard);
    }
    if (reward.completedChallenges) {
        // New challenges are gathered first so that the hook gets them in one call. If 4 is
        // already completed, a reward of 4, 9, 9 stores and reports just 9.
        std::vector<std::int32_t> completed;
        for (std::int32_t challengeId : *reward.completedChallenges) {
            // A challenge listed twice is new once.
            if (!account.IsChallengeCompleted(challengeId) && !Holds(completed, challengeId)) {
                completed.push_back(challengeId);
            }
        }
        if (!completed.empty()) {
            account.completedChallenges.insert(account.completedChallenges.end(), completed.begin(),
                                               completed.end());
            Call(storage.dbChallengeCompleted, completed);
        }
    }
    if (reward.unlockedMissions) {
        for (std::int32_t missionId : *reward.unlockedMissions) {
            // Missions are appended as listed, without a test for repeats, and each is reported by
            // its own hook call.
            account.randomMissions.push_back(missionId);
            Call(storage.dbRandomMissionUnlocked, missionId);
        }
    }
    if (reward.ratingChange != 0) {
        // The addition wraps at the ends of the 32-bit range, where plain signed overflow would be
        // undefined.
        account.pvpRating = WrappingAdd(account.pvpRating, reward.ratingChange);
        Call(storage.dbUpdatePvpRating);
    }
}

// Unlike the mission version, this one has no experience step ahead of the cash, so the cash check
// can sit right beside its use.
void AccountUtils::GrantReward(AccountData& account, const CashAndCardsReward& reward,
                               const TableRewardStorage& storage) {
    if (reward.cash) {
        CheckRewardCash(account, *reward.cash);
        account.AddCash(*reward.cash, CashOperationType::CompleteMission, -1);
        Call(storage.dbModifyAccountCash, CashOperationType::CompleteMission);
    }
    if (reward.cards) {
        AddRewardCards(account, *reward.cards, storage.dbModifyAccountCard, storage.dbAddAccountCard);
    }
    if (reward.craftGroups) {
        for (std::int32_t groupId : *reward.craftGroups) {
            // The hook runs even when the account already has the group, so storage must accept a
            // group it has seen before. The extra mates below work the same way.
            AppendIfMissing(account.craftGroups, groupId);
            Call(storage.dbModifyAccountCraftGroup, account, groupId);
        }
    }
    if (reward.extraMates) {
        for (std::int32_t mate : *reward.extraMates) {
            AppendIfMissing(account.extraMates, mate);
            Call(storage.dbModifyAccountExtraMates, account, mate);
        }
    }
    // This hook runs for every reward, even one without challenges, and before the ratings and
    // challenge lists below are updated. It has to work from the reward it is given, not from the
    // account's new state.
    Call(storage.dbModifyAccountChallenges, reward);
    using Rating = AccountData::PlayerRating;
    ChangeAccountRating(account, static_cast<std::int32_t>(Rating::Skulls), reward.skulls);
    ChangeAccountRating(account, static_cast<std::int32_t>(Rating::SkullsPvpWins), reward.pvpWins);
    ChangeAccountRating(account, static_cast<std::int32_t>(Rating::SkullsX2Bonus), reward.skullsX2Bonus);
    if (reward.completedChallenges) {
        for (std::int32_t challengeId : *reward.completedChallenges) {
            // Each list is tested on its own, so a challenge already in the first is still added
            // to the second if missing there.
            AppendIfMissing(account.completedChallenges, challengeId);
            AppendIfMissing(account.completedChallengesByMoney, challengeId);
        }
    }
}

void AccountUtils::GrantReward(AccountData& account, const std::optional<CashAndCardsReward>& reward,
                               const TableRewardStorage& storage) {
    // An absent reward changes nothing and calls no hook.
    if (reward) {
        GrantReward(account, *reward, storage);
    }
}

void AccountUtils::RetireMates(AccountData& account, const std::function<void()>& dbMatesTired) {
    // Every mate is looked up first, so a missing one changes no mate.
    std::vector<AccountData::MateConfig*> mates;
    // The selection can hold units that are not mates; they have no rest time and are passed over.
    for (AccountData::PlayerUnits selected : account.selectedMates) {
        if (AccountData::IsMateType(selected)) {
            mates.push_back(&account.GetMateData(selected));
        }
    }
    for (AccountData::MateConfig* mate : mates) {
        // The rest is counted from now and replaces any earlier time instead of adding to it. Its
        // length depends on the mate's level, and the hook runs once per mate, after that mate's
        // time is set.
        mate->timeWhenRested = GameUtils::CurrentTime() + OperationsCalculator::GetMateRestTime(mate->level);
        Call(dbMatesTired);
    }
}

std::int32_t AccountUtils::GetAccountABTestGroup(const AccountData* account) {
    // The group is the last decimal digit of a non-negative id, so account 37 falls in group 7. A
    // null account gets group 0, which it shares with ids ending in 0.
    return account ? account->id % AB_TEST_GROUPS : 0;
}

}  // namespace BrasskeepServer
