// The levels of our own content, as the build packaged them, load whole and stand on their cells.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/files/local_files.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "rules/level/level_data.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/packaged_table.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

class PackagedLevelsTest : public BrasskeepTest::RulesTables {
  protected:
    // The base SetUp runs first, then the packaged tables are loaded. The table objects are locals
    // that die at the end of this method, while the test reads units through the static
    // UnitsDB::Get, so the loaded rows have to outlive them.
    void SetUp() override {
        RulesTables::SetUp();
        GameData::CardsDB cards;
        GameData::DecksDB decks;
        GameData::UnitsDB unitsTable;
        BrasskeepTest::LoadPackagedTable(cards);
        BrasskeepTest::LoadPackagedTable(decks);
        BrasskeepTest::LoadPackagedTable(unitsTable);
    }
};

TEST_F(PackagedLevelsTest, BothLevelsLoadAndEverythingStandsOnACell) {
    struct Case {
        const char* scene;
        int size;
    };
    // An ASSERT returns from the whole test, so a failure in the first scene leaves the second
    // unchecked. The EXPECT lines let the loop go on.
    for (const Case c : {Case{"foundry_gate", 12}, Case{"coal_yards", 32}}) {
        const std::unique_ptr<MemoryStream> file = Utils::LoadBinary(std::string("/Export/") + c.scene);
        ASSERT_NE(file, nullptr) << c.scene;
        AccountData account;
        account.level = 3;
        LevelData level(account, nullptr, nullptr);
        BinaryReader reader(file->Remaining());
        level.Init(reader, false);
        // Bytes left over after Init would mean the reader and the packaged layout disagree, even
        // if the level looks whole.
        EXPECT_TRUE(reader.AtEnd()) << c.scene;
        EXPECT_EQ(level.map.cellNumI, c.size) << c.scene;
        EXPECT_EQ(level.map.cellNumJ, c.size) << c.scene;

        ASSERT_FALSE(level.GetUnits().empty()) << c.scene;
        for (const ServerUnit* unit : level.GetUnits()) {
            EXPECT_NE(unit->GetCell(), nullptr) << c.scene << " unit " << unit->questObjectId;
        }
        // Slot 0 is set by a player spawner and slot 1 by one that is not. Both must be true at
        // the end, whatever the order of the spawners.
        bool player[2] = {false, false};
        for (const SpawnerData& spawner : level.GetSpawners()) {
            player[spawner.isPlayerSpawn ? 0 : 1] = true;
            for (const CellData* cell : spawner.cells) {
                EXPECT_NE(cell, nullptr) << c.scene << " spawner " << spawner.questObjectId;
            }
            for (const std::int32_t unitDataId : spawner.units) {
                EXPECT_NE(GameData::UnitsDB::Get(unitDataId), nullptr)
                    << c.scene << " unit data " << unitDataId;
            }
        }
        EXPECT_TRUE(player[0] && player[1]) << c.scene << ": spawners for both sides";
        ASSERT_FALSE(level.GetTriggerZones().empty()) << c.scene;
        for (const TriggerZoneData& zone : level.GetTriggerZones()) {
            EXPECT_FALSE(zone.cells.empty()) << c.scene << " zone " << zone.questObjectId;
        }

        // The computer spawners that spawn on start find room, and every spawned unit has a cell.
        level.SetTeamsHumanity(std::make_shared<TeamsHumanity>(TeamsHumanity{{0, false}, {1, false}}));
        // With a constant 0 for every draw, the spawn choices are the same on each run.
        BrasskeepTest::ScopedRandom random;
        random.ThenAlways(0);
        const std::vector<SpawnReport> spawned = level.SpawnUnits({}, nullptr);
        EXPECT_FALSE(spawned.empty()) << c.scene;
        for (const SpawnReport& report : spawned) {
            // FindUnit is dereferenced at once, so each report has to name a unit the level
            // already holds.
            EXPECT_NE(level.FindUnit(report.unitId)->GetCell(), nullptr) << c.scene;
        }
        // The mission starts only after the spawn. The turn counter is then expected on team 0.
        level.StartMission();
        EXPECT_EQ(level.GetTeamForTurnCounter(), 0);
    }
}

}  // namespace
}  // namespace BrasskeepServer
