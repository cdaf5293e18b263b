// Deaths, the delayed steps, the end of the battle, the revive of the main hero and the quest
// script's commands on units.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "protocol/events/battle_events.h"
#include "protocol/events/lobby_events.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/server/server_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::TestBattle;
using GameEvents::GameEventType;

// Must stay equal to the "unit" number in kField, because SetUp installs a units table with this
// one record.
constexpr int kSoldier = 7;
// Not in the table that SetUp installs; a test that spawns it has to set a table with both records
// first.
constexpr int kGrenade = 8;

// Team 0: units 1 and 2; team 1: unit 3.
constexpr const char* kField = R"({"cells": ["......", "......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [0, 1], "team": 0, "unit": 7},
    {"cell": [5, 0], "team": 1, "unit": 7}],
    "zones": [{"quest_object_id": 50, "rect": [1, 0, 2, 0]}]})";

// Counts the events of class T, or of a class derived from it, at the top level of the list only:
// events nested in another event's triggeredEvents are not visited. An absent list counts as 0, so
// callers need no check of their own.
template <class T>
int CountOf(const TriggeredEvents& events) {
    int count = 0;
    if (events.has_value()) {
        for (const auto& e : *events) {
            count += std::dynamic_pointer_cast<T>(e) != nullptr ? 1 : 0;
        }
    }
    return count;
}

// Each test builds its battle through Battle(), gives units their roles or quest object ids by
// hand, sends events or kills units, and then runs the delayed steps explicitly. That makes it
// possible to check the state both before and after the processing.
class DeathsTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        // Comes after the base set-up so that this one-record table is the one the battles use.
        GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(kSoldier)});
        account.level = 1;
    }

    // A started campaign (or rated) battle with the pending events of the start cleared.
    std::unique_ptr<TestBattle> Battle(bool isPvp = false, std::int32_t missionId = 7) {
        // Team 0 is always human and team 1 only in a rated battle; users[0] is therefore the
        // human user whose events the tests inspect.
        auto battle = std::make_unique<TestBattle>(account, std::vector<bool>{true, isPvp}, isPvp, missionId);
        // Fixes the draws of the start-up. The script ends with this method, so a test that needs
        // certain draws installs its own after calling Battle().
        BrasskeepTest::ScopedRandom random{500};
        battle->Init(kField);
        battle->driver.Start();
        // With false, a mission-ended event held back for the end of the operation stays held;
        // only a call with true lets it out, as the rated defeat test below shows.
        battle->driver.ClearDelayedEvents(false);
        return battle;
    }

    // Puts the event on the level's bus, the same one that listeners added with
    // AddGameEventsListener hear. Commands may only queue work there, which takes effect in
    // ProcessDelayedEvents.
    static void Send(TestBattle& battle, std::shared_ptr<const GameEvents::GameEvent> e) {
        battle.Level().SendGameEvent(e);
    }

    // The battles keep a pointer to this account; as a member of the fixture it outlives the
    // battles, which are locals of the tests.
    AccountData account;
};

// With a chance of 30 the card fires for a draw strictly below 30: 0 and 29 fire, 30 does not. The
// cases 29 and 30 pin both sides of the limit.
TEST_F(DeathsTest, AChanceDeathCardFiresOnlyForDrawsBelowItsChance) {
    struct Case {
        int draw;
        int unitDiedEvents;
    };
    for (const Case c : {Case{0, 1}, Case{29, 1}, Case{30, 0}}) {
        SCOPED_TRACE(c.draw);
        auto battle = Battle();
        GameData::CardData card = BrasskeepTest::MakeCard(40, 1, GameData::CardData::AreaType::Round);
        card.firstTriggerCondition = GameData::CardData::TriggerConditionType::Chance;
        card.triggerAction = GameData::CardData::ActionType::None;
        card.triggerParameters = std::array<std::int32_t, 4>{30, 0, 0, 0};
        battle->Unit(3).deathCard = std::make_shared<const GameData::CardData>(card);
        // Installed after Battle() so that the start-up cannot use up the scripted draw; the first
        // draw of the kill is then the one compared with the chance.
        BrasskeepTest::ScopedRandom random{c.draw};
        random.ThenAlways(0);  // the card use's own draws
        battle->Unit(3).Kill(nullptr);
        const TriggeredEvents events = battle->driver.ProcessDelayedEvents();
        // Tells whether the card fired. The removal checked next cannot, since the unit leaves the
        // level in all three cases.
        EXPECT_EQ(CountOf<UnitDiedEvent>(events), c.unitDiedEvents);
        EXPECT_EQ(battle->Level().FindUnit(3), nullptr);
    }
}

// The first death ends the battle but leaves the hero on the level, where ReviveHero can find it
// and reopen the battle. The second death finds the revive used up, so the processing removes the
// hero and a further revive fails.
TEST_F(DeathsTest, TheHeroKeptForAReviveIsRemovedAfterItsSecondDeath) {
    auto battle = Battle();
    battle->Unit(1).playerUnitType = AccountTypes::PlayerUnits::Hero;
    battle->Unit(1).Kill(nullptr);
    EXPECT_TRUE(battle->driver.IsGameEnded());
    EXPECT_EQ(battle->driver.GetWinnerTeam(), -1);
    const TriggeredEvents events = battle->driver.ProcessDelayedEvents();
    ASSERT_EQ(CountOf<GameEndedEvent>(events), 1);
    // Taking back() also requires the end of the battle to be the last event of the list, after
    // everything the death itself caused.
    EXPECT_EQ(std::dynamic_pointer_cast<GameEndedEvent>(events->back())->winnerTeamId, -1);
    for (const auto& e : battle->users[0]->events) {
        EXPECT_EQ(std::dynamic_pointer_cast<MissionCompletedEvent>(e), nullptr);  // no reward
    }
    ASSERT_NE(battle->Level().FindUnit(1), nullptr);

    battle->driver.ReviveHero();
    EXPECT_FALSE(battle->driver.IsGameEnded());
    EXPECT_GT(battle->Unit(1).health, 0);
    // Drops what is still pending from the first death, so that the checks below concern the
    // second one alone.
    battle->driver.ClearDelayedEvents(true);

    battle->Unit(1).Kill(nullptr);
    EXPECT_TRUE(battle->driver.IsGameEnded());
    battle->driver.ProcessDelayedEvents();
    EXPECT_EQ(battle->Level().FindUnit(1), nullptr);
    EXPECT_EQ(BrasskeepTest::ErrorOf([&] { battle->driver.ReviveHero(); }), "No hero has died!");
}

// The win for team 0 comes first and the defeat second, with no processing between them. A
// campaign battle keeps its first result, winner 0, while a rated one takes the later result,
// winner -1.
TEST_F(DeathsTest, ALaterDefeatReplacesAWinOnlyInARatedMatch) {
    for (const bool isPvp : {false, true}) {
        SCOPED_TRACE(isPvp);
        auto battle = Battle(isPvp);
        Send(*battle, std::make_shared<GameEvents::GameEventWithValue>(GameEventType::MissionWon, 0));
        Send(*battle, std::make_shared<GameEvents::GameEvent>(GameEventType::MissionLose));
        EXPECT_EQ(battle->driver.GetWinnerTeam(), isPvp ? -1 : 0);
    }
}

TEST_F(DeathsTest, TheBattleEndsOnce) {
    auto battle = Battle();
    Send(*battle, std::make_shared<GameEvents::GameEvent>(GameEventType::MissionLose));
    EXPECT_EQ(CountOf<GameEndedEvent>(battle->driver.ProcessDelayedEvents()), 1);
    Send(*battle, std::make_shared<GameEvents::GameEvent>(GameEventType::MissionLose));
    // Still 1 and not 2: nothing is cleared between the two processings, and the repeated defeat
    // adds no further GameEndedEvent.
    EXPECT_EQ(CountOf<GameEndedEvent>(battle->driver.ProcessDelayedEvents()), 1);
}

// Keeps the winners of the mission-ended events that reach the level's bus.
class MissionEndedRecorder final : public GameEvents::IGameEventsListener {
  public:
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        // The cast gives null for events of other classes, so the rest of the bus traffic is
        // ignored.
        if (const auto* ended = e->As<GameEvents::GameMissionEndedEvent>()) {
            winners.push_back(ended->winnerTeam);
        }
    }
    std::vector<int> winners;
};

// In the campaign the defeat shows up as a GameEndedEvent in the processed list and the bus hears
// nothing. In a rated match the list has none, and the bus gets the mission-ended event at the
// first clear with true. Neither the processing nor a clear with false may release it.
TEST_F(DeathsTest, TheMissionEndedEventLeavesAtTheEndOfTheOperationOnlyInARatedMatchDefeat) {
    for (const bool isPvp : {false, true}) {
        SCOPED_TRACE(isPvp);
        auto battle = Battle(isPvp);
        MissionEndedRecorder recorder;
        battle->Level().AddGameEventsListener(&recorder);
        Send(*battle, std::make_shared<GameEvents::GameEvent>(GameEventType::MissionLose));
        EXPECT_EQ(CountOf<GameEndedEvent>(battle->driver.ProcessDelayedEvents()), isPvp ? 0 : 1);
        battle->driver.ClearDelayedEvents(false);
        EXPECT_TRUE(recorder.winners.empty());
        battle->driver.ClearDelayedEvents(true);
        // A second clear shows that the event was released for good: the recorder must hold one
        // -1, not two.
        battle->driver.ClearDelayedEvents(true);
        EXPECT_EQ(recorder.winners, isPvp ? std::vector<int>{-1} : std::vector<int>{});
        // The recorder is declared after the battle and so destroyed before it; left registered,
        // the level would keep a pointer to a dead object.
        battle->Level().RemoveGameEventsListener(&recorder);
    }
}

// The same reward, 31, is sent twice and must appear once in the collected list.
TEST_F(DeathsTest, ACollectedRewardIsKeptOnce) {
    auto battle = Battle();
    for (int i = 0; i < 2; ++i) {
        Send(*battle, std::make_shared<GameEvents::GameRewardEvent>(GameEventType::RewardCollected, 31, -1,
                                                                    GameEvents::RewardsList{}));
    }
    EXPECT_EQ(battle->driver.GetCollectedRewards(), std::vector<int>{31});
}

// Brings every dead unit back and orders it damaged again: delayed work that never ends.
class EndlessDamage final : public GameEvents::IGameEventsListener {
  public:
    explicit EndlessDamage(LevelData& level) : level_(level) {}
    // Feeds itself: the damage kills the unit, the death arrives here, the unit is revived and new
    // damage is queued for the next round. Reviving is what keeps it going, since a unit left dead
    // could not die again.
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        if (e->id == GameEventType::UnitDied) {
            e->As<GameEvents::GameUnitDiedEvent>()->unit->Revive();
            level_.SendGameEvent(std::make_shared<GameEvents::GameQuestObjectEvent>(
                GameEventType::DamageUnitsWithQuestObjectId, 40, 1000, -1));
        }
    }

  private:
    LevelData& level_;
};

// The id 40 set on unit 1 is the one EndlessDamage targets, so a single command starts the loop.
// The driver has to stop by itself after 16 rounds, log one error and drop the remaining work.
TEST_F(DeathsTest, DelayedWorkThatKeepsGrowingIsCutOffWithALoggedError) {
    auto battle = Battle();
    battle->Unit(1).playerUnitType = AccountTypes::PlayerUnits::Hero;
    battle->Unit(1).questObjectId = 40;
    EndlessDamage endless(battle->Level());
    battle->Level().AddGameEventsListener(&endless);
    BrasskeepTest::CaptureLog log;
    Send(*battle, std::make_shared<GameEvents::GameQuestObjectEvent>(
                      GameEventType::DamageUnitsWithQuestObjectId, 40, 1000, -1));
    battle->driver.ProcessDelayedEvents();
    // Removed before the second processing, so that an error there could come only from work left
    // in the queue and not from a loop started anew.
    battle->Level().RemoveGameEventsListener(&endless);
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{
                  "ProcessDelayedEvents: delayed work still growing after 16 rounds; the rest is dropped"});
    // Nothing is left over for a later processing.
    log.Clear();
    battle->driver.ProcessDelayedEvents();
    EXPECT_TRUE(log.Errors().empty());
}

// Contrast to the hero's ordinary first death, which leaves it on the level: this command takes
// the hero away at once. The defeat is already decided when the event is sent; the unit goes only
// with the processing.
TEST_F(DeathsTest, AKillWithoutReviveUsesUpTheReviveAndTheHeroLeavesTheLevel) {
    auto battle = Battle();
    battle->Unit(1).playerUnitType = AccountTypes::PlayerUnits::Hero;
    battle->Unit(1).questObjectId = 40;
    Send(*battle, std::make_shared<GameEvents::GameQuestObjectEvent>(
                      GameEventType::KillUnitsWithQuestObjectIdNoRevive, 40, -1, -1));
    EXPECT_EQ(battle->driver.GetWinnerTeam(), -1);
    battle->driver.ProcessDelayedEvents();
    EXPECT_EQ(battle->Level().FindUnit(1), nullptr);
    EXPECT_EQ(BrasskeepTest::ErrorOf([&] { battle->driver.ReviveHero(); }), "No hero has died!");
}

// Zone 5 does not exist in kField, whose only zone is 50. The error is logged while the event is
// being sent, and nothing is queued, so the processing returns no list at all. Mission 12 replaces
// the default 7 to show that the message names the battle's own mission.
TEST_F(DeathsTest, AKillInAMissingZoneIsLoggedAndChangesNothing) {
    auto battle = Battle(false, 12);
    BrasskeepTest::CaptureLog log;
    Send(*battle, std::make_shared<GameEvents::GameQuestObjectEvent>(GameEventType::KillUnitsInTriggerZone, 5,
                                                                     -1, -1));
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{
                  "OnKillUnitsInTriggerZone: Can't find trigger zone with id 5; mission_id: 12;"});
    EXPECT_FALSE(battle->driver.ProcessDelayedEvents().has_value());
    EXPECT_EQ(battle->Level().GetUnits().size(), 3u);
}

// Both carriers share a single KillUnitsEvent, with their ids in the order 2, 3, and it must come
// first in the list. Unit 1 has no id 40 and is the one unit left.
TEST_F(DeathsTest, AKillByQuestObjectIdReachesEveryLivingCarrierAndTheyLeaveTheLevel) {
    auto battle = Battle();
    battle->Unit(2).questObjectId = 40;
    battle->Unit(3).questObjectId = 40;
    Send(*battle, std::make_shared<GameEvents::GameQuestObjectEvent>(
                      GameEventType::KillUnitsWithQuestObjectId, 40, -1, -1));
    const TriggeredEvents events = battle->driver.ProcessDelayedEvents();
    ASSERT_EQ(CountOf<KillUnitsEvent>(events), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<KillUnitsEvent>(events->front())->unitIds, (std::vector<int>{2, 3}));
    EXPECT_EQ(battle->Level().GetUnits().size(), 1u);
}

// The damage waits for the processing, so the unit is still there right after the send. The
// processing must then pick up the death that its own work causes, without needing a second call.
TEST_F(DeathsTest, AUnitKilledByADelayedDamageCommandLeavesTheLevelInTheSameProcessing) {
    auto battle = Battle();
    battle->Unit(3).questObjectId = 40;
    Send(*battle, std::make_shared<GameEvents::GameQuestObjectEvent>(
                      GameEventType::DamageUnitsWithQuestObjectId, 40, 100, -1));
    ASSERT_NE(battle->Level().FindUnit(3), nullptr);
    battle->driver.ProcessDelayedEvents();
    EXPECT_EQ(battle->Level().FindUnit(3), nullptr);
}

TEST_F(DeathsTest, AFailingDelayedEntryIsLoggedAndDroppedAndTheTurnIsStillHandedOver) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each case gets
        // its battle as the argument.
        void (*queue)(TestBattle&);
        const char* error;
    };
    const Case cases[] = {
        {"a death card whose action type has no class",
         [](TestBattle& b) {
             GameData::CardData card = BrasskeepTest::MakeCard(41, 1, GameData::CardData::AreaType::Round);
             card.actionType = GameData::CardData::ActionType::DrawCards;
             b.Unit(3).deathCard = std::make_shared<const GameData::CardData>(card);
             b.Unit(3).Kill(nullptr);
         },
         "Card 41 has no action of its type DrawCards"},
        {"a spawn from a missing spawner",
         [](TestBattle& b) {
             Send(b,
                  std::make_shared<GameEvents::GameQuestObjectEvent>(GameEventType::SpawnUnits, 99, -1, -1));
         },
         "Can't spawn units from questObjectId: 99. Spawner is null"},
        {"a card the table lacks put into a deck",
         [](TestBattle& b) {
             b.Unit(3).questObjectId = 40;
             Send(b, std::make_shared<GameEvents::GameQuestObjectEvent>(
                         GameEventType::InsertCardInDeckWithObjectId, 40, 999, -1));
         },
         "Requested card does not exits: 999"},
        {"a card the table lacks put into a zone's decks",
         [](TestBattle& b) {
             // Cell (1, 0) lies in zone 50, which spans (1, 0) to (2, 0). The unit starts at (5,
             // 0), so without this move the zone command would have no unit to act on and no
             // missing card to complain about.
             b.Unit(3).SetCell(b.Level().map.GetCellData(1, 0));
             b.Level().VisitTriggers(&b.Unit(3), b.Unit(3).GetCell(), true);
             Send(b, std::make_shared<GameEvents::GameQuestObjectEvent>(
                         GameEventType::InsertCardInDeckInTriggerZone, 50, 999, -1));
         },
         "Requested card does not exits: 999"},
    };
    // Each case gets a new battle, so a failure queued by one cannot reach the next. The first
    // EndTurn must log the error and still pass the turn to unit 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto battle = Battle();
        BrasskeepTest::CaptureLog log;
        c.queue(*battle);
        battle->EndTurn();
        EXPECT_TRUE(log.Contains(c.error));
        EXPECT_EQ(BrasskeepTest::Describe(*battle->users[0]->events.back()).front(),
                  "UnitTurn unit 2, team -1, nextPhase false");
        // Dropped: the next hand-over neither fails again nor brings it back.
        log.Clear();
        const std::size_t received = battle->users[0]->events.size();
        battle->EndTurn();
        EXPECT_EQ(log.Errors(), std::vector<std::string>{});
        // One more event and no more: the hand-over itself, with no trace of the dropped entry.
        EXPECT_EQ(battle->users[0]->events.size(), received + 1);
    }
}

// Each failing command is followed by a valid one of the same kind, so a failure that stopped the
// queue would leave the decks or slot 1 without card 60. Both carriers are checked because the
// missing card must not disturb either of them.
TEST_F(DeathsTest, AQuestCommandForAMissingCardSkipsItsUnitsAndTheNextStepsStillRun) {
    auto battle = Battle();
    battle->Unit(2).questObjectId = 40;
    battle->Unit(3).questObjectId = 40;
    GameData::CardData armour = BrasskeepTest::MakeCard(60);
    armour.type = GameData::CardData::Type::Equip;
    // Card 60 is the only record of the table, which makes 999 a missing card; the Equip type is
    // set because the same card is later put into slot 1.
    GameData::CardsDB::SetItems({armour});
    Send(*battle, std::make_shared<GameEvents::GameQuestObjectEvent>(
                      GameEventType::InsertCardInDeckWithObjectId, 40, 999, -1));
    Send(*battle, std::make_shared<GameEvents::GameQuestObjectEvent>(
                      GameEventType::InsertCardInDeckWithObjectId, 40, 60, -1));
    Send(*battle, std::make_shared<GameEvents::GameQuestObjectEvent>(GameEventType::EquipCardWithObjectId, 40,
                                                                     999, 1));
    Send(*battle,
         std::make_shared<GameEvents::GameQuestObjectEvent>(GameEventType::EquipCardWithObjectId, 40, 60, 1));
    BrasskeepTest::CaptureLog log;
    battle->driver.ProcessDelayedEvents();
    for (const int id : {2, 3}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(battle->Unit(id).GetDeck().size(), 1u);
        EXPECT_EQ(battle->Unit(id).GetDeck().front()->id, 60);
        ASSERT_NE(battle->Unit(id).GetCard(1), nullptr);
        EXPECT_EQ(battle->Unit(id).GetCard(1)->id, 60);
    }
    EXPECT_TRUE(log.Contains("Requested card does not exits: 999"));
}

// Three deaths with different fates: the soldier and the grenade are listed in the order of their
// deaths and leave the level, while the hero is kept for its revive and reported through
// IsHeroDied instead.
TEST_F(DeathsTest, TheDiedUnitsAreHeldUntilClearingAndARemovedGrenadeLeavesTheGrenades) {
    GameData::UnitsDB::SetItems(
        {BrasskeepTest::MakeUnitData(kSoldier), BrasskeepTest::MakeUnitData(kGrenade, UnitType::Grenade)});
    auto battle = Battle();
    ServerUnit* grenade = battle->Level().SpawnUnit(
        &battle->Unit(1), kGrenade, 0, battle->Level().map.GetCellData(3, 1), UnitDirection::Up, 1);
    ASSERT_NE(grenade, nullptr);
    ASSERT_EQ(battle->Level().GetGrenades(), std::vector<ServerUnit*>{grenade});
    battle->Unit(1).playerUnitType = AccountTypes::PlayerUnits::Hero;
    battle->Unit(3).Kill(nullptr);
    grenade->Kill(nullptr);
    battle->Unit(1).Kill(nullptr);
    // The hero waits for its revive on the level: it is not among the units about to leave it.
    EXPECT_EQ(battle->driver.GetDiedUnits(), (std::vector<ServerUnit*>{&battle->Unit(3), grenade}));
    EXPECT_TRUE(battle->driver.IsHeroDied());
    battle->driver.ProcessDelayedEvents();
    // Reads grenade->id although the unit has left the level. This relies on the driver holding
    // died units until ClearDelayedEvents, so neither the grenade nor unit 3 may be used through
    // an old pointer after the clear below.
    EXPECT_EQ(battle->Level().FindUnit(grenade->id), nullptr);
    EXPECT_TRUE(battle->Level().GetGrenades().empty());
    battle->driver.ClearDelayedEvents(true);
    EXPECT_TRUE(battle->driver.GetDiedUnits().empty());
    battle->driver.ReviveHero();
    EXPECT_TRUE(battle->driver.IsHeroDied());  // never cleared
}

}  // namespace
}  // namespace BrasskeepServer
