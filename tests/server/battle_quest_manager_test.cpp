/*
 * Runs whole battles against the real quest script to check how quest files are read, when they
 * are refused and what their challenges pay. A script is built in memory and saved to bytes; those
 * bytes and the level's bytes then go through the driver's Init, which either takes the script or
 * throws. The fixture swaps in the real script factory, which is global state, so it has to be in
 * place before a battle is initialised. The last test sends the script through a saved game
 * instead.
 */
#include "server/battle_quest_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/io/binary_writer.h"
#include "rules/gameevents/game_event.h"
#include "server/saved_game.h"
#include "tests/quests/quest_test_support.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/server/server_fixtures.h"
#include "tests/support/error_of.h"
#include "tests/support/reward_lines.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer {
namespace {

using GameEvents::GameEvent;
using GameEvents::GameEventType;
using Ids = std::vector<std::int32_t>;

// Three cells, one unit of team 0, and neither zones nor spawners, so a script that names one of
// those cannot be satisfied by this level.
constexpr const char* kOneUnit = R"({"cells": ["..."], "units": [{"cell": [0, 0], "team": 0, "unit": 7}]})";

// SetQuestScriptFactory hands back the factory it replaces; keeping that value and setting it
// again in the destructor restores the global state even when a test stops early on a failed
// ASSERT. A copy would restore it a second time, so copying is deleted.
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

// The same level with trigger zone 40 on its last two cells.
constexpr const char* kOneUnitAndZone =
    R"({"cells": ["..."], "units": [{"cell": [0, 0], "team": 0, "unit": 7}],
    "zones": [{"quest_object_id": 40, "rect": [1, 0, 2, 0]}]})";

// The quest file of a script that `write` makes, on a level that checks nothing.
std::vector<std::uint8_t> QuestFile(const std::function<void(QuestEvents::QuestEventManager&)>& write) {
    auto level = BrasskeepTest::MakeLevel("...");
    QuestEvents::QuestEventManager& script = QuestEvents::QuestEventManager::InstallOn(*level, nullptr);
    write(script);
    BinaryWriter writer;
    script.Save(writer);
    return writer.Take();
}

// A quest file of one reusable challenge (4) that pays reward 30 once anything happens.
std::vector<std::uint8_t> OneChallengeFile() {
    return QuestFile([](QuestEvents::QuestEventManager& script) {
        QuestEvents::QuestEvent& e = BrasskeepTest::AddEvent(script, "challenge");
        e.challengeId = 4;
        e.isReusable = true;
        // The reward id travels as text in the effect, while the rows of the rewards table are
        // made with the number 30.
        e.AddEffect(BrasskeepTest::Effect(QuestEvents::QuestEffect::Type::Reward,
                                          {{QuestEvents::QuestEffect::KEY_STR_REWARD_ID, "30"}}));
    });
}

class BattleQuestManagerTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(7)});
        // Two table rows share reward id 30, so one roll of that reward yields two lines: 100
        // credits and 50 parts.
        BrasskeepTest::AddRecord<GameData::RewardsDB>(
            BrasskeepTest::RewardLine(1, 30, GameData::RewardType::Credits, 100));
        BrasskeepTest::AddRecord<GameData::RewardsDB>(
            BrasskeepTest::RewardLine(2, 30, GameData::RewardType::Parts, 50));
        account.id = 5;
        account.level = 1;
    }

    BrasskeepTest::ScopedTables<GameData::RewardsDB> tables;
    // A member rather than a local, so the factory is already swapped when a test body builds its
    // battle and is put back after the body has ended.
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
    // The rolls are keyed by challenge id, not by reward id: entry 4 holds the two lines of reward
    // 30.
    const auto rolled = battle.driver.GetCalculatedRewards(CalculatedRewardsType::Challenges);
    ASSERT_TRUE(rolled.has_value());
    ASSERT_NE(rolled->find(4), nullptr);
    EXPECT_EQ(rolled->find(4)->size(), 2u);

    LevelData& level = battle.Level();
    // Collecting reward 40 twice must list it once. The fixture adds no row with id 40, and the
    // cash checked below comes from the challenge alone.
    for (int n = 0; n < 2; ++n) {
        level.SendGameEvent(std::make_shared<GameEvents::GameRewardEvent>(GameEventType::RewardCollected, 40,
                                                                          -1, std::nullopt));
    }
    // The challenge has no conditions, so a plain game event is enough to complete it; this must
    // happen before GetReward, which pays completed challenges.
    level.SendGameEvent(std::make_shared<GameEvent>(GameEventType::MissionStart));
    EXPECT_EQ(battle.driver.GetCollectedRewards(), (Ids{40}));

    const MissionCompletedEvent::Reward reward = battle.driver.GetReward(0);
    // Credits go to the first slot and parts to the second; the rest stay zero because reward 30
    // has no other rows.
    EXPECT_EQ(reward.cash, (Ids{100, 50, 0, 0, 0}));
    EXPECT_EQ(reward.completedChallenges, (Ids{4}));  // reusable: counted in any mission
    EXPECT_EQ(reward.xp, 0);                          // not a campaign mission
}

// What the level lacks would fail only inside a request that has already paid: the battle refuses
// it when it reads the script, and takes nothing.
TEST_F(BattleQuestManagerTest, AQuestFileNamingWhatTheLevelLacksIsRefusedBeforeTheBattleTakesIt) {
    using QuestEvents::QuestCondition;
    using QuestEvents::QuestEffect;
    using QuestEvents::QuestEvent;
    struct Case {
        // Used as the event's name too, so it turns up inside the expected message and ties a
        // failure to its case.
        const char* name;
        std::function<void(QuestEvent&)> fill;
        std::string error;
    };
    const Case cases[] = {
        {"spawner",
         [](QuestEvent& e) {
             e.AddEffect(BrasskeepTest::Effect(QuestEffect::Type::SpawnUnits,
                                               {{QuestEffect::KEY_QUEST_OBJECT_ID, 9}}));
         },
         "Quest events file: QuestEvent name: spawner effect: SpawnUnits : missing spawner with id: 9"},
        {"zone",
         [](QuestEvent& e) {
             e.AddCondition(BrasskeepTest::Condition(QuestCondition::Type::EnterTriggerZone,
                                                     {{QuestCondition::KEY_QUEST_OBJECT_ID, 40}}));
         },
         "Quest events file: QuestEvent name: zone: condition: EnterTriggerZone missing triggerZone with "
         "questObjectId: 40"},
        {"zone kill",
         [](QuestEvent& e) {
             e.AddEffect(BrasskeepTest::Effect(QuestEffect::Type::KillUnitsInTriggerZone,
                                               {{QuestEffect::KEY_QUEST_OBJECT_ID, 41}}));
         },
         "Quest events file: QuestEvent name: zone kill effect: KillUnitsInTriggerZone : missing triggerZone "
         "with id: 41"},
        {"event",
         [](QuestEvent& e) {
             // The file holds a single event and its id is 0, so 1 is the nearest id that is
             // missing.
             e.AddEffect(BrasskeepTest::Effect(QuestEffect::Type::ActivateQuestEvent,
                                               {{QuestEffect::KEY_EVENT_ID, 1}}));
         },
         "Quest events file: QuestEvent name: event effect: ActivateQuestEvent : missing quest event with "
         "id: 1"},
        // The battle has no scene: which scene objects exist is the client's to tell.
        {"scene object",
         [](QuestEvent& e) {
             e.AddEffect(BrasskeepTest::Effect(QuestEffect::Type::ActivateQuestObject,
                                               {{QuestEffect::KEY_QUEST_OBJECT_ID, 12}}));
             // Id 0 is this event itself, which shows that a reference within the file is accepted
             // when its target exists.
             e.AddEffect(BrasskeepTest::Effect(QuestEffect::Type::ActivateQuestEvent,
                                               {{QuestEffect::KEY_EVENT_ID, 0}}));
         },
         "no error"},
    };
    const std::vector<std::uint8_t> levelBytes = BrasskeepTest::LevelBytes(kOneUnit);
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> questBytes = QuestFile([&c](QuestEvents::QuestEventManager& script) {
            c.fill(BrasskeepTest::AddEvent(script, c.name));
        });
        BrasskeepTest::ScopedRandom random{417};
        BrasskeepTest::TestBattle battle(account, {true, false});
        BinaryReader levelReader(levelBytes);
        BinaryReader questReader(questBytes);

        EXPECT_EQ(BrasskeepTest::ErrorOf([&] { battle.driver.Init(levelReader, &questReader, nullptr); }),
                  c.error)
            << c.name;

        const bool accepted = c.error == "no error";
        // The manager is installed even after a refusal, but it holds no events, which shows that
        // the check runs before the script is taken over.
        EXPECT_EQ(QuestEvents::QuestEventManager::Of(&battle.Level())->GetEvents().size(), accepted ? 1u : 0u)
            << c.name;
        EXPECT_EQ(battle.users[0]->Lines().size(), accepted ? 1u : 0u) << c.name;  // the ready event
    }
}

// The saved game carries the script, while the zones come from the level file given at resume.
// Saving on the zoned level and resuming on one without the zone therefore breaks a reference that
// was good when it was saved.
TEST_F(BattleQuestManagerTest, ASavedGameWhoseScriptNamesWhatTheLevelLacksIsRefusedWhole) {
    const std::vector<std::uint8_t> zoned = BrasskeepTest::LevelBytes(kOneUnitAndZone);
    const std::vector<std::uint8_t> questBytes = QuestFile([](QuestEvents::QuestEventManager& script) {
        BrasskeepTest::AddEvent(script, "enter")
            .AddCondition(BrasskeepTest::Condition(QuestEvents::QuestCondition::Type::UnitsInTriggerZone,
                                                   {{QuestEvents::QuestCondition::KEY_QUEST_OBJECT_ID, 40}}));
    });
    // Three battles are built while this source is active: the original and the two resumed ones.
    BrasskeepTest::ScopedRandom random{417, 417, 417};
    BrasskeepTest::TestBattle original(account, {true, false});
    BinaryReader levelReader(zoned);
    BinaryReader questReader(questBytes);
    original.driver.Init(levelReader, &questReader, nullptr);
    original.driver.Start();
    const std::vector<std::uint8_t> saved = SavedGame::CreateSaveGame(original.driver);

    for (const bool hasZone : {true, false}) {
        const std::vector<std::uint8_t> levelBytes =
            BrasskeepTest::LevelBytes(hasZone ? kOneUnitAndZone : kOneUnit);
        BrasskeepTest::TestBattle resumed(account, {true, false});
        BinaryReader resumedLevel(levelBytes);
        BinaryReader savedReader(saved);
        // No quest file is passed, because the events are read back from the saved game.
        const std::string error =
            BrasskeepTest::ErrorOf([&] { resumed.driver.Init(resumedLevel, nullptr, &savedReader); });

        EXPECT_EQ(error, hasZone ? "no error"
                                 : "Quest events file: QuestEvent name: enter: condition: UnitsInTriggerZone "
                                   "missing triggerZone with questObjectId: 40");
        // The saved unit is the same in both runs; it is missing after the refusal because one bad
        // script reference rejects the units and the started flag as well.
        EXPECT_EQ(resumed.Level().GetUnits().size(), hasZone ? 1u : 0u);
        EXPECT_EQ(QuestEvents::QuestEventManager::Of(&resumed.Level())->GetEvents().size(),
                  hasZone ? 1u : 0u);
        EXPECT_EQ(resumed.driver.IsStarted(), hasZone);
    }
}

}  // namespace
}  // namespace BrasskeepServer
