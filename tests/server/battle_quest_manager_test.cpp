#include "server/battle_quest_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/io/binary_writer.h"
#include "rules/gameevents/game_event.h"
#include "tests/quests/quest_test_support.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/server/server_fixtures.h"
#include "tests/support/reward_lines.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer {
namespace {

using GameEvents::GameEvent;
using GameEvents::GameEventType;
using Ids = std::vector<std::int32_t>;

constexpr const char* kOneUnit = R"({"cells": ["..."], "units": [{"cell": [0, 0], "team": 0, "unit": 7}]})";

class ScopedRealQuestScripts {
  public:
    ScopedRealQuestScripts()
        : previous_(ServerGameLogic::SetQuestScriptFactory(BattleQuestManager::Factory())) {}
    ~ScopedRealQuestScripts() { ServerGameLogic::SetQuestScriptFactory(std::move(previous_)); }
    ScopedRealQuestScripts(const ScopedRealQuestScripts&) = delete;
    ScopedRealQuestScripts& operator=(const ScopedRealQuestScripts&) = delete;

  private:
    ServerGameLogic::QuestScriptFactory previous_;
};

// A quest file of one reusable challenge (4) that pays reward 30 once anything happens.
std::vector<std::uint8_t> OneChallengeFile() {
    auto level = BrasskeepTest::MakeLevel("...");
    QuestEvents::QuestEventManager& script = QuestEvents::QuestEventManager::InstallOn(*level, nullptr);
    QuestEvents::QuestEvent& e = BrasskeepTest::AddEvent(script, "challenge");
    e.challengeId = 4;
    e.isReusable = true;
    e.AddEffect(BrasskeepTest::Effect(QuestEvents::QuestEffect::Type::Reward,
                                      {{QuestEvents::QuestEffect::KEY_STR_REWARD_ID, "30"}}));
    BinaryWriter writer;
    script.Save(writer);
    return writer.Take();
}

class BattleQuestManagerTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(7)});
        BrasskeepTest::AddRecord<GameData::RewardsDB>(
            BrasskeepTest::RewardLine(1, 30, GameData::RewardType::Credits, 100));
        BrasskeepTest::AddRecord<GameData::RewardsDB>(
            BrasskeepTest::RewardLine(2, 30, GameData::RewardType::Parts, 50));
        account.id = 5;
        account.level = 1;
    }

    BrasskeepTest::ScopedTables<GameData::RewardsDB> tables;
    ScopedRealQuestScripts scripts;
    AccountData account;
};

TEST_F(BattleQuestManagerTest, TheBattleLoadsItsQuestFileRollsTheRewardsAndPaysThemAtTheEnd) {
    const std::vector<std::uint8_t> levelBytes = BrasskeepTest::LevelBytes(kOneUnit);
    const std::vector<std::uint8_t> questBytes = OneChallengeFile();
    BrasskeepTest::ScopedRandom random{417};
    BrasskeepTest::TestBattle battle(account, {true, false});
    BinaryReader levelReader(levelBytes);
    BinaryReader questReader(questBytes);

    battle.driver.Init(levelReader, &questReader, nullptr);

    ASSERT_EQ(battle.users[0]->Lines().size(), 1u);
    EXPECT_NE(battle.users[0]->Lines()[0].find("challenge rewards 1, card-action rewards 0"),
              std::string::npos)
        << battle.users[0]->Lines()[0];
    const auto rolled = battle.driver.GetCalculatedRewards(CalculatedRewardsType::Challenges);
    ASSERT_TRUE(rolled.has_value());
    ASSERT_NE(rolled->find(4), nullptr);
    EXPECT_EQ(rolled->find(4)->size(), 2u);

    LevelData& level = battle.Level();
    for (int n = 0; n < 2; ++n) {
        level.SendGameEvent(std::make_shared<GameEvents::GameRewardEvent>(GameEventType::RewardCollected, 40,
                                                                          -1, std::nullopt));
    }
    level.SendGameEvent(std::make_shared<GameEvent>(GameEventType::MissionStart));
    EXPECT_EQ(battle.driver.GetCollectedRewards(), (Ids{40}));

    const MissionCompletedEvent::Reward reward = battle.driver.GetReward(0);
    EXPECT_EQ(reward.cash, (Ids{100, 50, 0, 0, 0}));
    EXPECT_EQ(reward.completedChallenges, (Ids{4}));  // reusable: counted in any mission
    EXPECT_EQ(reward.xp, 0);                          // not a campaign mission
}

}  // namespace
}  // namespace BrasskeepServer
