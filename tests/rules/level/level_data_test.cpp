/*
 * Exercises LevelData: its units and their ids, the lists by team, the turn counter, the event
 * listeners and the filling from a LevelFile. Creating a unit takes two steps: CreateUnit builds
 * it and spends an id, while UnitCreated enters it in the lists and raises the event, so a unit
 * without the second step is missing from both. Recording doubles turn calls into lines of text,
 * which lets a test compare their order. The Init tests check that a refused file leaves the level
 * empty and still usable.
 */
#include "rules/level/level_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "rules/gameevents/game_event.h"
#include "tests/rules/support/level_stubs.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeLevel;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::RecordingEvents;
using Lines = std::vector<std::string>;

// Keeps one line per call, in call order. A RecordingQuests can write into the same vector, which
// makes the order between the two listeners visible.
class RecordingServerLogic final : public BrasskeepTest::StubServerLogic {
  public:
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        lines.push_back("logic " + std::string(EnumName(e->id)));
    }
    void AddKillUnitsEvent(std::int32_t unitId, bool forGameEvent) override {
        // The flag shows only as a suffix: unit 3 gives "kill 3 game" when it is set and "kill 3"
        // when not.
        lines.push_back("kill " + std::to_string(unitId) + (forGameEvent ? " game" : ""));
    }
    void AddSpawnedUnitEvent(const SpawnedUnitReport& report) override {
        lines.push_back("spawned " + std::to_string(report.unitId));
    }
    std::vector<std::string> lines;
};

class RecordingQuests final : public BrasskeepTest::StubQuestManager {
  public:
    // Keeps a reference to the caller's vector, so the vector must outlive this object; the test
    // declares its logic before the level for that reason.
    explicit RecordingQuests(std::vector<std::string>& out) : lines(out) {}
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        lines.push_back("quest " + std::string(EnumName(e->id)));
    }
    std::int32_t GetCreepsLevelDelta() const override { return 0; }
    std::vector<std::string>& lines;
};

class LevelDataTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        // Template 8 is the mine that the land mine list needs. Tests that want other templates
        // set the table again.
        GameData::UnitsDB::SetItems({MakeUnitData(7), MakeUnitData(8, UnitType::Mine)});
    }
};

TEST_F(LevelDataTest, CreepsLevelTakesTheMissionsMinimumThenItsMaximum) {
    struct Case {
        int account, min, max, expected;
    };
    // The maximum has the last word: in the first case 1 is raised to 5 and then cut to 3. A
    // maximum of 0 sets no limit, so the second case stays at 5. In the last one 6 already lies
    // between 5 and 8 and is kept.
    const Case cases[] = {{1, 5, 3, 3}, {1, 5, 0, 5}, {9, 0, 3, 3}, {4, 0, 0, 4}, {6, 5, 8, 6}};
    for (const Case& c : cases) {
        AccountData account;
        account.level = c.account;
        GameData::MissionData mission;
        mission.minCreepsLevel = c.min;
        mission.maxCreepsLevel = c.max;
        EXPECT_EQ(LevelData(account, &mission, nullptr).GetCreepsLevel(), c.expected)
            << c.account << " " << c.min << " " << c.max;
    }
    AccountData account;
    account.level = 2;
    // Without a mission there are no bounds, and the account's level is used as it is.
    EXPECT_EQ(LevelData(account, nullptr, nullptr).GetCreepsLevel(), 2);
}

TEST_F(LevelDataTest, QuestManagerHearsEveryEventBeforeTheServerLogic) {
    AccountData account;
    RecordingServerLogic logic;
    LevelData level(account, nullptr, &logic);
    EXPECT_TRUE(level.isServerSide);
    EXPECT_EQ(level.GetServerLogic(), &logic);
    // Installed after the constructor has taken the server logic, yet its line comes first: the
    // order of hearing does not follow the order of arrival.
    level.SetQuestEventManager(std::make_unique<RecordingQuests>(logic.lines));
    level.NewTurn();
    EXPECT_EQ(logic.lines, (Lines{"quest NewTurn", "logic NewTurn"}));
    // The counter starts at 1, so a single NewTurn makes it 2.
    EXPECT_EQ(level.GetCurrentTurn(), 2);

    // With this constructor the side follows from the server logic: a null one makes the level a
    // replica.
    LevelData replica(account, nullptr, nullptr);
    EXPECT_FALSE(replica.isServerSide);
    EXPECT_EQ(replica.GetGameEventsListeners().size(), 1u);  // the quest slot only
}

TEST_F(LevelDataTest, UnitIdsGrowFromOneAndAreNeverReused) {
    auto level = MakeLevel("...");
    RecordingEvents events;
    level->AddGameEventsListener(&events);
    ServerUnit* a = level->CreateUnit(5, 7, 0, 1);
    a->SetCell(level->GetCell(0, 0));
    level->UnitCreated(a);
    ServerUnit* b = level->CreateUnit(5, 7, 1, 1);
    level->UnitCreated(b);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    level->RemoveUnit(1);
    // Id 1 is free again, but the counter goes on from 2 to 3.
    EXPECT_EQ(level->CreateUnit(0, 7, 0, 1)->id, 3);
    EXPECT_EQ(level->FindUnit(1), nullptr);
    EXPECT_EQ(level->FindUnit(2), b);
    // Both units were made with quest object id 5. With the first removed, the search has to find
    // the second.
    EXPECT_EQ(level->FindUnitByQuestObjectId(5), b);
    // Three units have been created by now, but UnitCreated was called for two of them.
    EXPECT_EQ(std::ranges::count(events.lines, std::string("UnitCreated")), 2);
    // The removed unit has left its cell but still lives with the level.
    EXPECT_EQ(a->GetCell(), nullptr);
    EXPECT_FALSE(level->GetCell(0, 0)->IsBusy());
    // The team's list stays when its last unit leaves, so the answer is an empty list and not
    // null. Unit 3 is of team 0 too, but it was not passed to UnitCreated and so is not in it.
    EXPECT_EQ(level->GetUnitsOfTeam(0)->size(), 0u);
    // An unknown template creates nothing and spends no id.
    BrasskeepTest::CaptureLog log;
    EXPECT_EQ(level->CreateUnit(0, 99, 0, 1), nullptr);
    EXPECT_EQ(level->CreateUnit(0, 7, 0, 1)->id, 4);
}

// Template 9's death card is not in the cards table.
GameData::UnitData WithMissingDeathCard() {
    GameData::UnitData data = MakeUnitData(9);
    data.deathCard = 41;
    return data;
}

// Here the template exists but building the unit throws, instead of answering null as for an
// unknown template. The next unit still gets id 1, so the counter must not move before the unit is
// complete.
TEST_F(LevelDataTest, AFailedCreationSpendsNoUnitId) {
    GameData::UnitsDB::SetItems({MakeUnitData(7), WithMissingDeathCard()});
    auto level = MakeLevel("..");
    EXPECT_THROW(level->CreateUnit(0, 9, 0, 1), std::exception);
    EXPECT_EQ(level->CreateUnit(0, 7, 0, 1)->id, 1);
}

TEST_F(LevelDataTest, APrePlacedUnitTheTablesCannotBuildLeavesTheLevelEmpty) {
    GameData::UnitsDB::SetItems({MakeUnitData(7), WithMissingDeathCard()});
    LevelFile file;
    file.cellNumI = 2;
    file.cellNumJ = 1;
    file.cells = {{0, 0, false, CoverType::None, false}, {1, 0, false, CoverType::None, false}};
    file.links = {{0, 0, 1, 0}};
    LevelFile::Spawner spawner;
    spawner.questObjectId = 40;
    spawner.cells = {{1, 0, UnitDirection::Up}};
    file.spawners = {spawner};
    // The first unit can be built and the second cannot. The failure thus comes when part of the
    // work has succeeded, and the level may keep neither that first unit nor the spawner or the
    // zone.
    file.units = {{50, 0, 0, 1, UnitDirection::Up, 7, 0, BrainTypes::BehaviorType::Standing},
                  {51, 1, 0, 1, UnitDirection::Up, 9, 0, BrainTypes::BehaviorType::Standing}};
    file.zones = {{60, false, {{0, 0}}}};
    AccountData account;
    RecordingServerLogic logic;
    LevelData level(account, nullptr, &logic);
    try {
        level.Init(file, false);
        FAIL() << "a unit without its death card was built";
    } catch (const std::exception& e) {
        // The text names the record and its template and then carries the inner error, so the
        // faulty unit can be found in the level.
        EXPECT_STREQ(e.what(),
                     "Level unit (questObjectId: 51, unit data 9) cannot be built: Requested card does not "
                     "exits: 41");
    }
    EXPECT_FALSE(level.map.IsBuilt());
    EXPECT_TRUE(level.GetSpawners().empty());
    EXPECT_TRUE(level.GetUnits().empty());
    EXPECT_TRUE(level.GetTriggerZones().empty());
    // Nothing was reported for the first unit either, so a listener does not hear of a unit that
    // the level then lacks.
    EXPECT_TRUE(logic.lines.empty());
    // Not even the unit that could be built has cost an id.
    EXPECT_EQ(level.CreateUnit(0, 7, 0, 1)->id, 1);
    // A saved game brings its own units, so their templates are not asked for.
    LevelData saved(account, nullptr, &logic);
    saved.Init(file, true);
    EXPECT_EQ(saved.GetSpawners().size(), 1u);
}

TEST_F(LevelDataTest, ASpawnerOfAUnitTheTableLacksIsRefusedBeforeTheLevelTakesAnything) {
    GameData::UnitsDB::SetItems({MakeUnitData(7)});
    LevelFile file;
    file.cellNumI = 1;
    file.cellNumJ = 1;
    file.cells = {{0, 0, false, CoverType::None, false}};
    LevelFile::Spawner spawner;
    spawner.questObjectId = 40;
    spawner.cells = {{0, 0, UnitDirection::Up}};
    // Template 7 is known and 77 is not: one unknown entry among good ones refuses the whole file.
    // The levels and weights below run parallel to this list, one entry for each unit.
    spawner.units = {7, 77};
    spawner.unitsLevel = {1, 1};
    spawner.unitsWeight = {1, 1};
    file.spawners = {spawner};
    AccountData account;
    RecordingServerLogic logic;
    // A saved game's spawners spawn later too.
    for (const bool isSavedGame : {false, true}) {
        LevelData level(account, nullptr, &logic);
        // The flag makes no difference here, unlike for placed units, whose templates are not
        // asked for when a saved game is loaded.
        EXPECT_EQ(BrasskeepTest::ErrorOf([&] { level.Init(file, isSavedGame); }),
                  "Spawner 40 names unit data 77 that the units table lacks")
            << isSavedGame;
        EXPECT_FALSE(level.map.IsBuilt());
        EXPECT_TRUE(level.GetSpawners().empty());
    }
}

TEST_F(LevelDataTest, UnitsByTeamKeepFirstAppearanceAndMinesAreListed) {
    auto level = MakeLevel("....");
    // The units get ids 1 to 4 in this order. Team 2 appears first and so stays ahead of team 0,
    // whatever their numbers; the mine is the second unit, hence id 2.
    for (const auto& [data, team] : std::vector<std::pair<int, int>>{{7, 2}, {8, 0}, {7, 2}, {7, 0}}) {
        ServerUnit* unit = level->CreateUnit(0, data, team, 1);
        level->UnitCreated(unit);
    }
    std::vector<int> teams;
    for (const auto& [team, list] : level->GetUnitsByTeam()) {
        teams.push_back(team);
    }
    EXPECT_EQ(teams, (std::vector<int>{2, 0}));
    EXPECT_EQ(level->GetUnitsOfTeam(2)->size(), 2u);
    ASSERT_EQ(level->GetLandMines().size(), 1u);
    EXPECT_EQ(level->GetLandMines()[0]->id, 2);
    // Removal has to clear the mine list as well as the general ones.
    level->RemoveUnit(2);
    EXPECT_TRUE(level->GetLandMines().empty());
}

TEST_F(LevelDataTest, RemovingAUnitWhoseTeamHasNoListLogsAndGoesOn) {
    auto level = MakeLevel("...");
    ServerUnit* unit = level->CreateUnit(0, 7, 1, 1);
    unit->SetCell(level->GetCell(1, 0));
    level->UnitCreated(unit);
    unit->team = 4;  // changed behind the level's back
    BrasskeepTest::CaptureLog log;
    // The unit is looked for under team 4, which has no list. That is logged as an error, but the
    // removal still has to finish: the unit leaves the level, its cell and the list of team 1.
    level->RemoveUnit(unit->id);
    EXPECT_EQ(log.Errors(), (Lines{"LevelData: level doesn't contain unit 1 in team 4"}));
    EXPECT_TRUE(level->GetUnits().empty());
    EXPECT_TRUE(level->GetUnitsOfTeam(1)->empty());  // nor is it left in its old team's list
    EXPECT_FALSE(level->GetCell(1, 0)->IsBusy());
    // Reading unit->id is allowed, as a removed unit lives on with its level. The id is no longer
    // found, so the call ends without a second error.
    level->RemoveUnit(unit->id);  // gone: nothing more
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(LevelDataTest, StartMissionTakesTheLowestTeamAndResetsTheTurn) {
    auto level = MakeLevel("...");
    RecordingEvents events;
    level->AddGameEventsListener(&events);
    // Moves the counter to 2, so that the reset to 1 by StartMission can be seen.
    level->NewTurn();
    level->StartMission();
    EXPECT_EQ(level->GetTeamForTurnCounter(), LevelData::NO_TEAM_FOR_TURN);
    EXPECT_EQ(level->GetCurrentTurn(), 1);

    // Team 1 must be chosen although team 3 is written first.
    level->SetTeamsHumanity(std::make_shared<TeamsHumanity>(TeamsHumanity{{3, false}, {1, true}}));
    level->StartMission();
    EXPECT_EQ(level->GetTeamForTurnCounter(), 1);
    EXPECT_TRUE(level->IsHuman(1));
    EXPECT_FALSE(level->IsHuman(3));
    // A team that the map does not name counts as not human, and a null unit below as not a
    // player's.
    EXPECT_FALSE(level->IsHuman(2));
    EXPECT_FALSE(level->IsPlayerUnit(nullptr));
    // StartMission sets the turn back without raising a NewTurn event; the one here comes from the
    // direct call.
    EXPECT_EQ(events.lines, (Lines{"NewTurn", "MissionStart", "MissionStart"}));
}

// The level holds on to the caller's map, so an entry added after SetTeamsHumanity shows at once.
// A caller that goes on changing its map changes the level's answers too.
TEST_F(LevelDataTest, HumanityMapIsSharedNotCopied) {
    auto level = MakeLevel("...");
    auto humanity = std::make_shared<TeamsHumanity>();
    level->SetTeamsHumanity(humanity);
    (*humanity)[0] = true;
    EXPECT_TRUE(level->IsHuman(0));
}

TEST_F(LevelDataTest, PvpComesFromTheInstalledSource) {
    auto level = MakeLevel(".");
    EXPECT_FALSE(level->IsPvp());
    // The source is static and so shared by all levels. The earlier one is kept and put back
    // below, or later tests would run as PvP.
    auto previous = LevelData::SetPvpSource([] { return true; });
    EXPECT_TRUE(level->IsPvp());
    LevelData::SetPvpSource(std::move(previous));
    EXPECT_FALSE(level->IsPvp());
}

}  // namespace
}  // namespace BrasskeepServer
