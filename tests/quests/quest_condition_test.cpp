/*
 * Checks when each kind of quest condition holds. Some tests hand game events to a single
 * condition or event, others let the level send them so that the manager passes them on. Two
 * results are kept apart throughout: the answer of OnGameEvent, which reports a change or a
 * renewed check, and IsComplete, the flag that lasts. The tests also cover counters at the integer
 * limits and the error that the script check gives for a missing zone.
 */
#include "quests/quest_condition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/units_db.h"
#include "quests/quest_event.h"
#include "rules/gameevents/game_event.h"
#include "tests/quests/quest_test_support.h"
#include "tests/rules/support/rules_fixtures.h"

namespace BrasskeepServer::QuestEvents {
namespace {

using BrasskeepTest::AddEvent;
using BrasskeepTest::Condition;
using BrasskeepTest::Effect;
using BrasskeepTest::RecordingEvents;
using GameEvents::GameEvent;
using GameEvents::GameEventType;
using Type = QuestCondition::Type;

using QuestConditionTest = BrasskeepTest::QuestLevelTest;

// Counts the evaluations in which a condition reported a change.
class Notified final : public QuestEventManager::IQuestListener {
  public:
    void QuestChanged(QuestEventManager&) override { ++count; }
    // Set back by the test before each turn, so it holds the notifications of that turn alone.
    int count = 0;
};

TEST_F(QuestConditionTest, NewTurnWithDelayTwoActivatedOnTurnThreeHoldsFromTurnFive) {
    // A level starts on turn 1, so these two calls make the activation below fall on turn 3.
    level->NewTurn();
    level->NewTurn();
    QuestEvent& e = AddEvent(*manager, "wait", false);
    e.AddCondition(Condition(Type::NewTurn, {{QuestCondition::KEY_TURN_DELAY, 2}}));
    e.AddCondition(Condition(Type::WonMission));  // keeps the event armed, so every turn is seen
    manager->SetEventActive(0, true);
    ASSERT_EQ(e.GetActivationTurn(), 3);
    Notified holds;
    manager->Subscribe(&holds);

    std::vector<std::string> perTurn;
    for (int turn = 4; turn <= 7; ++turn) {
        holds.count = 0;
        level->NewTurn();
        // It counts only within the NewTurn event's own evaluation.
        level->SendGameEvent(std::make_shared<GameEvent>(GameEventType::MissionStart));
        perTurn.push_back(std::to_string(turn) + ": " + std::to_string(holds.count));
    }

    // Activated on turn 3 with a delay of 2, it holds on turn 5 and on every later turn tried, not
    // just once.
    EXPECT_EQ(perTurn, (std::vector<std::string>{"4: 0", "5: 1", "6: 1", "7: 1"}));
    // The MissionStart sent after turn 7 has cleared the flag again, unlike that of a kill
    // counter, which stays.
    EXPECT_FALSE(e.GetConditions()[0]->IsComplete());
}

// Counters and turns come from stored scripts and saved games: at a limit they wrap around, as
// every sum of the rules does.
TEST_F(QuestConditionTest, AStoredTurnDelayAtTheLimitsWraps) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // The rows fit one wrapping sum, turn - activation - delay, which must not be negative. 3 - 1
    // - 2 is 0 and holds; 2 - 1 - 2 is -1 and does not. From kMin, taking away 1 wraps to kMax,
    // which holds; kMax - 1 + 2 wraps to kMin, which does not. Rewriting it as turn >= activation
    // + delay gives other answers for the rows at the limits.
    struct Case {
        std::int32_t turn;
        std::int32_t delay;
        bool holds;
    };
    // Activated on turn 1.
    for (const Case& c : {Case{3, 2, true}, Case{2, 2, false}, Case{1, kMin, false}, Case{kMin, 0, true},
                          Case{kMax, -2, false}}) {
        QuestCondition condition(Type::NewTurn);
        condition.Set(QuestCondition::KEY_TURN_DELAY, c.delay);
        QuestEvent& e = AddEvent(*manager, "wait");
        ASSERT_EQ(e.GetActivationTurn(), 1);
        // The condition is not added to the event; it only needs an owner from which to read the
        // activation turn.
        condition.SetOwner(&e);

        EXPECT_EQ(condition.OnGameEvent(GameEvents::GameTurnEvent(GameEventType::NewTurn, c.turn)), c.holds)
            << c.turn << " " << c.delay;
    }
}

TEST_F(QuestConditionTest, AStoredKillCounterAtTheLimitWraps) {
    GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(1)});
    ServerUnit* unit = level->CreateUnit(0, 1, 1, 1);
    QuestCondition condition(Type::KillUnit);
    condition.Set(QuestCondition::KEY_CURRENT_COUNT, std::numeric_limits<std::int32_t>::max());
    condition.Set(QuestCondition::KEY_COUNT, 5);

    // The answer is true because the counter changed, even though the condition is no nearer to
    // being complete.
    EXPECT_TRUE(condition.OnGameEvent(GameEvents::GameUnitEvent(GameEventType::UnitDied, unit)));

    // One kill more than the maximum wraps to the minimum, which is below the wanted 5, so the
    // condition stays open.
    EXPECT_EQ(condition.Get(QuestCondition::KEY_CURRENT_COUNT), std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(condition.IsComplete());
}

TEST_F(QuestConditionTest, DefaultsFollowTheType) {
    QuestCondition condition(Type::KillUnit);
    std::vector<std::pair<int, int>> pairs(condition.parameters.begin(), condition.parameters.end());
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 0}, {9, -1}, {8, -1}, {5, 0}}));

    condition.Set(QuestCondition::KEY_COUNT, 3);
    // Setting the type it already has keeps the stored values: the 3 survives. A different type
    // replaces them with its own defaults, and MissionStart has none.
    condition.SetType(Type::KillUnit);
    EXPECT_EQ(condition.Get(QuestCondition::KEY_COUNT), 3);
    condition.SetType(Type::MissionStart);
    EXPECT_TRUE(condition.parameters.empty());
}

TEST_F(QuestConditionTest, KillUnitCountsMatchingDeathsUpToItsCount) {
    GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(1)});
    ServerUnit* a = level->CreateUnit(0, 1, 1, 1);
    ServerUnit* b = level->CreateUnit(0, 1, 1, 1);
    // The condition below counts only kills by team 0, so the death of this unit must not count.
    b->killedByTeam = 2;
    QuestEvent& e = AddEvent(*manager, "kills");
    QuestCondition* kill = nullptr;
    {
        auto c = Condition(Type::KillUnit, {{QuestCondition::KEY_COUNT, 2}, {QuestCondition::KEY_TEAM, 0}});
        // Taken before the move: the event owns the condition from then on, and this pointer only
        // looks at it.
        kill = c.get();
        e.AddCondition(std::move(c));
    }
    a->killedByTeam = 0;
    const GameEvents::GameUnitEvent diedA(GameEventType::UnitDied, a);
    const GameEvents::GameUnitEvent diedB(GameEventType::UnitDied, b);

    EXPECT_TRUE(e.OnGameEvent(diedA));   // counted: a change for the objective counter
    EXPECT_FALSE(e.OnGameEvent(diedB));  // killed by another team
    EXPECT_FALSE(e.IsComplete());
    // The condition does not remember which units it has counted, so the same death sent again
    // takes the counter from 1 to 2.
    EXPECT_TRUE(e.OnGameEvent(diedA));
    EXPECT_TRUE(e.IsComplete());
    EXPECT_EQ(kill->Get(QuestCondition::KEY_CURRENT_COUNT), 2);
    EXPECT_EQ(kill->ToString(), "Any unit killed: 2/2");
}

TEST_F(QuestConditionTest, ComparisonsOutsideTheirRangeNeverHold) {
    using Check = QuestCondition::CheckType;
    EXPECT_TRUE(QuestCondition::CompareParameters(Check::GreaterEqual, 3, 3));
    EXPECT_TRUE(QuestCondition::CompareParameters(Check::Equal, 3, 3));
    EXPECT_FALSE(QuestCondition::CompareParameters(Check::Less, 3, 3));
    // A check type read from a script can be any number. One that names no comparison gives false
    // and does not throw.
    EXPECT_FALSE(QuestCondition::CompareParameters(static_cast<Check>(7), 3, 3));
}

TEST_F(QuestConditionTest, UnitsOnLevelWithTheDefaultTeamCountsNoUnit) {
    QuestEvent& e = AddEvent(*manager, "count");
    // Neither condition names a team, and with the default no unit is counted. The count is 0, so
    // "at least 1" fails while "at most 0" holds.
    e.AddCondition(Condition(Type::UnitsOnLevelMoreOrEqual, {{QuestCondition::KEY_COUNT, 1}}));
    e.AddCondition(Condition(Type::UnitsOnLevelLessOrEqual, {{QuestCondition::KEY_COUNT, 0}}));
    // The event has no unit, and the conditions must cope with that: it only prompts them to
    // count.
    const GameEvents::GameUnitEvent prepared(GameEventType::UnitPreparedForTurn, nullptr);

    e.OnGameEvent(prepared);

    EXPECT_FALSE(e.GetConditions()[0]->IsComplete());
    EXPECT_TRUE(e.GetConditions()[1]->IsComplete());
}

TEST_F(QuestConditionTest, ChallengeCompleteWithoutAccountNeverHolds) {
    QuestEvent& e = AddEvent(*manager, "challenge");
    e.AddCondition(Condition(Type::ChallengeComplete, {{QuestCondition::KEY_VALUE, 3}}));

    EXPECT_FALSE(e.OnGameEvent(GameEvent(GameEventType::MissionStart)));
    EXPECT_FALSE(e.IsComplete());
}

TEST_F(QuestConditionTest, ACompleteMissionStartStaysCompleteAndResetAddsNoCounter) {
    QuestCondition condition(Type::MissionStart);
    EXPECT_TRUE(condition.OnGameEvent(GameEvent(GameEventType::MissionStart)));
    // Nothing changed, so the answer is false, yet the flag from the event before stays set.
    EXPECT_FALSE(condition.OnGameEvent(GameEvent(GameEventType::NewTurn)));
    EXPECT_TRUE(condition.IsComplete());

    condition.Reset();

    EXPECT_FALSE(condition.IsComplete());
    // Reset may set a counter to zero only where the type has one. Writing the key regardless
    // would give MissionStart a parameter that its defaults do not have.
    EXPECT_FALSE(condition.parameters.contains(QuestCondition::KEY_CURRENT_COUNT));
}

TEST_F(QuestConditionTest, AnEventOfAKindATypeDoesNotReadKeepsItsFlagAndAnswersOnlyForRechecks) {
    GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(1)});
    ServerUnit* unit = level->CreateUnit(0, 1, 1, 1);
    struct Case {
        Type type;
        std::vector<std::pair<int, int>> pairs;
        GameEventType completing;  // Empty: the activation decides
        bool complete;
        bool answer;
    };
    // The table sets the lasting flag against the answer. MissionStart stays complete but has
    // nothing new to report. GlobalParameterCheck is checked again on every event and answers true
    // each time. The health condition appears twice: a threshold of 100 percent is met by a unit
    // at any health, but only once a damage event has made it look.
    const std::vector<Case> cases = {
        {Type::MissionStart, {}, GameEventType::MissionStart, true, false},
        {Type::WonMission, {}, GameEventType::MissionWon, true, false},
        {Type::GlobalParameterCheck, {}, GameEventType::Empty, true, true},
        {Type::UnitHealthPercentLessOrEqual,
         {{QuestCondition::KEY_VALUE, 100}},
         GameEventType::UnitTakeDamage,
         true,
         true},
        {Type::UnitHealthPercentLessOrEqual,
         {{QuestCondition::KEY_VALUE, 100}},
         GameEventType::Empty,
         false,
         false},
        {Type::KillUnit, {}, GameEventType::Empty, false, false},
        {Type::UnitUseCard, {}, GameEventType::Empty, false, false},
        {Type::UnitsOnLevelMoreOrEqual, {}, GameEventType::Empty, false, false},
    };
    // Kinds that none of the listed conditions act on, with a bare number among them.
    const GameEventType unread[] = {GameEventType::UnitActionPointsAdded, GameEventType::GameLog,
                                    GameEventType::Empty, static_cast<GameEventType>(70)};
    for (const Case& c : cases) {
        QuestEvent& e = AddEvent(*manager, std::string(EnumName(c.type)));
        auto made = std::make_unique<QuestCondition>(c.type);
        for (const auto& [key, value] : c.pairs) {
            made->Set(key, value);
        }
        // The reference is taken before the pointer moves into the event, which then keeps the
        // condition alive.
        QuestCondition& condition = *made;
        e.AddCondition(std::move(made));
        condition.OnActivate();
        if (c.completing != GameEventType::Empty) {
            condition.OnGameEvent(GameEvents::GameUnitEvent(c.completing, unit));
        }
        // The starting state has to be right first, or the loop below would compare against a flag
        // that was never reached.
        ASSERT_EQ(condition.IsComplete(), c.complete) << EnumName(c.type);
        for (const GameEventType kind : unread) {
            EXPECT_EQ(condition.OnGameEvent(GameEvents::GameUnitEvent(kind, unit)), c.answer)
                << EnumName(c.type) << " " << static_cast<int>(kind);
            EXPECT_EQ(condition.IsComplete(), c.complete)
                << EnumName(c.type) << " " << static_cast<int>(kind);
        }
    }
}

TEST_F(QuestConditionTest, ZoneConditionsCountPlayerUnitsAndTheMainHeroOfTheirTeam) {
    GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(1)});
    // The fixture's own level is not used here: the zone conditions need a level with a zone, and
    // so a script manager of its own.
    auto zoned = BrasskeepTest::LevelWithZone();
    QuestEventManager& script = QuestEventManager::InstallOn(*zoned, nullptr);
    zoned->SetTeamsHumanity(std::make_shared<TeamsHumanity>(TeamsHumanity{{0, true}, {1, false}}));
    QuestEvent& entered = AddEvent(script, "entered");
    entered.AddCondition(Condition(Type::EnterTriggerZone, {{QuestCondition::KEY_QUEST_OBJECT_ID, 40}}));
    QuestEvent& hero = AddEvent(script, "hero inside");
    // Both conditions watch zone 40, but this one asks who is inside, while the one above is
    // content with a player's unit entering.
    hero.AddCondition(Condition(Type::UnitsInTriggerZone, {{QuestCondition::KEY_QUEST_OBJECT_ID, 40},
                                                           {QuestCondition::KEY_CHECK_TYPE, 2},
                                                           {QuestCondition::KEY_TEAM, 0},
                                                           {QuestCondition::KEY_COUNT, 1}}));
    const auto place = [&zoned](int i) {
        ServerUnit* unit = zoned->CreateUnit(0, 1, 0, 1);
        unit->SetCell(zoned->GetCell(i, 0));
        // Announced only after the unit has its cell, so whoever hears of the unit finds it
        // placed.
        zoned->UnitCreated(unit);
        return unit;
    };
    ServerUnit* mate = place(3);
    ServerUnit* leader = place(2);
    leader->playerUnitType = AccountTypes::PlayerUnits::Hero;

    // The mate is on the player's team but is not marked as its hero. Its entry completes the
    // first event and leaves the second open.
    zoned->VisitTriggers(mate, zoned->GetCell(1, 0), true);
    EXPECT_TRUE(entered.IsComplete());
    EXPECT_FALSE(hero.IsComplete());

    // The same kind of entry by the unit marked as Hero completes the second event.
    zoned->VisitTriggers(leader, zoned->GetCell(0, 0), true);
    EXPECT_TRUE(hero.IsComplete());
}

TEST_F(QuestConditionTest, GlobalParametersCompareReadsTheOtherParameterAtItsCurrentValue) {
    manager->AddGlobalParameter("kills", 0);
    manager->AddGlobalParameter("target", 2);
    QuestEvent& e = AddEvent(*manager, "enough");
    // Here KEY_VALUE is not a number to compare with but the index of the second parameter: 0 is
    // "kills" and 1 is "target".
    e.AddCondition(Condition(Type::GlobalParametersCompare, {{QuestCondition::KEY_GLOBAL_PARAMETER_INDEX, 0},
                                                             {QuestCondition::KEY_VALUE, 1}}));
    // The value is added to the parameter and does not replace it.
    const auto add = [this](int index, int value) {
        level->SendGameEvent(std::make_shared<GameEvents::GameQuestGlobalParameterEvent>(
            GameEventType::ChangeQuestGlobalParam, index, value));
    };

    // Kills go from 0 to 1 against a target of 2, which is not enough. The next call lowers the
    // target to 1, and the condition must see that new value, not the 2 it began with.
    add(0, 1);
    EXPECT_FALSE(e.IsComplete());
    add(1, -1);  // the target drops to the kills
    EXPECT_TRUE(e.IsComplete());
}

TEST_F(QuestConditionTest, TheScriptCheckNamesTheMissingZone) {
    QuestEvent& e = AddEvent(*manager, "enter");
    // The fixture's level has no zone 40. Adding the condition does not complain; only the check
    // of the whole script does.
    e.AddCondition(Condition(Type::EnterTriggerZone, {{QuestCondition::KEY_QUEST_OBJECT_ID, 40}}));

    try {
        manager->CheckForPossibleErrors();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The text names the event, the condition type and the missing id, which is what someone
        // needs to find the spot in a script.
        EXPECT_STREQ(
            error.what(),
            "QuestEvent name: enter: condition: EnterTriggerZone missing triggerZone with questObjectId: 40");
    }
}

}  // namespace
}  // namespace BrasskeepServer::QuestEvents
