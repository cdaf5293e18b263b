/*
 * Checks LevelDifference, which compares two levels and answers the first difference as text, or
 * nullopt when they agree. The fixture builds a pair of equal levels, the authority
 * (twins->server) and the replica, with the same two units on each. A test then changes one side,
 * or plays a card on the authority and replays it on the replica, and compares the answer with the
 * expected text. The fixture's user and enemy point at the authority's units; their counterparts
 * are reached through twins->Replica. Both pointers belong to the current pair, so whatever
 * rebuilds the twins has to set them again, as MakeTwins does.
 */
#include "rules/level/level_compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/no_draw_scope.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/serializer/serializer.h"
#include "rules/actions/action.h"
#include "rules/cards/use_card_processor.h"
#include "rules/cells/cell_data.h"
#include "tests/rules/support/action_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/rules/support/twin_levels.h"
#include "tests/support/round_trip.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeUnitData;
using BrasskeepTest::ScopedRandom;
using BrasskeepTest::TwinLevels;

// Record ids used by both the tables and the tests. kGun and kSpawnCard are keys of the same cards
// table, so they must differ.
constexpr int kAmmo = 1;
constexpr int kGun = 60;
constexpr int kSpawnCard = 61;
constexpr int kTurretData = 9;

// A one-shot gun of range 3 against one enemy: damage 2 to 4, accuracy 70.
GameData::CardData Gun() {
    GameData::CardData card = BrasskeepTest::MakeCard(kGun, 30);
    card.selectionType = GameData::CardData::SelectionType::Unit;
    card.targetType = GameData::CardData::TargetType::Enemy;
    card.actionType = Actions::ActionType::Damage;
    // The first scripted number of a use stands for this roll, so a test's script has to start
    // with a value from 2 to 4.
    card.actionParameters = {2, 4, 0};
    card.accuracy = 70;
    card.weapon = BrasskeepTest::MakeWeapon(1, kAmmo);
    return card;
}

// The user (unit 1, team 0) at (1, 0) and an enemy (unit 2, team 1) at (1, 2), on both copies.
class LevelCompareTest : public BrasskeepTest::RulesTables {
  protected:
    // The gun and the spawn card are looked up by id later, so their records are in the tables
    // before a test body runs.
    void SetUp() override {
        RulesTables::SetUp();
        BrasskeepTest::AddCoverRecords();
        BrasskeepTest::AddAmmoRecord(kAmmo, 50);
        GameData::CardData spawn = BrasskeepTest::MakeCard(kSpawnCard);
        spawn.actionType = Actions::ActionType::SpawnUnit;
        spawn.actionParameters = {kTurretData, 0, 0};
        GameData::CardsDB::SetItems({Gun(), spawn});
        GameData::UnitsDB::SetItems({MakeUnitData(kTurretData, UnitType::Turret)});
        MakeTwins();
    }
    // Replaces the pair and points user and enemy at the new units; pointers taken from the
    // earlier pair die with it. Unit ids start from 1 again in each pair, which is why the
    // expected texts can name unit 1 and unit 2 in every case.
    void MakeTwins() {
        twins = std::make_unique<TwinLevels>("....\n....\n....");
        user = twins->AddUnit(MakeUnitData(1), 0, 1, 0);
        enemy = twins->AddUnit(MakeUnitData(2), 1, 1, 2);
    }
    void TearDown() override {
        // The levels go first, while the records their units were made from are still in the
        // tables.
        twins.reset();
        BrasskeepTest::ClearBattleRecords();
        RulesTables::TearDown();
    }

    // The gun used on the authority (roll, then the hit roll, scripted), sent through the wire form
    // and replayed on the replica while draws are forbidden; answers the replay's draws.
    int UseGunAndReplay(std::initializer_list<BrasskeepTest::ScriptedDraw> draws) {
        // Equipping happens before the processor exists and is not part of what is sent, so it is
        // done by hand on both copies. Leaving out one side would make the two users differ before
        // the shot. Each call equips the gun anew, which lets a test fire more than once.
        user->EquipNormal(GameData::CardsDB::Get(kGun), 0);
        twins->Replica(user)->EquipNormal(GameData::CardsDB::Get(kGun), 0);
        UseCardProcessor processor;
        {
            // The script is in force only within this block, so it feeds the authority's rolls and
            // is gone before the replay.
            ScopedRandom random(draws);
            processor.Setup(user, GameData::CardsDB::Get(kGun), 0, enemy->GetCell(), twins->server.get(),
                            true);
            processor.Use();
        }
        UseCardProcessor received = BrasskeepTest::WireRoundTrip(processor);
        // Opened after the round trip, so it counts just the replica's Setup and Use. Callers
        // expect 0: a replay that rolled for itself could deal other damage than the authority
        // did.
        NoDrawScope noDraws;
        // This Setup is given nothing but the level, so the user, card, target and rolls have to
        // come out of the received processor.
        received.Setup(*twins->replica);
        received.Use();
        return noDraws.Draws();
    }

    std::unique_ptr<TwinLevels> twins;
    ServerUnit* user = nullptr;
    ServerUnit* enemy = nullptr;
};

// In the texts the authority's value stands left of != and the replica's right: both units start
// with health 10, so setting the replica's to 7 gives "health 10 != 7".
TEST_F(LevelCompareTest, NamesTheFirstDifferenceOfTwinLevels) {
    struct Case {
        const char* name;
        std::function<void(TwinLevels&)> change;  // of the copies made alike
        std::optional<std::string> difference;
        // An ignored name need not be the full wording of the answer: "aggroed group" silences
        // "aggroed group count 1 != 2".
        std::vector<std::string_view> ignored = {};
    };
    // Looks the unit up at the time of the call, because each case runs on a pair of its own.
    const auto replicaUnit = [](TwinLevels& t, int id) { return t.replica->FindUnit(id); };
    const Case cases[] = {
        {"no change", [](TwinLevels&) {}, std::nullopt},
        {"a unit's health", [&](TwinLevels& t) { replicaUnit(t, 2)->health = 7; },
         "unit 2 (team 1, data 2): health 10 != 7"},
        {"a unit's facing, shown by name",
         [&](TwinLevels& t) { replicaUnit(t, 1)->SetDirection(UnitDirection::Left); },
         "unit 1 (team 0, data 1): unit direction Up != Left"},
        {"the first of two differences, in record order",
         [&](TwinLevels& t) {
             // Health is changed first, yet defence is the one named: the order of the comparison
             // decides, not the order of the changes.
             replicaUnit(t, 1)->health = 3;
             replicaUnit(t, 1)->defencePoints = 2;
         },
         "unit 1 (team 0, data 1): defence 0 != 2"},
        {"a unit only on the authority",
         [](TwinLevels& t) {
             // Units 1 and 2 exist, so this one gets id 3. It is named although the next unit id
             // and the occupants of cell (3, 2) now differ as well.
             ServerUnit* unit = t.server->CreateUnit(0, MakeUnitData(3), 1, 1, ServerUnit::PLAYER_DECK_ID);
             unit->SetCell(t.server->GetCell(3, 2));
             t.server->UnitCreated(unit);
         },
         "unit 3 (team 1, data 3): only on the authority"},
        {"a unit only on the replica",
         [](TwinLevels& t) {
             ServerUnit* unit = t.replica->CreateUnit(0, MakeUnitData(3), 0, 1, ServerUnit::PLAYER_DECK_ID);
             unit->SetCell(t.replica->GetCell(3, 2));
             t.replica->UnitCreated(unit);
         },
         "unit 3 (team 0, data 3): only on the replica"},
        {"a cell's cover", [](TwinLevels& t) { t.replica->GetCell(3, 1)->SetCoverType(CoverType::Full); },
         "cell (3 , 1): cover type 0 != 3"},
        {"a cell made always busy", [](TwinLevels& t) { t.replica->GetCell(0, 2)->SetAlwaysBusy(true); },
         "cell (0 , 2): always busy false != true"},
        {"a stale occupant", [&](TwinLevels& t) { t.replica->GetCell(1, 2)->SetOccupant(replicaUnit(t, 1)); },
         "cell (1 , 2): occupant count 1 != 2"},
        {"a level-wide field", [](TwinLevels& t) { t.replica->AddAggredGroup(5); },
         "aggroed group count 1 != 2"},
        {"an ignored level-wide field",
         [](TwinLevels& t) { t.replica->AddAggredGroup(5); },
         std::nullopt,
         {"aggroed group"}},
        {"an ignored unit field, the next one named",
         [&](TwinLevels& t) {
             // With health ignored the comparison goes on to the unit's next differing field; it
             // does not pass over the whole unit.
             replicaUnit(t, 2)->health = 7;
             replicaUnit(t, 2)->visibilityRange = 3;
         },
         "unit 2 (team 1, data 2): visibility range 50 != 3",
         {"health"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh pair, the change of an earlier case could be the first difference found
        // in a later one.
        MakeTwins();
        c.change(*twins);
        EXPECT_EQ(LevelDifference(*twins->server, *twins->replica, c.ignored), c.difference);
    }
}

TEST_F(LevelCompareTest, ACellChangedAfterTheGridsLastAgreedIsNamed) {
    // The second comparison of an unchanged pair skips the cells; every change of a cell must count.
    struct Case {
        const char* name;
        // Takes a single cell rather than the twins, so the same change can be made on either
        // side.
        std::function<void(CellData&)> change;
        std::string difference;
    };
    const Case cases[] = {
        {"cover", [](CellData& c) { c.SetCoverType(CoverType::Low); }, "cell (2 , 1): cover type 0 != 1"},
        {"jumping over", [](CellData& c) { c.SetCanJumpOver(true); },
         "cell (2 , 1): can jump over false != true"},
        {"busy", [](CellData& c) { c.SetBusy(true); }, "cell (2 , 1): busy false != true"},
        {"always busy", [](CellData& c) { c.SetAlwaysBusy(true); },
         "cell (2 , 1): always busy false != true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTwins();
        ASSERT_EQ(LevelDifference(*twins->server, *twins->replica), std::nullopt);
        // The change has to come after both agreeing comparisons. If a setter did not count its
        // change, the cells would still be skipped and the answer would be nullopt.
        ASSERT_EQ(LevelDifference(*twins->server, *twins->replica), std::nullopt);
        c.change(*twins->replica->GetCell(2, 1));
        EXPECT_EQ(LevelDifference(*twins->server, *twins->replica), c.difference);
        // And on the authority's side.
        MakeTwins();
        ASSERT_EQ(LevelDifference(*twins->server, *twins->replica), std::nullopt);
        c.change(*twins->server->GetCell(2, 1));
        // The text is not compared here, because the values swap sides: the cover case would now
        // read 1 != 0, not 0 != 1.
        EXPECT_NE(LevelDifference(*twins->server, *twins->replica), std::nullopt);
    }
}

TEST_F(LevelCompareTest, GridsOfAnotherSizeOrWithACellOnOneSideOnlyAreNamed) {
    // The size is named before any cell, although cell (3, 0) is also on one side only.
    EXPECT_EQ(LevelDifference(*BrasskeepTest::MakeLevel("...."), *BrasskeepTest::MakeLevel("...", false)),
              "map 4 x 1 != 3 x 1");
    // A dash leaves a hole in the grid, so cell (1, 0) exists in the second level alone.
    EXPECT_EQ(LevelDifference(*BrasskeepTest::MakeLevel(".-."), *BrasskeepTest::MakeLevel("...", false)),
              "cell (1 , 0): only on the replica");
    // A hole at the same place on both sides is no difference.
    EXPECT_EQ(LevelDifference(*BrasskeepTest::MakeLevel(".-."), *BrasskeepTest::MakeLevel(".-.", false)),
              std::nullopt);
}

TEST_F(LevelCompareTest, AReplayedCardUseLeavesNoDifferenceAndACorruptedReplicaIsNamedAtTheNextUse) {
    // Rolls 4 and hits (30 < 70): 4 damage.
    EXPECT_EQ(UseGunAndReplay({4, 30}), 0);
    // 10 - 4 = 6 on the authority; the comparison below then shows that the replica came to the
    // same value.
    ASSERT_EQ(enemy->health, 6);
    EXPECT_EQ(LevelDifference(*twins->server, *twins->replica), std::nullopt);

    // Should be 6. The next hit takes 2 from both copies, 6 - 2 = 4 and 9 - 2 = 7, so the replay
    // works on the replica's own health and does not copy the authority's result.
    twins->Replica(enemy)->health = 9;
    EXPECT_EQ(UseGunAndReplay({2, 30}), 0);
    EXPECT_EQ(LevelDifference(*twins->server, *twins->replica), "unit 2 (team 1, data 2): health 4 != 7");
}

// The replica takes a spawned unit's id from the spawn report and does not count it: the one
// level-wide field a replayed battle leaves behind, which the caller leaves out by name.
TEST_F(LevelCompareTest, AReplayedSpawnLeavesOnlyTheReplicasNextUnitIdBehind) {
    std::shared_ptr<Actions::Action> action;
    {
        // No draws are scripted, as the spawn is not expected to roll.
        ScopedRandom none;
        action = BrasskeepTest::UseCardAction(*twins->server, kSpawnCard, Actions::Action::DataType::Normal,
                                              user, twins->Cell(3, 1));
    }
    // The list holds base pointers, so the type of the action has to survive the wire form too.
    const std::vector<std::shared_ptr<Actions::Action>> sent{action};
    const auto received = Serializer::DeserializeValue<std::vector<std::shared_ptr<Actions::Action>>>(
        Serializer::SerializeValue(sent));
    ASSERT_EQ(received.size(), 1u);
    // The reported spawn is brought to the replica before the action itself is replayed there.
    twins->ReplaySpawns();
    {
        NoDrawScope noDraws;
        received[0]->SetDataFromParameters(*twins->replica);
        received[0]->Use(*twins->replica);
    }
    // The turret took id 3 on the authority, whose next id is therefore 4, while the replica's
    // counter still stands at 3. No other field differs, as ignoring this one gives nullopt.
    EXPECT_EQ(LevelDifference(*twins->server, *twins->replica), "next unit id 4 != 3");
    const std::string_view unkept[] = {"next unit id"};
    EXPECT_EQ(LevelDifference(*twins->server, *twins->replica, unkept), std::nullopt);
}

}  // namespace
}  // namespace BrasskeepServer
