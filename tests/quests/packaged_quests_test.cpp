// The quest scripts of our own content, as the build packaged them: every mission of the missions
// table has a level and a script, which loads on it, passes the script check and names only units,
// zones and spawners the level has; between them the scripts use every condition and effect the
// rules carry out; the tutorial's objectives can be reached in any order.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/files/local_files.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "quests/quest_event_manager.h"
#include "rules/gameevents/game_event.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/packaged_table.h"

namespace BrasskeepServer::QuestEvents {
namespace {

using Type = QuestEffect::Type;
using CType = QuestCondition::Type;

// Adds the packaged tables to the rules fixture, so the tests run against the content that ships
// and not against made-up cards and units.
class PackagedQuestsTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        // These three objects only serve the loading and end with SetUp. The content they load
        // stays available to the tests, which create units by id later on.
        GameData::CardsDB cards;
        GameData::DecksDB decks;
        GameData::UnitsDB unitsTable;
        BrasskeepTest::LoadPackagedTable(cards);
        BrasskeepTest::LoadPackagedTable(decks);
        BrasskeepTest::LoadPackagedTable(unitsTable);
        BrasskeepTest::LoadPackagedTable(GameData::RewardsDB::Instance());
        BrasskeepTest::LoadPackagedTable(GameData::MissionsDB::Instance());
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: first the tables added here, then those of the
        // base class.
        GameData::MissionsDB::Instance().Clear();
        GameData::RewardsDB::Instance().Clear();
        RulesTables::TearDown();
    }

    // The level of the scene with its quest manager and the packaged script loaded.
    std::unique_ptr<LevelData> Load(const std::string& scene) {
        const std::unique_ptr<MemoryStream> levelFile = Utils::LoadBinary("/Export/" + scene);
        EXPECT_NE(levelFile, nullptr) << scene;
        // The level is given the fixture's account, and the manager below gets its address. The
        // account outlives both, since the levels are locals of the tests.
        auto level = std::make_unique<LevelData>(account, nullptr, nullptr);
        BinaryReader levelReader(levelFile->Remaining());
        level->Init(levelReader, false);
        // Installed once the level is read and before the script is, because the script is loaded
        // into this manager.
        QuestEventManager& manager = QuestEventManager::InstallOn(*level, &account);
        // Kept in the fixture and not in a local, so that a test can still compare the packaged
        // bytes after loading.
        scriptFile = Utils::GetMissionQuestData(scene);
        EXPECT_NE(scriptFile, nullptr) << scene;
        BinaryReader reader(scriptFile->Remaining());
        manager.Load(reader);
        // Bytes left over would mean that the reader and the packaged format disagree on a field,
        // even if nothing threw.
        EXPECT_TRUE(reader.AtEnd()) << scene;
        return level;
    }

    // The tutorial's level and script, team 0 played by a person.
    std::unique_ptr<LevelData> LoadTutorial() {
        std::unique_ptr<LevelData> level = Load("foundry_gate");
        // The map lists all three teams, with only team 0 marked as human. Who plays a team
        // matters to the script's zone conditions, which look for units of players.
        level->SetTeamsHumanity(
            std::make_shared<TeamsHumanity>(TeamsHumanity{{0, true}, {1, false}, {2, false}}));
        return level;
    }

    // Taken from the missions table and not from a list in the test, so a mission added to the
    // table is covered without a change here. It needs the table that SetUp loads.
    static std::vector<std::string> Scenes() {
        std::vector<std::string> scenes;
        for (const auto& mission : GameData::MissionsDB::GetAll()) {
            scenes.push_back(mission->sceneName);
        }
        return scenes;
    }

    AccountData account;
    // The script of the latest Load. Each call replaces it, so a comparison with the packaged
    // bytes has to come before the next scene is loaded.
    std::unique_ptr<MemoryStream> scriptFile;
};

TEST_F(PackagedQuestsTest, EveryMissionsScriptLoadsAndNamesOnlyWhatItsLevelHas) {
    const std::vector<std::string> scenes = Scenes();
    // With an empty table the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        const std::unique_ptr<LevelData> level = Load(scene);
        const QuestEventManager& manager = *QuestEventManager::Of(level.get());
        ASSERT_FALSE(manager.GetEvents().empty());
        EXPECT_EQ(manager.GetVersion(), QuestEventManager::VERSION);

        // Zones, spawners, events, parameters and rewards.
        try {
            manager.CheckForPossibleErrors();
        } catch (const std::exception& error) {
            // Recorded as a failure instead of leaving the test, so the other checks and the
            // remaining scenes still run.
            ADD_FAILURE() << error.what();
        }

        std::set<std::int32_t> unitIds;
        std::set<std::int32_t> spawnerIds;
        for (const ServerUnit* unit : level->GetUnits()) {
            unitIds.insert(unit->questObjectId);
        }
        for (const SpawnerData& spawner : level->GetSpawners()) {
            // A script may name units that a spawner will bring later and that are not on the
            // level yet, so their id counts as known. The spawner's own id goes into a separate
            // set, because an effect that needs a spawner must not be satisfied by a unit.
            unitIds.insert(spawner.unitsQuestObjectId);
            spawnerIds.insert(spawner.questObjectId);
        }
        int victories = 0;
        for (const auto& e : manager.GetEvents()) {
            victories += e->IsVictoryQuest() ? 1 : 0;
            for (const auto& c : e->GetConditions()) {
                // Only these three condition types are checked against the unit ids. The object id
                // of a zone condition, for instance, names a trigger zone and would fail here.
                if (c->GetType() == CType::KillUnitWithQuestObjectId || c->GetType() == CType::UnitUseCard ||
                    c->GetType() == CType::UnitHealthPercentLessOrEqual) {
                    EXPECT_TRUE(unitIds.contains(c->Get(QuestCondition::KEY_QUEST_OBJECT_ID))) << e->name;
                }
            }
            for (const auto& f : e->GetEffects()) {
                // The same key means different things for different effects: a unit for the first
                // group, a spawner for AggressiveBehavior. A new effect type that names a unit or
                // a spawner has to be added here, or the default branch lets it through unchecked.
                switch (f->GetType()) {
                    case Type::KillUnitsWithQuestObjectId:
                    case Type::DamageUnitsWithQuestObjectId:
                    case Type::SetUnitStatsWithQuestObjectId:
                    case Type::InsertCardInDeckWithObjectId:
                    case Type::EquipCardWithObjectId:
                        EXPECT_TRUE(unitIds.contains(f->Get(QuestEffect::KEY_QUEST_OBJECT_ID))) << e->name;
                        break;
                    case Type::ShowTutorial:
                        // An id of 0 means that the hint points at no unit, so there is nothing to
                        // look up.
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
        // Exactly one event per script may win the mission: with none it could not be won, and
        // with two this check fails as well.
        EXPECT_EQ(victories, 1);
        EXPECT_FALSE(manager.GetGlobalParameters().empty());

        // The tool wrote them with the manager's own writer: writing them back changes nothing.
        BinaryWriter again;
        manager.Save(again);
        // Load read the bytes through a reader of its own, which leaves the stream where it was,
        // so this is still the whole script.
        const auto packaged = scriptFile->Remaining();
        EXPECT_EQ(again.Bytes(), std::vector<std::uint8_t>(packaged.begin(), packaged.end()));
    }
}

TEST_F(PackagedQuestsTest, TheTutorialTeachesFromTheStartAndTheFenceZone) {
    const std::unique_ptr<LevelData> level = LoadTutorial();
    BrasskeepTest::RecordingEvents driver;
    level->AddGameEventsListener(&driver);
    ServerUnit* hero = level->CreateUnit(0, 101, 0, 1);
    ASSERT_NE(hero, nullptr);
    // Creating the hero may already have been recorded. Both lists are cleared together, so that
    // an index into the lines below is also the index of its event.
    driver.lines.clear();
    driver.events.clear();

    level->SendGameEvent(std::make_shared<GameEvents::GameEvent>(GameEvents::GameEventType::MissionStart));
    // Sends only the event for zone 140; the hero is not moved there. The script reacts to the
    // event, so no walking is needed.
    level->SendGameEvent(std::make_shared<GameEvents::GameEnterTriggerZoneEvent>(
        GameEvents::GameEventType::EnterTriggerZone, 140, hero));

    // The listener hears what the script sends in answer before it hears the event that caused it.
    // So MissionStart closes the first five lines and EnterTriggerZone the last seven. Swapping
    // two effects in the packaged script changes this list.
    EXPECT_EQ(driver.lines, (std::vector<std::string>{
                                "GameMessage", "ShowTutorial", "GameLog", "DamageUnitsWithQuestObjectId",
                                "MissionStart", "ShowTutorial", "GameLog", "GameMessage", "GameMessage",
                                "ShowTutorial", "ChallengeComplete", "EnterTriggerZone"}));
    // The analytics hear the zones entered.
    for (const std::size_t k : {2u, 6u}) {
        const auto* zone = driver.events[k]->As<GameEvents::GameLogEvent>();
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->logType, 0);
        EXPECT_EQ(zone->parameter, k == 2 ? 1 : 2);
    }
    // Index 9 is the last of the three ShowTutorial lines, the second one sent for the fence zone.
    const auto* hint = driver.events[9]->As<GameEvents::GameTutorialEvent>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->tutorialType, 2);
    EXPECT_EQ(hint->unitId, 111);
}

// The types no packaged script uses, each with the reason. A type our rules carry out belongs in a
// script; one that gets a script leaves this list.
TEST_F(PackagedQuestsTest, EveryConditionAndEffectTheRulesCarryOutIsUsedByAScript) {
    // Only the keys are looked up; the texts give the reason to whoever edits the list.
    const std::map<CType, std::string> conditionsLeftOut = {{CType::None, "no condition"}};
    const std::map<Type, std::string> effectsLeftOut = {
        {Type::None, "no effect"},
        {Type::ActivateQuestObject, "quest objects belong to level scenes, which do not exist yet"},
        {Type::DeactivateQuestObject, "quest objects belong to level scenes, which do not exist yet"},
        {Type::SetMovesGlobalParameter, "nothing carries it out"},
        {Type::AddSkulls, "nothing carries it out"},
        {Type::TestRestartLevel, "a test hook: nothing restarts a level"},
    };
    // Gathered over all scenes together, since a type needs to appear in just one script.
    std::set<CType> conditions;
    std::set<Type> effects;
    for (const std::string& scene : Scenes()) {
        const std::unique_ptr<LevelData> level = Load(scene);
        for (const auto& e : QuestEventManager::Of(level.get())->GetEvents()) {
            for (const auto& c : e->GetConditions()) {
                conditions.insert(c->GetType());
            }
            for (const auto& f : e->GetEffects()) {
                effects.insert(f->GetType());
            }
        }
    }
    std::vector<std::string> unused;
    std::vector<std::string> listedButUsed;
    // Goes through the types by number from 0 up to and including TYPE_LAST, so a type added
    // behind that constant is seen only once the constant moves too.
    for (int n = 0; n <= QuestCondition::TYPE_LAST; ++n) {
        const auto type = static_cast<CType>(n);
        const bool left = conditionsLeftOut.contains(type);
        // Two cases are wrong and both make the sides equal: used and listed (true, true), or
        // neither used nor listed (false, false). CType::None is unused but listed, false against
        // true, so it is not reported.
        if (conditions.contains(type) == left) {
            (left ? listedButUsed : unused).push_back("condition " + std::string(EnumName(type)));
        }
    }
    for (int n = 0; n <= QuestEffect::TYPE_LAST; ++n) {
        const auto type = static_cast<Type>(n);
        const bool left = effectsLeftOut.contains(type);
        if (effects.contains(type) == left) {
            (left ? listedButUsed : unused).push_back("effect " + std::string(EnumName(type)));
        }
    }
    // The lists are compared as a whole, so one failing run names every type concerned and not
    // just the first.
    EXPECT_EQ(unused, std::vector<std::string>{}) << "used by no packaged script";
    EXPECT_EQ(listedButUsed, std::vector<std::string>{}) << "used, yet listed as left out";
}

// The tutorial is won whether the squad reaches the fence before or after its first kill: no
// objective waits for another that may already be behind it.
TEST_F(PackagedQuestsTest, TheTutorialIsWonWhateverTheOrderOfFenceAndFirstKill) {
    for (const bool fenceFirst : {true, false}) {
        SCOPED_TRACE(fenceFirst ? "fence first" : "kill first");
        // A fresh level for each order, because events and their counters keep what the first run
        // did to them.
        const std::unique_ptr<LevelData> level = LoadTutorial();
        ServerUnit* hero = level->CreateUnit(0, 101, 0, 1);
        // The first argument is the id by which the script knows the unit. The tutorial hint for
        // the fence zone points at this same 111.
        ServerUnit* gang = level->CreateUnit(111, 401, 1, 1);
        ServerUnit* gate = level->CreateUnit(121, 302, 1, 1);
        ASSERT_NE(gate, nullptr);
        const auto send = [&](std::shared_ptr<GameEvents::GameEvent> e) {
            level->SendGameEvent(std::move(e));
        };
        const auto fence = [&] {
            send(std::make_shared<GameEvents::GameEnterTriggerZoneEvent>(
                GameEvents::GameEventType::EnterTriggerZone, 140, hero));
        };
        // No damage is dealt: the script learns of a death only through the event, so this is all
        // it needs.
        const auto died = [&](ServerUnit* unit) {
            send(std::make_shared<GameEvents::GameUnitEvent>(GameEvents::GameEventType::UnitDied, unit));
        };
        send(std::make_shared<GameEvents::GameEvent>(GameEvents::GameEventType::MissionStart));
        if (fenceFirst) {
            fence();
            died(gang);
        } else {
            died(gang);
            fence();
        }
        // The script needs these turns to get as far as the gate, whichever order came before.
        for (int turn = 0; turn < 3; ++turn) {
            level->NewTurn();
        }
        // The reload turn has called the gate's guards; one of them down clears the gate.
        EXPECT_FALSE(QuestEventManager::Of(level.get())->IsWonMission());
        // The mission was still open just before, so it is this one death that wins it, in both
        // orders.
        died(gate);
        EXPECT_TRUE(QuestEventManager::Of(level.get())->IsWonMission());
    }
}

}  // namespace
}  // namespace BrasskeepServer::QuestEvents
