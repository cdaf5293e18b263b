#pragma once
// The reward of a human win outside rated matches: the card-action rewards collected during the
// battle and the rewards of the completed challenges, as the quest manager rolled them for the
// winner's account, joined into the mission-completed event's reward, with the challenges that
// count as completed and the experience they give. Authoritative side only; granting it to the
// account is the account rules' business (AccountUtils::GrantReward).

#include <cstdint>
#include <vector>

#include "protocol/events/lobby_events.h"

namespace BrasskeepServer {

class AccountData;

namespace GameData {
class MissionData;
}  // namespace GameData

namespace QuestEvents {
class QuestEventManager;
}  // namespace QuestEvents

namespace MissionRewards {

// collectedRewards: the reward ids of the card reward actions used, in collection order, each
// once. quests may be null (a battle without script): then nothing is paid. May draw (a reward
// the quest manager has not rolled is resolved now).
MissionCompletedEvent::Reward Calculate(const AccountData& account,
                                        const std::vector<std::int32_t>& collectedRewards,
                                        const QuestEvents::QuestEventManager* quests,
                                        const GameData::MissionData& mission);

}  // namespace MissionRewards

}  // namespace BrasskeepServer
