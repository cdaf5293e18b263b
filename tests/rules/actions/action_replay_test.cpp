// Every action class calculated on the authoritative level, sent through the wire form and
// replayed on the client's copy: both copies end equal and the replay draws nothing.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/serializer/serializer.h"
#include "rules/actions/action.h"
#include "rules/actions/modify_param_action.h"
#include "tests/rules/support/action_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/rules/support/twin_levels.h"
#include "tests/support/scripted_random.h"
#include "tests/support/test_account.h"

namespace BrasskeepServer::Actions {
namespace {

using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::ScopedRandom;
using BrasskeepTest::ScriptedDraw;
using DataType = Action::DataType;

constexpr int kCard = 50;
constexpr int kStatusCard = 51;
constexpr int kSpawnedUnitData = 9;

// The user (team 0) at (0, 0), an ally at (1, 1) and an enemy with 10 health at (2, 0).
struct Battle {
    ServerUnit* user;
    ServerUnit* ally;
    ServerUnit* enemy;
};

enum class Aim { Enemy, User, EmptyCell };

// One row of the table: the action under test, the state it starts from and the random numbers the
// server will use. The fields with defaults come last, so that a plain case can stop after draws.
struct ReplayCase {
    const char* name;
    ActionType type;
    std::array<std::int32_t, 3> parameters;
    std::vector<ScriptedDraw> draws;  // the authoritative side's, in order
    // False for rows whose effect the level text does not show; for those the comparisons of
    // ToString() and of the collected rewards carry the test.
    bool changesLevel = true;
    Aim aim = Aim::Enemy;
    DataType dataType = DataType::Normal;
    // Applied to both copies before the action.
    std::function<void(LevelData&, const Battle&)> prepare = nullptr;
};

class ActionReplayTest : public BrasskeepTest::RulesTables {
  protected:
    // The base class sets up first and cleans up last, so the records added here come and go while
    // its own setup stands. The Turret record serves the spawn case.
    void SetUp() override {
        RulesTables::SetUp();
        BrasskeepTest::AddCoverRecords();
        BrasskeepTest::AddAmmoRecord(1, 25);
        GameData::UnitsDB::SetItems({MakeUnitData(kSpawnedUnitData, UnitType::Turret)});
    }
    void TearDown() override {
        BrasskeepTest::ClearBattleRecords();
        RulesTables::TearDown();
    }

    // Replaces the card table for one case. The normal and the additional action get the same type
    // and parameters, so a row's dataType alone chooses between them. The status card has to be in
    // the table before prepare runs, since some rows look it up there.
    static void StoreCards(const ReplayCase& c) {
        GameData::CardData card = MakeCard(kCard);
        card.actionType = c.type;
        card.actionParameters = c.parameters;
        card.additionalActionType = c.type;
        card.additionalActionParameters = c.parameters;
        card.accuracy = 60;
        card.weapon = BrasskeepTest::MakeWeapon(2, 1);
        GameData::CardData status = MakeCard(kStatusCard);
        status.actionType = ActionType::Damage;
        status.actionParameters = {1, 2, 0};
        GameData::CardsDB::SetItems({card, status});
    }

    // Unit ids are looked up on the server copy only; for the replica each result is then mapped
    // to its counterpart. The ids 1, 2 and 3 follow the order of the AddUnit() calls, so that
    // order must match the fields of Battle.
    static Battle Units(BrasskeepTest::TwinLevels& twins, LevelData& level) {
        const auto find = [&](ServerUnit* serverUnit) {
            return &level == twins.server.get() ? serverUnit : twins.Replica(serverUnit);
        };
        return {find(twins.server->FindUnit(1)), find(twins.server->FindUnit(2)),
                find(twins.server->FindUnit(3))};
    }

    // The shared round: calculate on the server, send, replay on the replica, compare.
    static void CalculateSendAndReplay(const ReplayCase& c) {
        StoreCards(c);
        BrasskeepTest::TwinLevels twins(".....\n.....");
        twins.AddUnit(MakeUnitData(1), 0, 0, 0);
        twins.AddUnit(MakeUnitData(2), 0, 1, 1);
        twins.AddUnit(MakeUnitData(3), 1, 2, 0);
        twins.driver.accounts[1] = BrasskeepTest::MakeTestAccount();
        GameData::RewardItemData parts;
        parts.type = GameData::RewardType::Parts;
        parts.value = 12;
        // Only the server's quests are given the reward here. The replica can match the collected
        // list at the end only if the reward travelled inside the action.
        twins.serverQuests->items = {parts};
        for (LevelData* level : {twins.server.get(), twins.replica.get()}) {
            if (c.prepare) {
                c.prepare(*level, Units(twins, *level));
            }
        }
        const std::string before = BrasskeepTest::LevelState(*twins.server);
        // Equal starting states are a precondition: without them, equal states at the end would
        // say nothing about the replay. ASSERT leaves only this function, so the table loop goes
        // on with the next case.
        ASSERT_EQ(before, BrasskeepTest::LevelState(*twins.replica));

        const Battle battle = Units(twins, *twins.server);
        CellData* target = c.aim == Aim::Enemy  ? battle.enemy->GetCell()
                           : c.aim == Aim::User ? battle.user->GetCell()
                                                : twins.Cell(3, 1);
        std::shared_ptr<Action> action;
        {
            // The scripted numbers live for this block alone; the action outlives it, and the
            // replay below gets its own empty script.
            ScopedRandom random;
            for (const ScriptedDraw& draw : c.draws) {
                random.Push({draw});
            }
            action = BrasskeepTest::UseCardAction(*twins.server, kCard, c.dataType, battle.user, target);
            ASSERT_NE(action, nullptr);
        }
        EXPECT_EQ(BrasskeepTest::LevelState(*twins.server) != before, c.changesLevel);

        // Sent in a list, as a card use sends its actions: each carries its class id.
        const std::vector<std::shared_ptr<Action>> sent{action};
        const DataValue wire = Serializer::SerializeValue(sent);
        const auto received = Serializer::DeserializeValue<std::vector<std::shared_ptr<Action>>>(wire);
        ASSERT_EQ(received.size(), 1u);
        ASSERT_NE(received[0], nullptr);
        EXPECT_STREQ(received[0]->GetClassInfo().shortName, action->GetClassInfo().shortName);
        EXPECT_EQ(received[0]->ToString(), action->ToString());

        twins.ReplaySpawns();
        {
            ScopedRandom none;
            // The received action holds only what crossed the wire, so it is given the replica's
            // level before it is used. With no numbers pushed, a draw here would mean that an
            // outcome was rolled again instead of sent, and the two copies could then differ.
            received[0]->SetDataFromParameters(*twins.replica);
            received[0]->Use(*twins.replica);
            EXPECT_EQ(none.Draws(), 0);
        }
        EXPECT_EQ(BrasskeepTest::LevelState(*twins.replica), BrasskeepTest::LevelState(*twins.server));
        EXPECT_EQ(twins.replicaQuests->collected, twins.serverQuests->collected);
    }
};

TEST_F(ActionReplayTest, EveryActionReplaysItsOutcomeWithoutDrawing) {
    // With health 4 of 10 the enemy can gain from a heal of 3 and lies below the 50 percent of the
    // "defence below health" row; the row for above 50 percent leaves it at 10.
    const auto hurt = [](LevelData&, const Battle& b) { b.enemy->health = 4; };
    // The additional damage row scripts a single draw, 5, within its range of 3 to 7: there is no
    // lucky shot and no accuracy roll. Chance damage draws 20 against a chance of 50, so it lands.
    const ReplayCase cases[] = {
        {"none", ActionType::None, {0, 0, 0}, {}, false},
        // Roll 7 over two shots: 3 and 4 (lucky shot 1); the first misses (60 < 71) and deals 0.
        {"damage", ActionType::Damage, {3, 7, 0}, {7, 1, 70, 10}},
        {"additional damage", ActionType::Damage, {3, 7, 0}, {5}, true, Aim::Enemy, DataType::Additional},
        {"heal", ActionType::Heal, {3, 0, 0}, {}, true, Aim::Enemy, DataType::Normal, hurt},
        {"modify param", ActionType::ModifyParam, {1, 0, 2}, {}, false},
        {"destroy equipment",
         ActionType::DestroyEquipment,
         {0, 0, 0},
         {},
         true,
         Aim::Enemy,
         DataType::Normal,
         [](LevelData&, const Battle& b) { b.enemy->EquipNormal(GameData::CardsDB::Get(kStatusCard), 0); }},
        {"status at turn start", ActionType::StatusUnitStartTurn, {kStatusCard, -2, 2}, {}},
        {"status after card use", ActionType::StatusUnitUseCard, {kStatusCard, 1, 1}, {}},
        {"clear statuses",
         ActionType::StatusUnitClearAll,
         {0, 0, 0},
         {},
         true,
         Aim::Enemy,
         DataType::Normal,
         [](LevelData&, const Battle& b) {
             // Runs once for each copy of the level, so each enemy owns a status of its own,
             // handed over by the move.
             auto status = std::make_unique<Status>();
             status->SetData(Status::Type::UnitStartTurn, GameData::CardsDB::Get(kStatusCard), 1, 2);
             b.enemy->AddStatus(std::move(status));
         }},
        {"spawn", ActionType::SpawnUnit, {kSpawnedUnitData, 0, 0}, {}, true, Aim::EmptyCell},
        {"chance damage", ActionType::ChanceDamage, {4, 50, 0}, {20}},
        {"rage", ActionType::ChangeRage, {5, 0, 0}, {}, false},
        {"action points", ActionType::AddActionPoints, {1, 0, 0}, {}},
        {"defence", ActionType::Defence, {0, 2, 0}, {}},
        {"defence for health",
         ActionType::DecreaseDefenceReceiveHealth,
         {2, 3, 0},
         {},
         true,
         Aim::Enemy,
         DataType::Normal,
         [](LevelData&, const Battle& b) {
             // Below the starting 10, so that a gain in health can show.
             b.enemy->health = 3;
             b.enemy->defencePoints = 1;
         }},
        {"defence below health",
         ActionType::AddDefenceIfLessHealthPercent,
         {50, 1, 2},
         {},
         true,
         Aim::Enemy,
         DataType::Normal,
         hurt},
        {"defence above health", ActionType::AddDefenceIfMoreHealthPercent, {50, 1, 2}, {}},
        {"reward",
         ActionType::Reward,
         {5, 0, 0},
         {},
         false,
         Aim::User,
         DataType::Normal,
         [](LevelData&, const Battle& b) { b.user->killedByTeam = 1; }},
        {"kill by type", ActionType::KillUnitsOfType, {1, static_cast<int>(UnitType::Unit), 0}, {}},
        {"health for damage",
         ActionType::AddHealthForDamage,
         {50, 0, 0},
         {},
         true,
         Aim::User,
         DataType::Normal,
         [](LevelData&, const Battle& b) {
             // A damage total of 6 gives the 50 in the parameters something to work on, and the
             // lowered health leaves room for the result.
             b.user->health = 5;
             b.user->AddTotalDamage(6);
         }},
    };
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        CalculateSendAndReplay(c);
    }
}

}  // namespace
}  // namespace BrasskeepServer::Actions
