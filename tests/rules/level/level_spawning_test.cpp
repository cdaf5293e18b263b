/*
 * Checks which units a level spawns, on which cells and from which random draws, and what happens
 * when units enter trigger zones or come into sight. The spawning tests build a LevelFile with
 * Grid and Spawner, script the random numbers in the order the level asks for them, and compare
 * the returned reports with the units in the level. A scripted number has its meaning only by its
 * place, so a change in the order of draws breaks these tests. The zone tests build on the same
 * fixture, move a walker with Step and read the events it causes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/level/spawn_utils.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeUnitData;
using BrasskeepTest::RecordingEvents;
using Lines = std::vector<std::string>;

// A 5 x 5 grid of free, four-way linked cells; (i, j) busy where the drawing says 'X'.
LevelFile Grid(const std::vector<std::pair<int, int>>& busy = {}) {
    LevelFile file;
    file.cellNumI = 5;
    file.cellNumJ = 5;
    for (std::uint8_t i = 0; i < 5; ++i) {
        for (std::uint8_t j = 0; j < 5; ++j) {
            const bool isBusy = std::ranges::find(busy, std::pair<int, int>{i, j}) != busy.end();
            file.cells.push_back({i, j, isBusy, CoverType::None, false});
            // Each pair of neighbours is linked once, towards the higher index. The level uses a
            // link both ways: in the busy-cell test it looks at (0, 0) from (1, 0).
            if (i + 1 < 5) {
                file.links.push_back({i, j, static_cast<std::uint8_t>(i + 1), j});
            }
            if (j + 1 < 5) {
                file.links.push_back({i, j, i, static_cast<std::uint8_t>(j + 1)});
            }
        }
    }
    return file;
}

LevelFile::Spawner Spawner(std::int32_t questObjectId, std::vector<LevelFile::SpawnCell> cells,
                           std::vector<std::int32_t> units, std::vector<std::int32_t> weights) {
    // Cell and unit indexes in a SpawnReport count into the lists given here, so the order of the
    // arguments matters to the tests. Those that need a player spawner or another count change the
    // result afterwards.
    LevelFile::Spawner spawner;
    spawner.questObjectId = questObjectId;
    spawner.team = 1;
    // One above the spawner's own id, so units of spawner 30 carry 31 and the two ids cannot be
    // mixed up unnoticed.
    spawner.unitsQuestObjectId = questObjectId + 1;
    spawner.spawnUnitsCount = 2;
    spawner.cells = std::move(cells);
    // Must come before units is moved from, or the size would be that of a moved-from vector.
    // Level 0 here comes out as unit level 1 on the spawned unit.
    spawner.unitsLevel = std::vector<std::int32_t>(units.size(), 0);
    spawner.units = std::move(units);
    spawner.unitsWeight = std::move(weights);
    return spawner;
}

// Gives the ranges the level asked for, such as Next(0, 8), and not the numbers it got, so a test
// can see how many choices were open at each draw.
std::vector<std::string> Requests(const BrasskeepTest::ScopedRandom& random) {
    std::vector<std::string> lines;
    for (const BrasskeepTest::DrawRequest& r : random.Requests()) {
        lines.push_back(r.ToString());
    }
    return lines;
}

std::vector<std::string> Entries(const std::vector<SpawnReport>& reports) {
    std::vector<std::string> lines;
    for (const SpawnReport& r : reports) {
        lines.push_back("cell " + std::to_string(r.cellIndex) + " unit " + std::to_string(r.unitIndex));
    }
    return lines;
}

class SpawningTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        GameData::UnitData sentry = MakeUnitData(9);
        sentry.visibilityRange = 10;
        GameData::UnitData hero = MakeUnitData(20);
        hero.playerUnitType = AccountTypes::PlayerUnits::Hero;
        GameData::UnitData mate = MakeUnitData(21);
        mate.playerUnitType = AccountTypes::PlayerUnits::Mate1;
        GameData::UnitsDB::SetItems({MakeUnitData(7), MakeUnitData(8), sentry, hero, mate});
    }

    // The constructor's true makes an authority, a level that chooses its own spawns; the replay
    // test builds a replica with false.
    std::unique_ptr<LevelData> Load(const LevelFile& file) {
        auto level = std::make_unique<LevelData>(true);
        level->Init(file, false);
        return level;
    }

    // The directions differ, so a unit's direction also tells which of the cells placed it.
    const std::vector<LevelFile::SpawnCell> threeCells{
        {0, 0, UnitDirection::Up}, {1, 0, UnitDirection::Right}, {2, 0, UnitDirection::Left}};
};

TEST_F(SpawningTest, EachDistinctWeightIsOneGroupAndDrawsComeInOrder) {
    LevelFile file = Grid();
    // Entries 0 and 1 share weight 5 and entry 2 has weight 3. A distinct weight counts once, so
    // the first draw is from 5 + 3 = 8 and not from 13: 0 to 4 picks the first group, 5 to 7 the
    // second.
    file.spawners = {Spawner(30, threeCells, {7, 8, 9}, {5, 5, 3})};
    struct Case {
        std::vector<int> script;
        Lines entries;
        Lines requests;
    };
    // In the first script 2 picks entries 0 and 1, then 1 takes cell 1 of three and 1 takes entry
    // 1 of two. Cells 0 and 2 and entry 0 remain, so the last draws are from 2 and 1 and give cell
    // 0 and entry 0. The group of weight 3 has one entry and yields one unit, although the count
    // is 2.
    const std::vector<Case> cases = {
        {{2, 1, 1, 0, 0},
         {"cell 1 unit 1", "cell 0 unit 0"},
         {"Next(0, 8)", "Next(0, 3)", "Next(0, 2)", "Next(0, 2)", "Next(0, 1)"}},
        {{4, 0, 0, 1, 0},
         {"cell 0 unit 0", "cell 2 unit 1"},
         {"Next(0, 8)", "Next(0, 3)", "Next(0, 2)", "Next(0, 2)", "Next(0, 1)"}},
        {{5, 2, 0}, {"cell 2 unit 2"}, {"Next(0, 8)", "Next(0, 3)", "Next(0, 1)"}},
        {{7, 0, 0}, {"cell 0 unit 2"}, {"Next(0, 8)", "Next(0, 3)", "Next(0, 1)"}},
    };
    for (const Case& c : cases) {
        // Each case gets a new level and a new random source, so that unit ids, taken cells and
        // unused draws do not carry over.
        auto level = Load(file);
        BrasskeepTest::ScopedRandom random;
        for (const int draw : c.script) {
            random.Push({draw});
        }
        const std::vector<SpawnReport> reports = level->SpawnUnits(30);
        EXPECT_EQ(Entries(reports), c.entries) << c.script[0];
        EXPECT_EQ(Requests(random), c.requests) << c.script[0];
        for (const SpawnReport& r : reports) {
            const ServerUnit* unit = level->FindUnit(r.unitId);
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->creepGroup, 100000);
            EXPECT_EQ(unit->questObjectId, 31);
            EXPECT_EQ(unit->spawnerUnitIndex, r.unitIndex);
            EXPECT_EQ(unit->unitLevel, 1);
        }
    }
}

TEST_F(SpawningTest, OneSharedWeightSpawnsTheCountAndRepeatsEntriesBeyondTheirNumber) {
    LevelFile file = Grid();
    LevelFile::Spawner spawner = Spawner(30, threeCells, {7, 8}, {4, 4});
    spawner.spawnUnitsCount = 3;  // more than the two entries: they repeat
    file.spawners = {spawner};
    auto level = Load(file);
    // The first 0 is the weight. Then come cell 0 with entry 1, index 1 of the remaining cells 1
    // and 2, which is cell 2, with entry 1 again, and the last cell 1 with entry 0. Cells are used
    // up but entries are not, unlike the case with several weights.
    BrasskeepTest::ScopedRandom random{0, 0, 1, 1, 1, 0, 0};  // weight, then cell and unit per spawn
    const std::vector<SpawnReport> reports = level->SpawnUnits(30);
    EXPECT_EQ(Entries(reports), (Lines{"cell 0 unit 1", "cell 2 unit 1", "cell 1 unit 0"}));
}

TEST_F(SpawningTest, WeightsWhoseDistinctSumPassesTheDrawRangeChooseNothingAndLog) {
    LevelFile file = Grid();
    // The repeated weight counts once: 2147483647 + 2147483646 = 4294967293. In a signed 32-bit
    // number that would wrap to -3, so the sum needs a wider type.
    file.spawners = {Spawner(30, threeCells, {7, 8, 9}, {2147483647, 2147483646, 2147483647})};
    auto level = Load(file);
    BrasskeepTest::CaptureLog log;
    BrasskeepTest::ScopedRandom random;
    EXPECT_TRUE(level->SpawnUnits(30).empty());
    // The sum is checked before anything is drawn, so a refused spawner leaves the random sequence
    // where it was.
    EXPECT_TRUE(random.Requests().empty());
    EXPECT_EQ(log.Errors(), (Lines{"Spawner 0: the distinct unit weights sum to 4294967293, beyond the "
                                   "draw range; no unit is chosen"}));
    EXPECT_TRUE(level->GetUnits().empty());
}

TEST_F(SpawningTest, BusySpawnCellsUseAFreeNeighbourAndStopWhenNoneIsLeft) {
    LevelFile file = Grid({{0, 0}, {1, 0}, {0, 1}});
    // Only (0, 0) and (1, 0) to spawn on, both busy, and both of (0, 0)'s neighbours busy too.
    file.spawners = {Spawner(30, {{0, 0, UnitDirection::Up}, {1, 0, UnitDirection::Up}}, {7}, {1})};
    // Asks for more than can be placed, so that spawning ends for lack of cells and not because
    // the count is reached.
    file.spawners[0].spawnUnitsCount = 5;
    auto level = Load(file);
    BrasskeepTest::ScopedRandom random;
    // Answers every further draw with 0, so the test does not depend on how many draws the search
    // for cells takes.
    random.ThenAlways(0);
    const std::vector<SpawnReport> reports = level->SpawnUnits(30);
    // After two units neither spawn cell has a free neighbour: those of (0, 0) were busy from the
    // start, and around (1, 0) the cells (2, 0) and (1, 1) are now taken.
    ASSERT_EQ(reports.size(), 2u);
    // (0, 0): its neighbours (1, 0) and (0, 1) are busy, so (1, 0)'s first free neighbour, (2, 0).
    EXPECT_EQ(reports[0].cellI, 2);
    EXPECT_EQ(reports[0].cellJ, 0);
    // (1, 0): (0, 0) busy, (2, 0) now taken, then (1, 1).
    EXPECT_EQ(reports[1].cellI, 1);
    EXPECT_EQ(reports[1].cellJ, 1);
    EXPECT_EQ(level->FindUnit(reports[1].unitId)->GetCell(), level->GetCell(1, 1));
}

TEST_F(SpawningTest, QuestSpawnErrors) {
    LevelFile file = Grid();
    LevelFile::Spawner player = Spawner(30, threeCells, {7}, {1});
    player.isPlayerSpawn = true;
    file.spawners = {player};
    auto level = Load(file);
    try {
        // An id that no spawner has is an error and not an empty result.
        level->SpawnUnits(99);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Can't spawn units from questObjectId: 99. Spawner is null");
    }
    try {
        // This time the spawner is found, but a player spawner cannot be used through a quest id;
        // it is served by the overload that takes the accounts.
        level->SpawnUnits(30);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Spawn player should be on level start!");
    }
}

TEST_F(SpawningTest, CreepGroupsAreSpawnerIndexPlusOffset) {
    EXPECT_EQ(SpawnUtils::GetCreepGroup(3), 100003);
    // The inverse of the line above: taking off the 100000 gives the spawner's index back from a
    // unit's group.
    EXPECT_EQ(SpawnUtils::GetSpawnerId(100003), 3);
}

TEST_F(SpawningTest, StartSpawnPlacesTheHumanSquadAndComputerSpawners) {
    GameData::GameParameters::prefabPowerArmor = 20;
    GameData::GameParameters::mate1Prefab = 21;
    LevelFile file = Grid();
    // The hero, 20, is listed after the mate and still gets the first cell, so placement follows
    // the role and not the order of the unit list.
    LevelFile::Spawner player = Spawner(10, threeCells, {21, 20}, {0, 0});
    player.isPlayerSpawn = true;
    player.team = 0;
    LevelFile::Spawner enemies = Spawner(40, {{4, 4, UnitDirection::Down}}, {7}, {1});
    enemies.spawnOnStart = true;
    enemies.spawnUnitsCount = 1;
    file.spawners = {player, enemies};
    auto level = Load(file);
    level->SetTeamsHumanity(std::make_shared<TeamsHumanity>(TeamsHumanity{{0, true}, {1, false}}));
    AccountData account;
    // Hero and mate get different levels, 4 and 6, so the checks show that each comes from its own
    // place in the account and not from the spawner's 0.
    account.level = 4;
    account.matesData = std::vector<AccountData::MateConfig>(AccountData::MATES_COUNT);
    (*account.matesData)[0].level = 6;
    account.selectedMates = {AccountTypes::PlayerUnits::Mate1};
    BrasskeepTest::CaptureLog log;
    // The computer spawner uses the first three numbers and the player side only the last, so the
    // enemy's report also comes first.
    BrasskeepTest::ScopedRandom random{0, 0, 0, 0};  // weight, cell, unit; the player spawner choice
    const std::vector<SpawnReport> reports = level->SpawnUnits({{0, &account}}, nullptr);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].spawnerId, 1);
    const ServerUnit* hero = level->FindUnit(reports[1].unitId);
    EXPECT_EQ(hero->dataId, 20);
    EXPECT_EQ(hero->unitLevel, 4);
    EXPECT_EQ(hero->GetCell(), level->GetCell(0, 0));
    // A value of -1 says that the unit stands on its own spawn cell. Coordinates are reported when
    // a neighbour had to be used, as in the busy-cell test.
    EXPECT_EQ(reports[1].cellI, -1);
    const ServerUnit* mate = level->FindUnit(reports[2].unitId);
    EXPECT_EQ(mate->dataId, 21);
    EXPECT_EQ(mate->unitLevel, 6);
    EXPECT_EQ(mate->GetCell(), level->GetCell(1, 0));
    EXPECT_EQ(mate->direction, UnitDirection::Right);
    EXPECT_EQ(level->mainPlayerSpawnerQuestId, 10);
    // An account without a deck for its armor is logged, and the hero spawns all the same.
    EXPECT_EQ(log.Errors(), (Lines{"Current account has no active deck for PowerArmor armor!"}));
}

TEST_F(SpawningTest, ForcedMateTakesTheSecondCellAndMatesFollowFromTheThird) {
    GameData::GameParameters::prefabPowerArmor = 20;
    GameData::GameParameters::mate1Prefab = 21;
    GameData::GameParameters::mate2Prefab = 21;
    GameData::UnitData forcedMate = MakeUnitData(22);
    GameData::UnitsDB::SetItems({MakeUnitData(20), MakeUnitData(21), forcedMate});
    LevelFile file = Grid();
    LevelFile::Spawner player = Spawner(10, threeCells, {20, 22, 21}, {0, 0, 0});
    player.isPlayerSpawn = true;
    player.team = 0;
    file.spawners = {player};
    auto level = Load(file);
    level->SetTeamsHumanity(std::make_shared<TeamsHumanity>(TeamsHumanity{{0, true}}));
    AccountData account;
    account.level = 3;
    account.matesData = std::vector<AccountData::MateConfig>(AccountData::MATES_COUNT);
    // Two mates are selected, but hero and forced mate take two of the three cells. Running out of
    // cells leaves a mate out without an error.
    account.selectedMates = {AccountTypes::PlayerUnits::Mate1, AccountTypes::PlayerUnits::Mate2};
    GameData::MissionData mission;
    mission.forcedMateId = 22;
    BrasskeepTest::CaptureLog log;
    BrasskeepTest::ScopedRandom random{0};  // the player spawner choice
    const std::vector<SpawnReport> reports = level->SpawnUnits({{0, &account}}, &mission);

    // Three cells: the hero, the forced mate, and only the first of the two selected mates.
    ASSERT_EQ(reports.size(), 3u);
    const int expectedData[] = {20, 22, 21};
    // Entry k of threeCells is (k, 0), so the index checks the order of the reports and the
    // placement together.
    for (int k = 0; k < 3; ++k) {
        const ServerUnit* unit = level->FindUnit(reports[k].unitId);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->dataId, expectedData[k]) << k;
        EXPECT_EQ(unit->GetCell(), level->GetCell(k, 0)) << k;
    }

    // The spawner has no unit 23, so this spawn throws. It needs a second level because the first
    // already holds its squad, and the message is searched only for the id.
    mission.forcedMateId = 23;
    auto other = Load(file);
    other->SetTeamsHumanity(std::make_shared<TeamsHumanity>(TeamsHumanity{{0, true}}));
    BrasskeepTest::ScopedRandom again{0};
    try {
        other->SpawnUnits({{0, &account}}, &mission);
        ADD_FAILURE() << "a forced mate missing from the spawner must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("23"), std::string::npos) << e.what();
    }
}

// The authority fills the hero's slots from its level band's deck, then gives it the account's deck
// (reported as deck -1); the replica, which never sees those cards, fills the same slots.
TEST_F(SpawningTest, AReplayedHeroSpawnFillsTheSlotsFromItsLevelBandAsTheAuthorityDid) {
    GameData::CardsDB::SetItems(
        {BrasskeepTest::MakeCard(11), BrasskeepTest::MakeCard(12), BrasskeepTest::MakeCard(13)});
    const std::int32_t bandDeck[] = {11, 12, 13};
    GameData::DecksDB::SetItems({GameData::DeckData(5, bandDeck)});
    GameData::UnitData hero = MakeUnitData(20);
    hero.playerUnitType = AccountTypes::PlayerUnits::Hero;
    // The three lists are matched by position: level 1 goes with deck 5 and difficulty 0. The
    // account's level 1 falls into this band.
    hero.levels = {1};
    hero.decks = {5};
    hero.aiDifficulties = {0};
    GameData::UnitsDB::SetItems({hero});
    GameData::GameParameters::prefabPowerArmor = 20;
    LevelFile file = Grid();
    LevelFile::Spawner player = Spawner(10, threeCells, {20}, {0});
    player.isPlayerSpawn = true;
    player.team = 0;
    file.spawners = {player};
    AccountData account;
    account.level = 1;
    // The account's deck has to exist before its cards can be set. Two copies of card 13 give the
    // deck size of 2 checked at the end.
    account.GetDeck(account.selectedArmor) = AccountData::AccountDeck{};
    account.GetDeck(account.selectedArmor)->cards = {{13, 2}};

    auto authority = Load(file);
    authority->SetTeamsHumanity(std::make_shared<TeamsHumanity>(TeamsHumanity{{0, true}}));
    BrasskeepTest::ScopedRandom random{0, 0, 1};  // the spawner choice, then the custom deck's shuffle
    const std::vector<SpawnReport> reports = authority->SpawnUnits({{0, &account}}, nullptr);
    ASSERT_EQ(reports.size(), 1u);
    const SpawnReport& r = reports[0];
    ASSERT_EQ(r.deckId, ServerUnit::PLAYER_DECK_ID);

    // Reads the same file, so that the spawner, cell and unit indexes of the report mean the same
    // in both levels.
    auto replica = std::make_unique<LevelData>(false);
    replica->Init(file, false);
    // The replica repeats the authority's choices from the report and draws nothing of its own
    // from the script. The deck arrives only as an id, while armor and upgrades are passed in
    // full.
    const ServerUnit* copy =
        replica->OnSpawnUnit(r.unitId, r.spawnerId, r.cellIndex, r.unitIndex, r.deckId, r.unitLevel, nullptr,
                             account.selectedArmor, account.upgrades, r.cellI, r.cellJ);
    const ServerUnit* original = authority->FindUnit(r.unitId);
    ASSERT_NE(copy, nullptr);
    for (int slot = 0; slot < ServerUnit::EQUIPMENT_SIZE; ++slot) {
        // Checked first, because two empty slots would also compare equal.
        ASSERT_NE(original->GetCard(slot), nullptr) << slot;
        EXPECT_EQ(copy->GetCard(slot), original->GetCard(slot)) << slot;
    }
    EXPECT_EQ(copy->deckId, ServerUnit::PLAYER_DECK_ID);
    EXPECT_EQ(original->GetDeck().size(), 2u);  // the account's cards, on the authority only
    EXPECT_TRUE(copy->GetDeck().empty());
}

class ZonesTest : public SpawningTest {
  protected:
    void SetUp() override {
        SpawningTest::SetUp();
        LevelFile file = Grid();
        // Zone 70 reports when a unit enters it; zone 71, marked true, reports when a move ends in
        // it. Both cover (2, 0), so one step there tests the two rules side by side.
        file.zones = {{70, false, {{1, 0}, {2, 0}}}, {71, true, {{2, 0}}}};
        level = Load(file);
        level->AddGameEventsListener(&events);
        walker = level->CreateUnit(0, 7, 0, 1);
        walker->SetCell(level->GetCell(0, 0));
        level->UnitCreated(walker);
        // The walker starts at (0, 0), outside both zones, so Entered() gives an empty list when a
        // test begins.
        events.lines.clear();
    }

    // Puts the walker on the cell directly, without a path or a cost. VisitTriggers has to come
    // after SetCell because it is given the new cell; last tells it whether the move ends there.
    void Step(int i, int j, bool last) {
        walker->SetCell(level->GetCell(i, j));
        level->VisitTriggers(walker, walker->GetCell(), last);
    }

    Lines Entered() const {
        Lines lines;
        for (const auto& e : events.events) {
            if (const auto* zone = e->As<GameEvents::GameEnterTriggerZoneEvent>()) {
                lines.push_back(std::to_string(zone->questObjectId));
            }
        }
        return lines;
    }

    std::unique_ptr<LevelData> level;
    RecordingEvents events;
    ServerUnit* walker = nullptr;
};

TEST_F(ZonesTest, NormalZoneReportsOncePerEntryLastStepZoneEveryEndingMove) {
    Step(1, 0, false);
    Step(2, 0, true);  // still in 70; ends in 71
    EXPECT_EQ(Entered(), (Lines{"70", "71"}));
    Step(2, 0, true);  // a move that ends where it stands, inside both
    EXPECT_EQ(Entered(), (Lines{"70", "71", "71"}));
    // Leaving is what lets zone 70 report again. Without this step the walker would still count as
    // inside, and the next one would add nothing.
    Step(3, 0, false);
    Step(2, 0, false);  // passing through: 70 again, 71 waits for a last step
    EXPECT_EQ(Entered(), (Lines{"70", "71", "71", "70"}));
    // Zone 71 lists the walker although passing through gave no report: the list follows the
    // position, the report follows the last step.
    EXPECT_EQ(level->GetTriggerZones()[1].GetUnitsInZone(), (std::vector<ServerUnit*>{walker}));
    // The lists hold plain pointers, so removal has to take the unit out of each zone, or they
    // would keep pointing to a unit the level no longer has.
    level->RemoveUnit(walker->id);
    EXPECT_TRUE(level->GetTriggerZones()[0].GetUnitsInZone().empty());
    EXPECT_TRUE(level->GetTriggerZones()[1].GetUnitsInZone().empty());
}

TEST_F(ZonesTest, UnitThatCannotMoveIsListedButNeverReported) {
    GameData::UnitsDB::SetItems({MakeUnitData(60, UnitType::Barrel)});
    ServerUnit* barrel = level->CreateUnit(0, 60, 0, 1);
    barrel->SetCell(level->GetCell(1, 0));
    // Registration alone lists the unit in the zone it stands on; no VisitTriggers call is needed.
    level->UnitCreated(barrel);
    EXPECT_TRUE(Entered().empty());
    EXPECT_EQ(level->GetTriggerZones()[0].GetUnitsInZone(), (std::vector<ServerUnit*>{barrel}));
}

TEST_F(ZonesTest, EnemiesWakeByTheirOwnSightAndBringTheirGroup) {
    ServerUnit* guard = level->CreateUnit(0, 7, 1, 1);  // sight 5 cells
    guard->creepGroup = 100002;
    guard->SetCell(level->GetCell(4, 4));
    level->UnitCreated(guard);
    // Sleeper and loner both stand 3.16 from (1, 1), within a sight of 5 cells. They are never
    // passed to UnitCreated, so the test can check the group rule apart from their own sight.
    ServerUnit* sleeper = level->CreateUnit(0, 7, 1, 1);
    sleeper->creepGroup = 100002;
    sleeper->SetCell(level->GetCell(0, 4));
    ServerUnit* loner = level->CreateUnit(0, 7, 1, 1);  // group 0
    loner->SetCell(level->GetCell(4, 0));
    // Ranges count tenths of a cell. With one cell of sight the walker cannot see the guard from
    // (1, 1), so what wakes at the next step is due to the guard's sight.
    walker->visibilityRange = 10;  // one cell
    ASSERT_FALSE(level->IsUnitAggred(guard));
    // (0, 0) to (4, 4) is 5.66 away: nobody sees anybody (sleeper and loner not yet registered).
    EXPECT_FALSE(level->IsUnitAggred(walker));
    Step(1, 1, false);  // 4.24 from the guard: the guard wakes, with its group, the walker does not
    EXPECT_TRUE(level->IsUnitAggred(guard));
    EXPECT_TRUE(level->IsUnitAggred(sleeper));
    EXPECT_FALSE(level->IsUnitAggred(walker));
    // The walker's own group is 0: it goes into the group set but wakes nobody of group 0.
    walker->visibilityRange = 100;
    // The same cell again is enough, since VisitTriggers also checks sight. With 10 cells the
    // walker now sees the guard and becomes aggroed itself.
    Step(1, 1, false);
    EXPECT_TRUE(level->IsUnitAggred(walker));
    EXPECT_TRUE(level->GetAggredGroups().contains(0));
    // Group 0 stands for no group. If it worked like the others, one aggroed unit without a group
    // would wake all the rest that have none.
    EXPECT_FALSE(level->IsUnitAggred(loner));
}

}  // namespace
}  // namespace BrasskeepServer
