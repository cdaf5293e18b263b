#pragma once
// The level's real quest manager as the battle's quest script: it sees the driver through
// IQuestServerLogic and answers the driver through IBattleQuestScript. The request facade (and a
// test) installs Factory() with ServerGameLogic::SetQuestScriptFactory. It refuses a script,
// from the quest file or a saved game, that names a spawner, trigger zone, quest event or
// parameter its level lacks, before the battle takes any of it.

#include <cstdint>
#include <vector>

#include "quests/i_quest_server_logic.h"
#include "quests/quest_event_manager.h"
#include "server/battle_quest_script.h"
#include "server/server_game_logic.h"

namespace BrasskeepServer {

namespace Detail {
// What the quest scripting reads of the driver; a base of the manager so that it exists before
// the manager is built with it.
class DriverForQuests : public QuestEvents::IQuestServerLogic {
  public:
    explicit DriverForQuests(const ServerGameLogic& driver) : driver_(driver) {}
    std::int32_t GetLevelSpecialParameter(LevelData::SpecialParameters parameter) const override;
    std::vector<const AccountData*> GetUserAccounts() const override;
    const AccountData* GetAccountByTeam(std::int32_t team) const override;

  private:
    const ServerGameLogic& driver_;
};
}  // namespace Detail

class BattleQuestManager final : private Detail::DriverForQuests,
                                 public QuestEvents::QuestEventManager,
                                 public IBattleQuestScript {
  public:
    BattleQuestManager(const AccountData& account, LevelData& level, const ServerGameLogic& driver);

    // The factory to install with ServerGameLogic::SetQuestScriptFactory.
    static ServerGameLogic::QuestScriptFactory Factory();

    void Load(BinaryReader& reader) override { QuestEventManager::Load(reader); }
    void PrecalculateAllChallengeRewards() override { QuestEventManager::PrecalculateAllChallengeRewards(); }
    RewardsByKey GetCalculatedRewardsForTeam(std::int32_t team, CalculatedRewardsType type) const override {
        return GetCalculatedRewarsdForTeam(team, type);
    }
};

}  // namespace BrasskeepServer
