/*
 * Picks the event that stands for a script's objective and turns it into text, orders the
 * challenge events for display, and walks the campaign chain against an account. The text path
 * runs from the event choice to the event's first condition with a text id and on to the
 * localiser, which is shared by the whole process. The tutorial functions take no account and work
 * on the session's current one, so it has to be set before they are called.
 */
#include "quests/mission_utils.h"

#include <algorithm>
#include <stdexcept>

#include "account/account_data.h"
#include "account/account_game_utils.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "protocol/core/protocol_session.h"

namespace Utils {

using BrasskeepServer::AccountData;
using BrasskeepServer::AccountGameUtils;
using BrasskeepServer::ProtocolSession;

namespace {

QuestConditionLocalizer& Localizer() {
    static QuestConditionLocalizer localizer;
    return localizer;
}

AccountData& RequireAccount() {
    AccountData* account = ProtocolSession::CurrentAccount();
    if (account == nullptr) {
        throw std::logic_error("No account is held");
    }
    return *account;
}

}  // namespace

QuestConditionLocalizer SetQuestConditionLocalizer(QuestConditionLocalizer localizer) {
    // After the swap the parameter holds the previous localiser, so the caller gets it back and
    // can reinstall it later.
    std::swap(Localizer(), localizer);
    return localizer;
}

std::string LocalizeQuestCondition(const QuestCondition& condition, const QuestEventManager& manager) {
    if (Localizer()) {
        return Localizer()(condition, manager);
    }
    return condition.GetTextId().empty() ? condition.ToString() : condition.GetTextId();
}

std::string CreateObjectivesText(const QuestEventManager& mgr, bool victoryQuest, bool useConditionText) {
    const QuestEvent* picked = nullptr;
    for (const auto& e : mgr.GetEvents()) {
        // A victory event fits whether or not it is active. On the other side, a complete event
        // that is not reusable still fits while it stays active.
        const bool fits = victoryQuest
                              ? e->IsVictoryQuest()
                              : e->IsActive() && e->isShowAsObjective && (!e->isReusable || !e->IsComplete());
        if (fits) {
            picked = e.get();
            break;
        }
    }
    if (picked == nullptr) {
        return {};
    }
    return useConditionText ? CreateInMissionObjectiveText(picked, mgr) : picked->GetTextId();
}

std::string CreateMissionObjectiveForMissionInfo(const QuestEventManager& questEventManager) {
    return CreateObjectivesText(questEventManager, false, false);
}

std::string CreateInMissionObjectiveText(const QuestEvent* questEvent, const QuestEventManager& qManager) {
    if (questEvent == nullptr) {
        return {};
    }
    // Conditions without a text id are passed over, so the ToString fallback of
    // LocalizeQuestCondition is not reached from here.
    for (const auto& condition : questEvent->GetConditions()) {
        if (!condition->GetTextId().empty()) {
            return LocalizeQuestCondition(*condition, qManager);
        }
    }
    return {};
}

std::vector<const QuestEvent*> GrabQuestEventsWithChallenges(const QuestEventManager& questEventManager,
                                                             const AccountData& account,
                                                             bool checkIsComplete) {
    std::vector<const QuestEvent*> events;
    for (const auto& e : questEventManager.GetEvents()) {
        if (e->IsChallenge()) {
            events.push_back(e.get());
        }
    }
    // The stable sort keeps the script's order within the completed and the open group.
    std::ranges::stable_sort(events, [&account](const QuestEvent* a, const QuestEvent* b) {
        return account.IsChallengeCompleted(*a) && !account.IsChallengeCompleted(*b);
    });
    if (events.empty() || (events.front()->IsVictoryQuest() && events.front()->IsComplete())) {
        return events;
    }
    const auto victory = std::ranges::find_if(events, [checkIsComplete](const QuestEvent* e) {
        return e->IsVictoryQuest() && (!checkIsComplete || e->IsComplete());
    });
    if (victory != events.end()) {
        // Only the victory event jumps; those before it move back by one and keep their order: a,
        // b, v, c becomes v, a, b, c.
        std::rotate(events.begin(), victory, victory + 1);
    }
    return events;
}

std::int32_t FindLastMission(const AccountData& account) {
    std::int32_t last = 0;
    const auto chain = BrasskeepServer::GameData::MissionsDB::GetMissionsChain();
    for (const std::int32_t id : *chain) {
        if (!account.IsMissionAvailable(BrasskeepServer::GameData::MissionsDB::Get(id))) {
            // The walk stops at the first closed mission, even if a later one is open: for a chain
            // 3, 5, 8 with 5 closed the result is 3.
            break;
        }
        last = id;
    }
    return last;
}

void SetTutorialCompleted(int tutorialIndex) {
    AccountGameUtils::SetTutorialCompleted(RequireAccount(), tutorialIndex);
}

void SetTutorialPhaseCompleted(int tutorialIndex, int phaseIndex, bool complete) {
    AccountGameUtils::SetTutorialPhaseCompleted(RequireAccount(), tutorialIndex, phaseIndex, complete);
}

bool IsTutorialCompleted(int tutorialIndex) {
    const AccountData* account = ProtocolSession::CurrentAccount();
    return account == nullptr || AccountGameUtils::IsTutorialCompleted(*account, tutorialIndex);
}

bool IsTutorialPhaseCompleted(int tutorialIndex, int phaseIndex) {
    return AccountGameUtils::IsTutorialPhaseCompleted(RequireAccount(), tutorialIndex, phaseIndex);
}

}  // namespace Utils
