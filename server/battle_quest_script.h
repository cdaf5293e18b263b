#pragma once
// A battle's quest script as the battle driver uses it. The quest manager implements it and
// installs a factory with ServerGameLogic::SetQuestScriptFactory; without one a battle has no
// quest script. The level owns the script (it hears every level event first); the driver only
// looks at it.

#include <cstdint>

#include "foundation/io/binary_reader.h"
#include "protocol/events/lobby_events.h"
#include "rules/level/level_hooks.h"

namespace BrasskeepServer {

// ILevelQuestManager is a virtual base, so the quest manager itself can be the script.
class IBattleQuestScript : public virtual ILevelQuestManager {
  public:
    // Reads the level's quest events from the reader's position.
    virtual void Load(BinaryReader& reader) = 0;
    // Rolls the challenge rewards of every registered account, once the script is loaded.
    virtual void PrecalculateAllChallengeRewards() = 0;
    // The rewards calculated for the account of the team's user, by reward key; empty when that
    // team has no user or its account has none.
    virtual RewardsByKey GetCalculatedRewardsForTeam(std::int32_t team, CalculatedRewardsType type) const = 0;
};

}  // namespace BrasskeepServer
