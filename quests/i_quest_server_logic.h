#pragma once
// What the quest scripting asks of the authoritative battle driver. The driver sits on the same
// layer and implements this; the quests include no header of it. The rules part of most effects
// reaches the driver as level events on the bus (spawns, kills, damage, cards, ratings, the end of
// the mission), so only values the script reads directly are here.

#include <cstdint>
#include <vector>

#include "rules/level/level_data.h"

namespace BrasskeepServer {
class AccountData;
}  // namespace BrasskeepServer

namespace BrasskeepServer::QuestEvents {

class IQuestServerLogic {
  public:
    virtual ~IQuestServerLogic() = default;
    // The battle's own value (Random: 1 to 999, drawn once per battle).
    virtual std::int32_t GetLevelSpecialParameter(LevelData::SpecialParameters parameter) const = 0;
    // The account of each registered user in the user map's order; null for a user without one.
    virtual std::vector<const AccountData*> GetUserAccounts() const = 0;
    // The account of the team's user; null when the team has no user or the user no account.
    virtual const AccountData* GetAccountByTeam(std::int32_t team) const = 0;

  protected:
    IQuestServerLogic() = default;
    IQuestServerLogic(const IQuestServerLogic&) = default;
    IQuestServerLogic& operator=(const IQuestServerLogic&) = default;
};

}  // namespace BrasskeepServer::QuestEvents
