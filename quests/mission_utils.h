#pragma once
// Utils: the objective texts of a level's quest script, the order of its challenges, the last
// campaign mission open to an account and the account's tutorial flags (on the request facade's
// account, ProtocolSession::CurrentAccount).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quests/quest_event_manager.h"

namespace BrasskeepServer {
class AccountData;
}  // namespace BrasskeepServer

namespace Utils {

using BrasskeepServer::QuestEvents::QuestCondition;
using BrasskeepServer::QuestEvents::QuestEvent;
using BrasskeepServer::QuestEvents::QuestEventManager;

// The user interface's localisation of a condition's objective line. Until one is installed, a
// condition without text id gives its own text and one with a text id gives the id.
using QuestConditionLocalizer = std::function<std::string(const QuestCondition&, const QuestEventManager&)>;
QuestConditionLocalizer SetQuestConditionLocalizer(QuestConditionLocalizer localizer);
std::string LocalizeQuestCondition(const QuestCondition& condition, const QuestEventManager& manager);

// The objective of the script: the first victory event (victoryQuest) or the first active event
// shown as objective that is not a complete reusable one; its first condition's localised line
// (useConditionText) or its own text id. Empty when there is none.
std::string CreateObjectivesText(const QuestEventManager& mgr, bool victoryQuest, bool useConditionText);
std::string CreateMissionObjectiveForMissionInfo(const QuestEventManager& questEventManager);
// The localised line of the event's first condition with a text id; empty without one (or event).
std::string CreateInMissionObjectiveText(const QuestEvent* questEvent, const QuestEventManager& qManager);
// The challenge events, those the account completed first, then a victory event at the front
// (a complete one with checkIsComplete).
std::vector<const QuestEvent*> GrabQuestEventsWithChallenges(const QuestEventManager& questEventManager,
                                                             const BrasskeepServer::AccountData& account,
                                                             bool checkIsComplete);

// The last mission of the campaign chain before the first one the account cannot play; 0 when
// the first is already closed or the chain is empty.
std::int32_t FindLastMission(const BrasskeepServer::AccountData& account);
inline void UpdateRandomMissions(const BrasskeepServer::AccountData&, int) {}

// On the request facade's account. IsTutorialCompleted is true without an account; the others need
// one (std::logic_error without). Bad indexes throw "Wrong parameters: tutorialIndex=...".
void SetTutorialCompleted(int tutorialIndex);
void SetTutorialPhaseCompleted(int tutorialIndex, int phaseIndex, bool complete);
bool IsTutorialCompleted(int tutorialIndex);
bool IsTutorialPhaseCompleted(int tutorialIndex, int phaseIndex);

}  // namespace Utils
