// The in-battle operations: hostile use-card requests refused before anything is paid, a move's
// walk, zones and overwatch, turning, and the overwatch shot.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/gamedata/battle/units_db.h"
#include "protocol/events/battle_events.h"
#include "rules/cards/use_card_processor.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/server/server_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::Snapshot;
using BrasskeepTest::TestBattle;
using Lines = std::vector<std::string>;
using CardType = GameData::CardData::Type;

// The level literals, the expected messages and the report lines below spell these ids out as
// plain numbers (unit 7, mine 9, cards 12, 20 and 30), so a constant that changes here has to
// change in those strings too.
constexpr int kSoldier = 7;
constexpr int kMine = 9;
constexpr int kMoveCard = 12;
constexpr int kPistol = 20;
constexpr int kJump = 30;

// j = 1: six cells; j = 0: blocked terrain at (3, 0). Team 0: unit 1 at (0, 0), unit 2 at (0, 1);
// team 1: unit 3 at (5, 0). The zone covers (1, 0) and (2, 0).
constexpr const char* kField = R"({"cells": ["......", "...X.."], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [0, 1], "team": 0, "unit": 7},
    {"cell": [5, 0], "team": 1, "unit": 7}],
    "zones": [{"quest_object_id": 50, "rect": [1, 0, 2, 0]}]})";

// The card is filled in as a plain value and becomes a shared const object at the end, the form
// that Equip is given throughout these tests. With movePoints 2 and one action point, unit 1 at
// (0, 0) reaches (2, 0) but not (4, 1).
std::shared_ptr<const GameData::CardData> MoveCard(int movePoints) {
    GameData::CardData card = BrasskeepTest::MakeCard(kMoveCard);
    card.type = CardType::Move;
    card.movePoints = movePoints;
    return std::make_shared<const GameData::CardData>(card);
}

// A jump of range 50: it moves, and its action type has no card action to use.
std::shared_ptr<const GameData::CardData> JumpCard() {
    // The second argument of MakeCard is the range; the actual jump test further down uses 3
    // instead.
    GameData::CardData jump = BrasskeepTest::MakeCard(kJump, 50);
    jump.actionType = GameData::CardData::ActionType::Jump;
    return std::make_shared<const GameData::CardData>(jump);
}

// The slot that receives this card starts full: with ammo 3, one use leaves 2 and a reload brings
// it back to 3. Range 50 goes far beyond the six columns of the field, so distance does not limit
// a shot.
std::shared_ptr<const GameData::CardData> Pistol(int ammo) {
    GameData::CardData card = BrasskeepTest::MakeCard(kPistol, 50);
    card.ammoCapacity = ammo;
    return std::make_shared<const GameData::CardData>(card);
}

// The tests share one order of work: script the random numbers, build a battle, run requests
// against its driver, then compare the log, the recorded events and the units. The ScopedRandom
// has to exist before Battle() is called, because Init already draws from it.
class OperationsTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        // The level literals refer to unit data 7 and 9, so both records are put in the table
        // before a test reads a level.
        GameData::UnitsDB::SetItems(
            {BrasskeepTest::MakeUnitData(kSoldier), BrasskeepTest::MakeUnitData(kMine, UnitType::Mine)});
        // A shot asks the cover table even where there is no cover.
        for (int cover = 0; cover < 4; ++cover) {
            // The four records, ids 0 to 3, carry the same percentage, so a shot gets the same
            // value whichever of them it looks up.
            GameData::CoverData record;
            record.id = cover;
            record.damagePercent = 100;
            BrasskeepTest::AddRecord<GameData::CoversDB>(record);
        }
        account.level = 1;
    }

    // A started battle on that level (Init draws its random number: script one draw); unit 1 has the turn, a
    // move card in slot 0 and a pistol in slot 2.
    std::unique_ptr<TestBattle> Battle(bool isPvp = false, const char* level = kField) {
        // One flag sets two things: team 0 is human in both kinds of battle, while team 1 is human
        // only when the match is rated. Units exist once Init has read the level, so the cards are
        // dealt after it. Slot 1 stays empty; the empty-slot case and the jump tests count on
        // that.
        auto battle = std::make_unique<TestBattle>(account, std::vector<bool>{true, isPvp}, isPvp);
        battle->Init(level);
        battle->driver.Start();
        battle->Unit(1).Equip(MoveCard(2), 0);
        battle->Unit(1).Equip(Pistol(3), 2);
        return battle;
    }

    // Unit 1 fires the card in slot 2 at the enemy on (5, 0).
    static UseCardRequest ShootAtTheEnemy() {
        // The card id has to agree with the card in slot 2, or the request is refused as a
        // mismatch. senderTeam stays unset, which an unrated battle accepts; a rated one refuses
        // it, so tests of a rated match set it to 0.
        UseCardRequest request;
        request.action = UseCardRequest::ACTION_USE;
        request.unitId = 1;
        request.cardIndex = 2;
        request.cardId = kPistol;
        request.targetCellI = 5;
        request.targetCellJ = 0;
        return request;
    }

    // moveDirection is left unset, so after arriving the unit may still change its facing once.
    // The price is one action point unless the caller raises actionPoints.
    static UseCardRequest Move(int i, int j) {
        UseCardRequest request;
        request.action = UseCardRequest::ACTION_MOVE;
        request.unitId = 1;
        request.cardIndex = 0;
        request.cardId = kMoveCard;
        request.targetCellI = i;
        request.targetCellJ = j;
        return request;
    }

    // The battles are locals of the tests, so this member outlives each battle built on it.
    AccountData account;
};

// Both hooks are plain function pointers, so the lambdas in the table cannot capture anything.
// change spoils a request that would otherwise succeed; arrange, where given, prepares the battle
// before the snapshot is taken, so its own effects do not count as a change.
struct HostileCase {
    const char* name;
    void (*change)(UseCardRequest&);
    const char* error;
    void (*arrange)(TestBattle&) = nullptr;  // the battle's side of the case
};

// Each case starts from the valid move to (2, 0) and alters just enough to hit one check. The
// answer must be the plain response, the log must hold exactly the one expected error, and the
// level bytes, the event count and the turning right must stay as they were, which shows that the
// refusal comes before action points or ammo are paid.
TEST_F(OperationsTest, HostileRequestsAreRefusedAndLeaveTheLevelUnchanged) {
    const HostileCase cases[] = {
        {"wrong team", [](UseCardRequest& r) { r.senderTeam = 1; },
         "UseCardRequest: the sender does not play team 0"},
        {"no sender", [](UseCardRequest& r) { r.senderTeam.reset(); },
         "UseCardRequest: the sender does not play team 0"},
        {"not the current unit", [](UseCardRequest& r) { r.unitId = 2; },
         "UseCardRequest: unit 2 does not have the turn"},
        {"unknown unit", [](UseCardRequest& r) { r.unitId = -1; },
         "UseCardRequest: Unit not found. unitId = -1"},
        {"use of a move card", [](UseCardRequest& r) { r.action = UseCardRequest::ACTION_USE; },
         "UseCardRequest: the card 12 can't do action 4 now"},
        {"equip of a move card", [](UseCardRequest& r) { r.action = UseCardRequest::ACTION_EQUIP; },
         "UseCardRequest: the card 12 can't do action 8 now"},
        {"reload of a full slot",
         [](UseCardRequest& r) {
             r.action = UseCardRequest::ACTION_RELOAD;
             // Slot 2 holds the pistol with its full 3 rounds, so there is nothing to refill.
             // cardIndex is still 0 from Move, which is why the message names card 12 and not card
             // 20.
             r.equipSlot = 2;
         },
         "UseCardRequest: the card 12 can't do action 16 now"},
        {"unknown action", [](UseCardRequest& r) { r.action = 3; }, "UseCardRequest: unknown action 3"},
        {"no action points", [](UseCardRequest& r) { r.actionPoints = 0; },
         "UseCardRequest: action points 0 out of 1 to 2"},
        {"too many action points", [](UseCardRequest& r) { r.actionPoints = 3; },
         "UseCardRequest: action points 3 out of 1 to 2"},
        {"negative action points", [](UseCardRequest& r) { r.actionPoints = INT_MIN; },
         "UseCardRequest: action points -2147483648 out of 1 to 2"},
        {"slot below range", [](UseCardRequest& r) { r.cardIndex = -1; },
         "UseCardRequest: no equipment slot -1"},
        {"slot above range", [](UseCardRequest& r) { r.cardIndex = 3; },
         "UseCardRequest: no equipment slot 3"},
        {"empty slot", [](UseCardRequest& r) { r.cardIndex = 1; },
         "UseCardRequest: equipment slot 1 is empty"},
        {"mismatched card", [](UseCardRequest& r) { r.cardId = 13; },
         "UseCardRequest: cards don't match! serverCard: 12, clientCard: 13"},
        {"cell off the map", [](UseCardRequest& r) { r.targetCellI = 99; }, "Target cell does not exist!"},
        {"negative cell", [](UseCardRequest& r) { r.targetCellJ = -1; }, "Target cell does not exist!"},
        {"direction out of range", [](UseCardRequest& r) { r.moveDirection = 4; },
         "UseCardRequest: no direction 4"},
        {"terrain on the target",
         [](UseCardRequest& r) {
             r.targetCellI = 3;
             r.targetCellJ = 0;
         },
         "Target cell (3 : 0) is blocked! Card = card12"},
        {"target held by an enemy",
         [](UseCardRequest& r) {
             // Unit 3 stands at (5, 0). The message reports the occupant by its unit data id, 7,
             // and not by its unit id, 3.
             r.targetCellI = 5;
             r.actionPoints = 2;
         },
         "Target cell (5 : 0) is busy! Occupant = 7, Card = card12"},
        {"too far",
         [](UseCardRequest& r) {
             // The cell is free and on the map, but four columns away with move points 2, so no
             // path is found and the message prints path=null.
             r.targetCellI = 4;
             r.targetCellJ = 1;
         },
         "target cell is too far! path=null;card_id: 12; mission: 7; is_pvp: True; start_cell: (0 , 0); "
         "end_cell: (4 , 1); isJump: False; move_points: 2;"},
        {"use without a target",
         [](UseCardRequest& r) {
             // The slot and the card id are switched to the pistol as well, so that the checks on
             // the card pass and the cell is what fails. A use words this error differently from a
             // move off the map.
             r.action = UseCardRequest::ACTION_USE;
             r.cardIndex = 2;
             r.cardId = kPistol;
             r.targetCellI = 40;
         },
         "UseCardRequest: no target cell (40 : 0)"},
        {"use out of the card's reach",
         [](UseCardRequest& r) {
             // Range 50 is ample for this distance. Reach also depends on how the unit stands,
             // hence the position and facing in the message: unit 1 still faces Up here.
             r.action = UseCardRequest::ACTION_USE;
             r.cardIndex = 2;
             r.cardId = kPistol;
             r.targetCellI = 2;
             r.targetCellJ = 1;
         },
         "Target:(2 , 1) out of card range: CardData(card_id: 20; name: 'card20'; rarity: Common;) unit "
         "position: (0 , 0); unit_direction: Up; mission: 7;"},
        {"use of a card without an action class",
         [](UseCardRequest& r) {
             r.action = UseCardRequest::ACTION_USE;
             r.cardIndex = 1;
             r.cardId = kJump;
             r.targetCellI = 5;
         },
         "Card 30 has no action of its type Jump",
         [](TestBattle& b) {
             // Slot 1 is empty in a fresh battle, so the jump card goes there. Facing Right brings
             // (5, 0) into reach; otherwise the request would stop at the reach check and not get
             // as far as the lookup of the card's action.
             b.Unit(1).Equip(JumpCard(), 1);
             b.Unit(1).SetDirection(UnitDirection::Right);
         }},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted number is used up by Init, so each case needs its own script along with its
        // own battle.
        BrasskeepTest::ScopedRandom battleRandom{500};
        std::unique_ptr<TestBattle> battle = Battle(true);
        if (c.arrange != nullptr) {
            c.arrange(*battle);
        }
        // Taken after arrange and before the request, so any difference found later comes from the
        // request alone.
        const std::vector<std::uint8_t> before = Snapshot(battle->Level());
        const std::size_t eventsBefore = battle->users[0]->events.size();
        UseCardRequest request = Move(2, 0);
        // The match is rated, so a valid request must name the sender; the first two cases then
        // change or clear this value.
        request.senderTeam = 0;
        c.change(request);
        // Capturing starts after the battle has been built, which keeps messages from the set-up
        // out of the exact comparison below.
        BrasskeepTest::CaptureLog log;
        const std::unique_ptr<AbstractResponse> response = request.Execute(battle->driver);
        EXPECT_EQ(response->code, OperationCodes::UseCard);
        // A refusal has the same operation code as a success, so the type of the response is what
        // tells the two apart.
        EXPECT_EQ(dynamic_cast<UseCardResponse*>(response.get()), nullptr);
        EXPECT_EQ(log.Errors(), Lines{c.error});
        EXPECT_EQ(Snapshot(battle->Level()), before);
        EXPECT_EQ(battle->users[0]->events.size(), eventsBefore);
        // A refused request must not open the one change of facing that an arrival grants.
        EXPECT_FALSE(battle->driver.canUnitTurn);
    }
}

// This is the unaltered request that the hostile cases start from. Its success shows that those
// refusals come from the altered field and not from the base request.
TEST_F(OperationsTest, TheSenderOfTheUnitsTeamMovesIt) {
    BrasskeepTest::ScopedRandom random{500};
    std::unique_ptr<TestBattle> battle = Battle(true);
    UseCardRequest request = Move(2, 0);
    request.senderTeam = 0;
    const std::unique_ptr<AbstractResponse> response = request.Execute(battle->driver);
    const auto* used = dynamic_cast<UseCardResponse*>(response.get());
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->actions, UseCardRequest::ACTION_MOVE);
    EXPECT_EQ(battle->Unit(1).GetCell(), battle->Level().map.GetCellData(2, 0));
    // The unit starts its turn with 2 action points and the move costs 1.
    EXPECT_EQ(battle->Unit(1).GetActionPoints(), 1);
}

// Both (1, 0) and (2, 0) lie in the zone, yet one EnterTriggerZone is expected for the whole walk.
// On the bus the payment comes first, then the zone, then the card use. The user receives one
// CardUsed event with the change of facing nested in it, which the indented line shows.
TEST_F(OperationsTest, AMoveThroughAZoneWithAnEnemyOnOverwatchReportsItsEventsInOrder) {
    BrasskeepTest::ScopedRandom random{500};
    std::unique_ptr<TestBattle> battle = Battle();
    ServerUnit& enemy = battle->Unit(3);
    enemy.Equip(Pistol(2), 0);
    enemy.StartOverwatch();
    BrasskeepTest::RecordingEvents bus;
    // Listening starts after Battle() has returned, so the events of the start are not among the
    // recorded lines.
    battle->Level().AddGameEventsListener(&bus);
    // Lines() writes nested events on lines of their own, so this counts lines and not events; the
    // slice below has to use the same measure.
    const std::size_t eventsBefore = battle->users[0]->Lines().size();

    UseCardRequest request = Move(2, 0);
    request.moveDirection = 2;
    const std::unique_ptr<AbstractResponse> response = request.Execute(battle->driver);

    EXPECT_EQ(bus.lines, (Lines{"UnitActionPointsAdded -1", "EnterTriggerZone", "UnitUseCard"}));
    const Lines all = battle->users[0]->Lines();
    const Lines sent(all.begin() + static_cast<std::ptrdiff_t>(eventsBefore), all.end());
    EXPECT_EQ(sent,
              (Lines{"CardUsed unit 1, card 12 at (2, 0), action 2, index 0", "  UnitChangedDirection"}));
    // The pistol's overwatch chance is 0: no roll, no shot, no ammo spent.
    EXPECT_EQ(enemy.GetEquipment()[0].ammoCapacity, 2);
    EXPECT_EQ(enemy.GetOverwatchState(), ServerUnit::OverwatchState::Ready);
    EXPECT_EQ(battle->Unit(1).direction, UnitDirection::Right);
    // Naming a facing in the move uses up the change of facing that the arrival would have left
    // open.
    EXPECT_FALSE(battle->driver.canUnitTurn);
    EXPECT_TRUE(response->triggeredEvents);
}

// The walk aims at (2, 0) but ends on the mine's cell. The requested facing is dropped there, the
// unit looks along its last step, and the full price of 1 action point is still paid.
TEST_F(OperationsTest, AMineOnTheWayStopsTheWalkThereFacingTheStep) {
    // The field with a mine (unit 4) at (1, 0).
    constexpr const char* kMined = R"({"cells": ["......", "...X.."], "units": [
        {"cell": [0, 0], "team": 0, "unit": 7},
        {"cell": [0, 1], "team": 0, "unit": 7},
        {"cell": [5, 0], "team": 1, "unit": 7},
        {"cell": [1, 0], "team": 1, "unit": 9}],
        "zones": [{"quest_object_id": 50, "rect": [1, 0, 2, 0]}]})";
    BrasskeepTest::ScopedRandom random{500};
    std::unique_ptr<TestBattle> battle = Battle(false, kMined);
    BrasskeepTest::RecordingEvents bus;
    battle->Level().AddGameEventsListener(&bus);
    UseCardRequest request = Move(2, 0);
    // This differs on purpose from the way the unit walks: the Right expected below can then only
    // come from the step from (0, 0) to (1, 0).
    request.moveDirection = 3;
    request.Execute(battle->driver);
    ServerUnit& unit = battle->Unit(1);
    EXPECT_EQ(unit.GetCell(), battle->Level().map.GetCellData(1, 0));
    EXPECT_EQ(unit.direction, UnitDirection::Right);
    EXPECT_FALSE(battle->driver.canUnitTurn);
    EXPECT_EQ(unit.GetActionPoints(), 1);
    // The mine went off; the zone is entered at the stop.
    EXPECT_EQ(bus.lines, (Lines{"UnitActionPointsAdded -1", "UnitDied", "EnterTriggerZone", "UnitUseCard"}));
}

// A jump card is refused for ACTION_USE in the hostile cases; here the same kind of card succeeds
// with ACTION_MOVE, reported as action 2. It shares the rule for arrivals, so a jump without a
// facing leaves one turn open.
TEST_F(OperationsTest, AJumpCardMovesWithTheMoveAction) {
    BrasskeepTest::ScopedRandom random{500};
    std::unique_ptr<TestBattle> battle = Battle();
    // Range 3 is enough for the target (2, 1), two columns and one row away from (0, 0).
    GameData::CardData jump = BrasskeepTest::MakeCard(30, 3);
    jump.actionType = GameData::CardData::ActionType::Jump;
    battle->Unit(1).Equip(std::make_shared<const GameData::CardData>(jump), 1);
    UseCardRequest request = Move(2, 1);
    request.cardIndex = 1;
    request.cardId = 30;
    BrasskeepTest::CaptureLog log;
    const std::unique_ptr<AbstractResponse> response = request.Execute(battle->driver);
    EXPECT_EQ(log.Errors(), Lines{});
    ASSERT_NE(dynamic_cast<UseCardResponse*>(response.get()), nullptr);
    EXPECT_EQ(battle->Unit(1).GetCell(), battle->Level().map.GetCellData(2, 1));
    EXPECT_TRUE(battle->driver.canUnitTurn);
    EXPECT_EQ(battle->users[0]->Lines().back(), "CardUsed unit 1, card 30 at (2, 1), action 2, index 1");
}

// A move to the unit's own cell counts as a turn in place. It costs an action point like a walk,
// is reported as a card use at (0, 0), and leaves no further change of facing.
TEST_F(OperationsTest, TurningInPlaceFacesRightOnceAndASecondTurnFails) {
    BrasskeepTest::ScopedRandom random{500};
    std::unique_ptr<TestBattle> battle = Battle();
    const std::size_t eventsBefore = battle->users[0]->Lines().size();
    UseCardRequest request = Move(0, 0);
    request.moveDirection = 2;
    request.Execute(battle->driver);
    EXPECT_EQ(battle->Unit(1).direction, UnitDirection::Right);
    EXPECT_EQ(battle->Unit(1).GetActionPoints(), 1);
    const Lines all = battle->users[0]->Lines();
    const Lines sent(all.begin() + static_cast<std::ptrdiff_t>(eventsBefore), all.end());
    EXPECT_EQ(sent,
              (Lines{"CardUsed unit 1, card 12 at (0, 0), action 2, index 0", "  UnitChangedDirection"}));

    ChangeUnitDirectionRequest turn;
    turn.unitId = 1;
    turn.direction = UnitDirection::Left;
    // A turn at the wrong time throws, whereas a turn for the wrong unit is logged and ignored, as
    // the test for another unit shows.
    EXPECT_EQ(BrasskeepTest::ErrorOf([&] { turn.Execute(battle->driver); }), "Unit can't turn now!");
    EXPECT_EQ(battle->Unit(1).direction, UnitDirection::Right);
}

// The move names no facing, so the driver keeps canUnitTurn set until the first
// ChangeUnitDirectionRequest consumes it. That turn is an event of its own, hence the line without
// indentation.
TEST_F(OperationsTest, AnArrivalAllowsOneChangeOfFacing) {
    BrasskeepTest::ScopedRandom random{500};
    std::unique_ptr<TestBattle> battle = Battle();
    Move(1, 0).Execute(battle->driver);
    EXPECT_TRUE(battle->driver.canUnitTurn);
    ChangeUnitDirectionRequest turn;
    turn.unitId = 1;
    turn.direction = UnitDirection::Down;
    turn.Execute(battle->driver);
    EXPECT_EQ(battle->Unit(1).direction, UnitDirection::Down);
    EXPECT_EQ(battle->users[0]->Lines().back(), "UnitChangedDirection");
    EXPECT_EQ(BrasskeepTest::ErrorOf([&] { turn.Execute(battle->driver); }), "Unit can't turn now!");
}

// The refusal must leave unit 1's open turn intact as well as unit 3's facing; otherwise a request
// for a foreign unit would cost the current one its change of facing.
TEST_F(OperationsTest, AFacingChangeForAnotherUnitIsRefused) {
    BrasskeepTest::ScopedRandom random{500};
    std::unique_ptr<TestBattle> battle = Battle();
    Move(1, 0).Execute(battle->driver);
    ChangeUnitDirectionRequest turn;
    turn.unitId = 3;
    turn.direction = UnitDirection::Down;
    BrasskeepTest::CaptureLog log;
    turn.Execute(battle->driver);
    EXPECT_EQ(log.Errors(), Lines{"ChangeUnitDirectionRequest: unit 3 does not have the turn"});
    EXPECT_EQ(battle->Unit(3).direction, UnitDirection::Up);
    EXPECT_TRUE(battle->driver.canUnitTurn);
}

// A reload costs one action point and fills the slot to the card's capacity: 3 rounds, 2 after the
// spend, 3 again at the end.
TEST_F(OperationsTest, ReloadRefillsTheSlotAndReportsTheUnitsCell) {
    BrasskeepTest::ScopedRandom random{500};
    std::unique_ptr<TestBattle> battle = Battle();
    ServerUnit& unit = battle->Unit(1);
    // The argument is the slot index, not a number of rounds; each call takes one round from that
    // slot.
    unit.SpendAmmo(2);
    UseCardRequest request;
    request.action = UseCardRequest::ACTION_RELOAD;
    request.unitId = 1;
    request.cardIndex = 2;
    request.equipSlot = 2;
    // This column is off the map. A reload does not use the target cell, and the report gives the
    // unit's own cell (0, 0) in its place.
    request.targetCellI = 40;
    request.Execute(battle->driver);
    EXPECT_EQ(unit.GetEquipment()[2].ammoCapacity, 3);
    EXPECT_EQ(unit.GetActionPoints(), 1);
    EXPECT_EQ(battle->users[0]->Lines().back(), "CardUsed unit 1, card 20 at (0, 0), action 16, index 2");
}

// The pistol goes from 3 rounds to 2 with the use, then to 0 by hand, and the same request is sent
// again. The unit still has an action point at that moment, so the empty slot is the reason for
// the refusal, and the point must still be there afterwards.
TEST_F(OperationsTest, AUseSpendsOneAmmoAndAnEmptySlotIsRefusedBeforePaying) {
    BrasskeepTest::ScopedRandom random{500, 0, 0};  // the battle's number, then the use's draws
    std::unique_ptr<TestBattle> battle = Battle();
    ServerUnit& unit = battle->Unit(1);
    // The enemy stands along the row to the right; facing Up, as units start, would leave it out
    // of reach.
    unit.SetDirection(UnitDirection::Right);
    UseCardRequest request = ShootAtTheEnemy();
    const std::unique_ptr<AbstractResponse> response = request.Execute(battle->driver);
    const auto* used = dynamic_cast<UseCardResponse*>(response.get());
    ASSERT_NE(used, nullptr);
    EXPECT_NE(used->useCardProcessor, nullptr);
    EXPECT_EQ(unit.GetEquipment()[2].ammoCapacity, 2);
    EXPECT_EQ(unit.GetActionPoints(), 1);
    EXPECT_EQ(battle->users[0]->Lines().back(), "CardUsed unit 1, card 20 at (5, 0), action 4, index 2");

    // Two single rounds from slot 2 bring the count from 2 to 0.
    unit.SpendAmmo(2);
    unit.SpendAmmo(2);
    BrasskeepTest::CaptureLog log;
    request.Execute(battle->driver);
    EXPECT_EQ(log.Errors(), Lines{"UseCardRequest: the card 20 can't do action 4 now"});
    EXPECT_EQ(unit.GetActionPoints(), 1);
    EXPECT_EQ(unit.GetEquipment()[2].ammoCapacity, 0);
}

// These requests have no effect on a running battle: they answer with their own operation code and
// the plain response type, and the level bytes stay equal. The sync is given a units value so that
// the check also covers a request that carries one.
TEST_F(OperationsTest, DropCardsAndSyncAnswerWithThePlainResponse) {
    BrasskeepTest::ScopedRandom random{500};
    std::unique_ptr<TestBattle> battle = Battle();
    const std::vector<std::uint8_t> before = Snapshot(battle->Level());
    DropCardsRequest drop;
    EXPECT_EQ(drop.Execute(battle->driver)->code, OperationCodes::DropCards);
    SyncGameRequest sync;
    sync.units.emplace();
    const std::unique_ptr<AbstractResponse> synced = sync.Execute();
    EXPECT_EQ(synced->code, OperationCodes::SyncGame);
    EXPECT_EQ(dynamic_cast<SyncGameResponse*>(synced.get()), nullptr);
    EXPECT_EQ(Snapshot(battle->Level()), before);
}

// The shot is triggered directly on the level, because a walk past this pistol would bring no shot
// with its overwatch chance of 0. The result waits among the driver's delayed events until
// ProcessDelayedEvents hands it out.
TEST_F(OperationsTest, AnOverwatchShotIsReportedWithItsCardUse) {
    BrasskeepTest::ScopedRandom random{500, 0, 0};  // the battle's number, then the shot's draws
    std::unique_ptr<TestBattle> battle = Battle();
    ServerUnit& enemy = battle->Unit(3);
    enemy.Equip(Pistol(2), 1);
    // Takes one round from slot 1, so 2 becomes 1. The event below must report that same 1, which
    // means that OnOverwatchShot reads the count and does not subtract the shot itself.
    enemy.SpendAmmo(1);
    enemy.SetDirection(UnitDirection::Left);
    battle->Level().OnOverwatchShot(enemy, 1, *enemy.GetCard(1), *battle->Unit(1).GetCell());
    const TriggeredEvents pending = battle->driver.ProcessDelayedEvents();
    ASSERT_TRUE(pending);
    ASSERT_EQ(pending->size(), 1u);
    const auto* overwatch = dynamic_cast<const OverwatchUsedEvent*>(pending->front().get());
    ASSERT_NE(overwatch, nullptr);
    EXPECT_EQ(overwatch->equipSlotIndex, 1);
    EXPECT_EQ(overwatch->currentAmmoCapacity, 1);
    ASSERT_NE(overwatch->cardUsedEvent, nullptr);
    // The nested card use has index -1; the slot that fired is carried by equipSlotIndex of the
    // surrounding event.
    EXPECT_EQ(BrasskeepTest::Describe(*overwatch->cardUsedEvent),
              Lines{"CardUsed unit 3, card 20 at (0, 0), action 4, index -1"});
    EXPECT_NE(overwatch->cardUsedEvent->useCardProcessor, nullptr);
}

// The battle counts as ended while the dead hero still holds the turn, so move, turn and end of
// turn reach the check for a dead unit and are logged there. ReviveHero makes the same move valid
// again.
TEST_F(OperationsTest, AHeroAwaitingItsReviveDoesNothingUntilItIsRevived) {
    BrasskeepTest::ScopedRandom random{500};
    std::unique_ptr<TestBattle> battle = Battle();
    ServerUnit& hero = battle->Unit(1);
    hero.playerUnitType = AccountTypes::PlayerUnits::Hero;
    hero.Kill(nullptr);
    // The hero's death is worked off with the delayed events, so both calls come before the state
    // is examined.
    battle->driver.ProcessDelayedEvents();
    battle->driver.ClearDelayedEvents(true);
    ASSERT_TRUE(battle->driver.IsGameEnded());
    ASSERT_EQ(battle->driver.GetCurrentUnit(), &hero);
    const std::vector<std::uint8_t> before = Snapshot(battle->Level());
    BrasskeepTest::CaptureLog log;
    Move(1, 0).Execute(battle->driver);
    UseCardRequest turn = Move(0, 0);
    turn.moveDirection = 2;
    turn.Execute(battle->driver);
    EndTurnRequest end;
    end.Execute(battle->driver);
    EXPECT_EQ(log.Errors(), (Lines{"UseCardRequest: unit 1 is dead", "UseCardRequest: unit 1 is dead",
                                   "EndTurnRequest: unit 1 is dead"}));
    EXPECT_EQ(Snapshot(battle->Level()), before);

    battle->driver.ReviveHero();
    // The three refusals would otherwise still be in the log when it is expected to be empty.
    log.Clear();
    Move(1, 0).Execute(battle->driver);
    EXPECT_EQ(log.Errors(), Lines{});
    EXPECT_EQ(hero.GetCell(), battle->Level().map.GetCellData(1, 0));
}

// Answers every card use with a quest command on the level's bus, as a script listening for the
// use does.
class CommandOnCardUse final : public GameEvents::IGameEventsListener {
  public:
    // The listener is registered for exactly the object's lifetime and refers to the level, so it
    // must be destroyed before the battle; the tests put it in an inner block for that.
    CommandOnCardUse(LevelData& level, GameEvents::GameEventType command, std::int32_t questObjectId,
                     std::int32_t value)
        : level_(level), command_(command), questObjectId_(questObjectId), value_(value) {
        level_.AddGameEventsListener(this);
    }
    ~CommandOnCardUse() override { level_.RemoveGameEventsListener(this); }
    // The bus knows this object by its address. A copy would not be registered itself, yet its
    // destructor would try to unregister it.
    CommandOnCardUse(const CommandOnCardUse&) = delete;
    CommandOnCardUse& operator=(const CommandOnCardUse&) = delete;

    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        // The command goes out while the card use is still being handled, so its effects fall
        // within the same request. The command must be of another type than UnitUseCard, or the
        // listener would answer itself.
        if (e->id == GameEvents::GameEventType::UnitUseCard) {
            level_.SendGameEvent(
                std::make_shared<GameEvents::GameQuestObjectEvent>(command_, questObjectId_, value_, -1));
        }
    }

  private:
    LevelData& level_;
    GameEvents::GameEventType command_;
    std::int32_t questObjectId_;
    std::int32_t value_;
};

// The script's command fails in the middle of a move that has already been paid for. The failure
// must end in the log and not escape from Execute, so the player still gets the UseCardResponse
// and the CardUsed event.
TEST_F(OperationsTest, AQuestCommandForACardTheTableLacksIsLoggedAndThePaidMoveIsStillAnswered) {
    BrasskeepTest::ScopedRandom random{500};
    std::unique_ptr<TestBattle> battle = Battle();
    // The command is addressed by quest object id: 40 selects unit 2, whose deck must stay empty
    // because card 999 does not exist.
    battle->Unit(2).questObjectId = 40;
    BrasskeepTest::CaptureLog log;
    std::unique_ptr<AbstractResponse> response;
    {
        CommandOnCardUse script(battle->Level(), GameEvents::GameEventType::InsertCardInDeckWithObjectId, 40,
                                999);
        response = Move(1, 0).Execute(battle->driver);
    }
    EXPECT_NE(dynamic_cast<UseCardResponse*>(response.get()), nullptr);
    EXPECT_TRUE(log.Contains("Requested card does not exits: 999"));
    EXPECT_EQ(battle->users[0]->Lines().back(), "CardUsed unit 1, card 12 at (1, 0), action 2, index 0");
    EXPECT_EQ(battle->Unit(2).GetDeck().size(), 0u);
}

// The kill command runs inside the shooter's own request, so both heroes are dead before the
// driver settles the result. Neither team wins, which gives winner -1, and the end may be
// announced on the bus once only.
TEST_F(OperationsTest, BothHeroesFallingInOneUseEndTheRatedMatchOnceAsTheDriverSaysItEnded) {
    BrasskeepTest::ScopedRandom random{500, 100, 0};  // the battle's number, the shot's damage and hit
    std::unique_ptr<TestBattle> battle = Battle(true);
    // Unit 1 shoots unit 3 dead; the script answers the shot by killing unit 1.
    ServerUnit& shooter = battle->Unit(1);
    ServerUnit& target = battle->Unit(3);
    shooter.playerUnitType = AccountTypes::PlayerUnits::Hero;
    target.playerUnitType = AccountTypes::PlayerUnits::Hero;
    shooter.questObjectId = 40;
    shooter.SetDirection(UnitDirection::Right);
    // The gun keeps the pistol's id, so ShootAtTheEnemy still matches, and it replaces the pistol
    // that Battle() put in slot 2.
    GameData::CardData gun = BrasskeepTest::MakeCard(kPistol, 50);
    gun.ammoCapacity = 3;
    gun.accuracy = 100;
    gun.actionParameters = {100, 100, 0};
    shooter.Equip(std::make_shared<const GameData::CardData>(gun), 2);
    BrasskeepTest::RecordingEvents bus;
    battle->Level().AddGameEventsListener(&bus);
    UseCardRequest request = ShootAtTheEnemy();
    request.senderTeam = 0;
    {
        CommandOnCardUse script(battle->Level(), GameEvents::GameEventType::KillUnitsWithQuestObjectId, 40,
                                -1);
        request.Execute(battle->driver);
    }
    EXPECT_LE(target.health, 0);
    EXPECT_LE(shooter.health, 0);
    EXPECT_EQ(battle->driver.GetWinnerTeam(), -1);
    // Announced: a later defeat changes nothing and announces nothing.
    battle->Level().SendGameEvent(
        std::make_shared<GameEvents::GameEvent>(GameEvents::GameEventType::MissionLose));
    // Gives the late MissionLose its full chance to be handled before the announcements are
    // counted.
    battle->driver.ProcessDelayedEvents();
    battle->driver.ClearDelayedEvents(true);
    battle->Level().RemoveGameEventsListener(&bus);
    std::vector<std::int32_t> ends;
    for (const auto& e : bus.events) {
        // As returns null for events of other types, so the list holds one winner for each
        // announced end; a second announcement would add a second entry.
        if (const auto* ended = e->As<GameEvents::GameMissionEndedEvent>()) {
            ends.push_back(ended->winnerTeam);
        }
    }
    EXPECT_EQ(ends, std::vector<std::int32_t>{-1});
}

// UseItem needs the battle that the latest Execute was given, and that Execute need not have
// succeeded. UseItem itself leaves checks and payment to its caller: it calculates the use and
// returns the processor.
TEST_F(OperationsTest, UseItemCarriesAUseOutAgainstTheBattleOfTheLastExecute) {
    BrasskeepTest::ScopedRandom random{500, 0, 0};  // the battle's number, then the use's draws
    std::unique_ptr<TestBattle> battle = Battle();
    ServerUnit& unit = battle->Unit(1);
    unit.SetDirection(UnitDirection::Right);
    UseCardRequest request;
    // The null target cell does not matter here, because the lack of a battle is reported first.
    EXPECT_EQ(BrasskeepTest::ErrorOf([&] { request.UseItem(unit, unit.GetCard(2), 2, nullptr); }),
              "UseCardRequest: used without a battle");
    // No unit has this id, so the request is refused at the lookup and neither pays nor draws; the
    // two scripted zeros remain for UseItem.
    request.unitId = -1;
    {
        BrasskeepTest::CaptureLog log;  // refused, but the battle is known from now on
        request.Execute(battle->driver);
    }
    const std::shared_ptr<UseCardProcessor> processor =
        request.UseItem(unit, unit.GetCard(2), 2, battle->Level().map.GetCellData(5, 0));
    ASSERT_NE(processor, nullptr);
    EXPECT_TRUE(processor->IsCalculated());
    EXPECT_EQ(unit.GetActionPoints(), 2);  // nothing paid: the caller has done the checks
}

}  // namespace
}  // namespace BrasskeepServer
