// The turn order: unit after unit inside a team, team after team, a new phase on wrapping, and
// overwatch for a unit that gives up its turn with points left.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/units_db.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/server/server_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeUnitData;
using BrasskeepTest::Snapshot;
using BrasskeepTest::TestBattle;
using Lines = std::vector<std::string>;
using Overwatch = ServerUnit::OverwatchState;

// The level strings below name these types by plain number ("unit": 7), because a raw string
// cannot use the constants. Changing a value here means changing it there too.
constexpr int kSoldier = 7;
constexpr int kBarrel = 8;
constexpr int kBlind = 9;

// Team 0: A (unit 1) and B (unit 2); team 1: C (unit 3).
constexpr const char* kTwoTeams = R"({"cells": ["......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [1, 0], "team": 0, "unit": 7},
    {"cell": [5, 0], "team": 1, "unit": 7}]})";

// Each test builds its own TestBattle from the shared account. Unit ids follow the order of the
// level's list starting at 1, so the third entry of a level is battle.Unit(3).
class TurnOrderTest : public BrasskeepTest::RulesTables {
  protected:
    // The base class sets up first, then the three unit types the levels need are put in the units
    // table. Both must be done before a test calls Init, because a level refers to its units by
    // type number.
    void SetUp() override {
        RulesTables::SetUp();
        GameData::UnitData blind = MakeUnitData(kBlind);
        // The blind type differs from the soldier in this one value, so when its unit is passed
        // over below, the zero range is the reason.
        blind.visibilityRange = 0;
        GameData::UnitsDB::SetItems({MakeUnitData(kSoldier), MakeUnitData(kBarrel, UnitType::Barrel), blind});
        account.level = 1;
    }

    // The last event the human team's user received.
    static std::string LastLine(const TestBattle& battle) { return battle.users[0]->Lines().back(); }

    AccountData account;
    BrasskeepTest::ScopedRandom random{500};
};

// Walks one full round with two units against one: 1, 2, 3, then 1 again in turn 2.
TEST_F(TurnOrderTest, LeavingAUnitWithPointsPutsItOnOverwatchAndWrappingStartsANewPhase) {
    TestBattle battle(account, {true, false});
    battle.Init(kTwoTeams);
    BrasskeepTest::RecordingEvents bus;
    // Attached before Start, so the later count of 0 "NewTurn" lines covers the start of the
    // battle as well as the first two hand-overs.
    battle.Level().AddGameEventsListener(&bus);
    battle.driver.Start();
    EXPECT_EQ(LastLine(battle), "UnitTurn unit 1, team 0, nextPhase false");
    ServerUnit& a = battle.Unit(1);
    // A precondition for what follows: unit 1 must still hold points when it ends its turn, or the
    // overwatch check would not test leaving with points unspent.
    ASSERT_EQ(a.GetActionPoints(), 2);

    battle.EndTurn();
    EXPECT_EQ(a.GetOverwatchState(), Overwatch::Ready);
    // Inside a team the event carries team -1. A real team number appears when the turn goes to a
    // team as a whole, as with "team 1" and "team 0" below.
    EXPECT_EQ(LastLine(battle), "UnitTurn unit 2, team -1, nextPhase false");
    EXPECT_EQ(battle.driver.GetCurrentUnit(), &battle.Unit(2));

    // Unit 2 is the last of team 0, so this end of turn moves on to team 1.
    battle.EndTurn();
    EXPECT_EQ(LastLine(battle), "UnitTurn unit 3, team 1, nextPhase false");
    EXPECT_EQ(battle.driver.GetCurrentPlayer(), battle.users[1]);
    // Passing from team 0 to team 1 is not yet a new phase: the counter stays 1 and no "NewTurn"
    // is raised until the order wraps.
    EXPECT_EQ(battle.Level().GetCurrentTurn(), 1);
    EXPECT_EQ(std::ranges::count(bus.lines, "NewTurn"), 0);

    // Past the last team: team 0 is prepared again (off overwatch) and a new phase begins.
    battle.EndTurn();
    EXPECT_EQ(LastLine(battle), "UnitTurn unit 1, team 0, nextPhase true");
    EXPECT_EQ(battle.Level().GetCurrentTurn(), 2);
    EXPECT_EQ(std::ranges::count(bus.lines, "NewTurn"), 1);
    EXPECT_EQ(a.GetOverwatchState(), Overwatch::None);
    EXPECT_EQ(battle.Unit(3).GetOverwatchState(), Overwatch::Ready);  // team 1 waits for its turn
    EXPECT_EQ(battle.driver.GetCurrentPlayer(), battle.users[0]);
    EXPECT_TRUE(battle.users[1]->events.empty());  // the computer team hears nothing
}

TEST_F(TurnOrderTest, ChangeTeamSkipsTheUnitsLeftInTheTeam) {
    TestBattle battle(account, {true, false});
    battle.Init(kTwoTeams);
    battle.driver.Start();
    // Unit id 0 stands for whichever unit has the turn; true asks for the next team instead of the
    // next unit.
    battle.EndTurn(0, true);
    EXPECT_EQ(LastLine(battle), "UnitTurn unit 3, team 1, nextPhase false");
    EXPECT_EQ(battle.Unit(1).GetOverwatchState(), Overwatch::Ready);
    // Unit 2 never had the turn, so it gave nothing up and stays off overwatch, unlike unit 1.
    EXPECT_EQ(battle.Unit(2).GetOverwatchState(), Overwatch::None);
}

TEST_F(TurnOrderTest, AnEndTurnIsTakenOnlyForTheCurrentUnitFromTheSenderOfItsTeam) {
    struct Case {
        const char* name;
        // Used twice per case: it makes the second player human and the match rated.
        bool isPvp;
        std::int32_t unitId;
        std::optional<std::int32_t> senderTeam;
        const char* error;  // none: the turn goes from unit 1 to unit 2
    };
    random.ThenAlways(500);
    // Unrated cases send no team and are judged by the unit alone. Rated cases must also name team
    // 0, which has the turn: sender 1 is refused even though it names the right unit, and a
    // missing sender is refused the same way.
    const Case cases[] = {
        {"the current unit by 0", false, 0, std::nullopt, nullptr},
        {"the current unit by its id", false, 1, std::nullopt, nullptr},
        {"another unit of the team", false, 2, std::nullopt, "EndTurnRequest: unit 2 does not have the turn"},
        {"an enemy", false, 3, std::nullopt, "EndTurnRequest: unit 3 does not have the turn"},
        {"a unit the level lacks", false, 99, std::nullopt, "EndTurnRequest: Unit not found. unitId = 99"},
        {"rated: the sender of the unit's team", true, 0, 0, nullptr},
        {"rated: the sender of the other team", true, 1, 1,
         "EndTurnRequest: the sender does not play team 0"},
        {"rated: no sender", true, 0, std::nullopt, "EndTurnRequest: the sender does not play team 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBattle battle(account, {true, c.isPvp}, c.isPvp);
        battle.Init(kTwoTeams);
        battle.driver.Start();
        // The state and the event count are taken after Start, so a difference found later can
        // come only from the EndTurn under test.
        const std::vector<std::uint8_t> before = Snapshot(battle.Level());
        const std::size_t received = battle.users[0]->events.size();
        // Created anew in each round and after the start, so the log holds just what this EndTurn
        // reports.
        BrasskeepTest::CaptureLog log;
        battle.EndTurn(c.unitId, false, 0, c.senderTeam);
        if (c.error != nullptr) {
            // The whole list is compared, so a second error would fail too. A refusal must also
            // leave the level's bytes, the events sent and the current unit as they were.
            EXPECT_EQ(log.Errors(), Lines{c.error});
            EXPECT_EQ(Snapshot(battle.Level()), before);
            EXPECT_EQ(battle.users[0]->events.size(), received);
            EXPECT_EQ(battle.driver.GetCurrentUnit(), &battle.Unit(1));
        } else {
            EXPECT_EQ(log.Errors(), Lines{});
            EXPECT_EQ(battle.Unit(1).GetOverwatchState(), Overwatch::Ready);
            EXPECT_EQ(LastLine(battle), "UnitTurn unit 2, team -1, nextPhase false");
        }
    }
}

// Six units of one team: 1 and 6 can act, 2 is a barrel, 3 is blind, and 4 and 5 are made unable
// to act below.
TEST_F(TurnOrderTest, UnitsThatCannotActAreSkippedAndATeamWithoutUnitsIsPassedOver) {
    TestBattle battle(account, {true, false});
    battle.Init(R"({"cells": ["......"], "units": [
        {"cell": [0, 0], "team": 0, "unit": 7},
        {"cell": [1, 0], "team": 0, "unit": 8},
        {"cell": [2, 0], "team": 0, "unit": 9},
        {"cell": [3, 0], "team": 0, "unit": 7},
        {"cell": [4, 0], "team": 0, "unit": 7},
        {"cell": [5, 0], "team": 0, "unit": 7}]})");
    battle.driver.Start();
    EXPECT_EQ(LastLine(battle), "UnitTurn unit 1, team 0, nextPhase false");
    // Set once the battle runs and unit 1 has the turn, so both conditions hold when the next unit
    // is looked for. The refill at a new phase would undo the zero, as the last check shows.
    battle.Unit(4).SetActionPoints(0);
    battle.Unit(5).StartOverwatch();

    // The barrel, the blind unit, the unit without points and the one on overwatch.
    battle.EndTurn();
    EXPECT_EQ(LastLine(battle), "UnitTurn unit 6, team -1, nextPhase false");

    // Team 1 has no unit at all: the turn comes back to team 0 in a new phase.
    battle.EndTurn();
    EXPECT_EQ(LastLine(battle), "UnitTurn unit 1, team 0, nextPhase true");
    // Preparing the team for the new phase restores the points, from 0 back to 2, so unit 4 can
    // take part again.
    EXPECT_EQ(battle.Unit(4).GetActionPoints(), 2);
}

TEST_F(TurnOrderTest, ABattleOfObjectsGivesNoTurn) {
    TestBattle battle(account, {true, false});
    battle.Init(R"({"cells": ["..."], "units": [{"cell": [0, 0], "team": 0, "unit": 8}]})");
    battle.driver.Start();
    // A barrel cannot take a turn, so the search ends with a null current unit instead of going
    // round without end.
    EXPECT_EQ(battle.driver.GetCurrentUnit(), nullptr);
    EXPECT_EQ(battle.users[0]->events.size(), 1u);  // the ready event only
    // Ending a turn that nobody has must be harmless: no event is added.
    battle.EndTurn();
    EXPECT_EQ(battle.users[0]->events.size(), 1u);
}

TEST_F(TurnOrderTest, ARatedMatchIgnoresAnEndTurnWithAnotherTurnIndex) {
    TestBattle battle(account, {true, true}, true);
    battle.Init(kTwoTeams);
    battle.driver.Start();
    ASSERT_EQ(LastLine(battle), "UnitTurn unit 1, team 0, nextPhase false");
    const std::size_t received = battle.users[0]->events.size();

    // Unit 0 and sender 0 would both be accepted here, so the turn index 3 is the one thing that
    // makes the request go unheeded. Such an index marks a request made for a different turn.
    battle.EndTurn(0, false, 3, 0);
    EXPECT_EQ(battle.driver.GetCurrentUnit(), &battle.Unit(1));
    EXPECT_EQ(battle.Unit(1).GetOverwatchState(), Overwatch::None);
    EXPECT_EQ(battle.users[0]->events.size(), received);

    // The same request with the driver's own index goes through, which shows that the index alone
    // decided the case before.
    battle.EndTurn(0, false, battle.driver.UnitTurnIndex(), 0);
    EXPECT_EQ(LastLine(battle), "UnitTurn unit 2, team -1, nextPhase false");
    EXPECT_EQ(battle.users[1]->Lines().back(), "UnitTurn unit 2, team -1, nextPhase false");  // both human
}

TEST_F(TurnOrderTest, ADeadCurrentUnitPassesTheTurnWhenThePendingEventsAreCleared) {
    TestBattle battle(account, {true, false});
    battle.Init(kTwoTeams);
    battle.driver.Start();
    // The health is written directly, so nothing tells the driver of the death at this moment. It
    // finds out when the pending events are cleared, and hands the turn to unit 2.
    battle.Unit(1).health = 0;
    battle.driver.ClearDelayedEvents(true);
    EXPECT_EQ(LastLine(battle), "UnitTurn unit 2, team -1, nextPhase false");
}

}  // namespace
}  // namespace BrasskeepServer
