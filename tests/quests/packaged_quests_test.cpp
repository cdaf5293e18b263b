// The quest scripts of our own content, as the build packaged them, load on their levels, pass the
// script check and name only units, zones and spawners their levels have.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/files/local_files.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "quests/quest_event_manager.h"
#include "rules/gameevents/game_event.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/packaged_table.h"

namespace BrasskeepServer::QuestEvents {
namespace {

using Type = QuestEffect::Type;
using CType = QuestCondition::Type;

class PackagedQuestsTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        GameData::CardsDB cards;
        GameData::DecksDB decks;
        GameData::UnitsDB unitsTable;
        BrasskeepTest::LoadPackagedTable(cards);
        BrasskeepTest::LoadPackagedTable(decks);
        BrasskeepTest::LoadPackagedTable(unitsTable);
        BrasskeepTest::LoadPackagedTable(GameData::RewardsDB::Instance());
    }
    void TearDown() override {
        GameData::RewardsDB::Instance().Clear();
        RulesTables::TearDown();
    }

    // The level of the scene with its quest manager and the packaged script loaded.
    std::unique_ptr<LevelData> Load(const std::string& scene) {
        const std::unique_ptr<MemoryStream> levelFile = Utils::LoadBinary("/Export/" + scene);
        EXPECT_NE(levelFile, nullptr) << scene;
        auto level = std::make_unique<LevelData>(account, nullptr, nullptr);
        BinaryReader levelReader(levelFile->Remaining());
        level->Init(levelReader, false);
        QuestEventManager& manager = QuestEventManager::InstallOn(*level, &account);
        scriptFile = Utils::GetMissionQuestData(scene);
        EXPECT_NE(scriptFile, nullptr) << scene;
        BinaryReader reader(scriptFile->Remaining());
        manager.Load(reader);
        EXPECT_TRUE(reader.AtEnd()) << scene;
        return level;
    }

    AccountData account;
    std::unique_ptr<MemoryStream> scriptFile;
};

TEST_F(PackagedQuestsTest, BothScriptsLoadAndNameOnlyWhatTheirLevelsHave) {
    for (const std::string scene : {"foundry_gate", "coal_yards"}) {
        SCOPED_TRACE(scene);
        const std::unique_ptr<LevelData> level = Load(scene);
        const QuestEventManager& manager = *QuestEventManager::Of(level.get());
        ASSERT_FALSE(manager.GetEvents().empty());
        EXPECT_EQ(manager.GetVersion(), QuestEventManager::VERSION);

        // Zones, spawners, events, parameters and rewards.
        try {
            manager.CheckForPossibleErrors();
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }

        std::set<std::int32_t> unitIds;
        std::set<std::int32_t> spawnerIds;
        for (const ServerUnit* unit : level->GetUnits()) {
            unitIds.insert(unit->questObjectId);
        }
        for (const SpawnerData& spawner : level->GetSpawners()) {
            unitIds.insert(spawner.unitsQuestObjectId);
            spawnerIds.insert(spawner.questObjectId);
        }
        int victories = 0;
        for (const auto& e : manager.GetEvents()) {
            victories += e->IsVictoryQuest() ? 1 : 0;
            for (const auto& c : e->GetConditions()) {
                if (c->GetType() == CType::KillUnitWithQuestObjectId || c->GetType() == CType::UnitUseCard ||
                    c->GetType() == CType::UnitHealthPercentLessOrEqual) {
                    EXPECT_TRUE(unitIds.contains(c->Get(QuestCondition::KEY_QUEST_OBJECT_ID))) << e->name;
                }
            }
            for (const auto& f : e->GetEffects()) {
                switch (f->GetType()) {
                    case Type::KillUnitsWithQuestObjectId:
                    case Type::DamageUnitsWithQuestObjectId:
                    case Type::SetUnitStatsWithQuestObjectId:
                    case Type::InsertCardInDeckWithObjectId:
                    case Type::EquipCardWithObjectId:
                        EXPECT_TRUE(unitIds.contains(f->Get(QuestEffect::KEY_QUEST_OBJECT_ID))) << e->name;
                        break;
                    case Type::ShowTutorial:
                        if (f->Get(QuestEffect::KEY_QUEST_OBJECT_ID) != 0) {
                            EXPECT_TRUE(unitIds.contains(f->Get(QuestEffect::KEY_QUEST_OBJECT_ID)))
                                << e->name;
                        }
                        break;
                    case Type::AggressiveBehavior:
                        EXPECT_TRUE(spawnerIds.contains(f->Get(QuestEffect::KEY_QUEST_OBJECT_ID))) << e->name;
                        break;
                    default:
                        break;
                }
            }
        }
        EXPECT_EQ(victories, 1);
        EXPECT_FALSE(manager.GetGlobalParameters().empty());

        // The tool wrote them with the manager's own writer: writing them back changes nothing.
        BinaryWriter again;
        manager.Save(again);
        const auto packaged = scriptFile->Remaining();
        EXPECT_EQ(again.Bytes(), std::vector<std::uint8_t>(packaged.begin(), packaged.end()));
    }
}

TEST_F(PackagedQuestsTest, TheTutorialTeachesFromTheStartAndTheFenceZone) {
    const std::unique_ptr<LevelData> level = Load("foundry_gate");
    level->SetTeamsHumanity(
        std::make_shared<TeamsHumanity>(TeamsHumanity{{0, true}, {1, false}, {2, false}}));
    BrasskeepTest::RecordingEvents driver;
    level->AddGameEventsListener(&driver);
    ServerUnit* hero = level->CreateUnit(0, 101, 0, 1);
    ASSERT_NE(hero, nullptr);
    driver.lines.clear();
    driver.events.clear();

    level->SendGameEvent(std::make_shared<GameEvents::GameEvent>(GameEvents::GameEventType::MissionStart));
    level->SendGameEvent(std::make_shared<GameEvents::GameEnterTriggerZoneEvent>(
        GameEvents::GameEventType::EnterTriggerZone, 140, hero));

    EXPECT_EQ(driver.lines, (std::vector<std::string>{"GameMessage", "ShowTutorial", "MissionStart",
                                                      "ShowTutorial", "GameMessage", "ShowTutorial",
                                                      "ChallengeComplete", "EnterTriggerZone"}));
    const auto* hint = driver.events[5]->As<GameEvents::GameTutorialEvent>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->tutorialType, 2);
    EXPECT_EQ(hint->unitId, 111);
}

}  // namespace
}  // namespace BrasskeepServer::QuestEvents
