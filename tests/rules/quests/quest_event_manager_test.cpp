/*
 * Checks how the quest event manager evaluates its events, runs their effects and reports changes
 * to listeners and the driver. Most tests add events, send game events through the level, and
 * compare what the driver recorded with the state of the events. An event's place in the order of
 * adding is the id that effects use, and it also decides what is evaluated first. After a pass
 * over the list there is a recheck with an empty event, so an event can fire again on a single
 * send. What an effect sends reaches the driver before the game event that caused it.
 */
#include "rules/quests/quest_event_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/gameevents/game_event.h"
#include "tests/rules/quests/quest_test_support.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"

namespace BrasskeepServer::QuestEvents {
namespace {

using BrasskeepTest::AddEvent;
using BrasskeepTest::Condition;
using BrasskeepTest::Effect;
using BrasskeepTest::RecordingEvents;
using GameEvents::GameEvent;
using GameEvents::GameEventType;
using Lines = std::vector<std::string>;

// Tells how often the manager reported a change, not which event changed.
class Notified final : public QuestEventManager::IQuestListener {
  public:
    void QuestChanged(QuestEventManager&) override { ++count; }
    int count = 0;
};

using QuestEventManagerTest = BrasskeepTest::QuestLevelTest;

// Every evaluation of B fires it (no conditions, infinite) and so tells the listeners once.
TEST_F(QuestEventManagerTest, AnEventActivatedByAnEarlierOneIsEvaluatedOnTheSameEventAndOnTheRecheck) {
    QuestEvent& a = AddEvent(*manager, "A");
    a.AddCondition(Condition(QuestCondition::Type::MissionStart));
    // Id 1 is B, the second event added. It stands after A, so the running pass still gets to it.
    a.AddEffect(Effect(QuestEffect::Type::ActivateQuestEvent, {{QuestEffect::KEY_EVENT_ID, 1}}));
    QuestEvent& b = AddEvent(*manager, "B", false);
    b.isInfinite = true;
    Notified notified;
    manager->Subscribe(&notified);

    Send(GameEventType::MissionStart);

    // A fires; B fires with MissionStart right after A, then again with the empty recheck event.
    EXPECT_EQ(notified.count, 3);
    // B fired twice but is listed once.
    EXPECT_EQ(manager->GetCompletedEventIndexes(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(driver.lines, (Lines{"MissionStart"}));
}

TEST_F(QuestEventManagerTest, AnEventActivatedByALaterOneIsEvaluatedOnlyOnTheRecheck) {
    QuestEvent& b = AddEvent(*manager, "B", false);
    b.isInfinite = true;
    QuestEvent& a = AddEvent(*manager, "A");
    a.AddCondition(Condition(QuestCondition::Type::MissionStart));
    // B was added first and has id 0, so the pass is already beyond it when A switches it on. Only
    // the recheck fires it, which makes one notice from A and one from B.
    a.AddEffect(Effect(QuestEffect::Type::ActivateQuestEvent, {{QuestEffect::KEY_EVENT_ID, 0}}));
    Notified notified;
    manager->Subscribe(&notified);

    Send(GameEventType::MissionStart);

    EXPECT_EQ(notified.count, 2);
}

TEST_F(QuestEventManagerTest, ANonInfiniteChallengeSendsExactlyOneChallengeComplete) {
    QuestEvent& challenge = AddEvent(*manager, "challenge");
    challenge.challengeId = 5;
    // With no conditions, the event fires on the first game event it is shown.
    challenge.AddEffect(Effect(QuestEffect::Type::PopupMessage, {{QuestEffect::KEY_STR_TEXT, "done"}}));

    Send(GameEventType::MissionStart);
    Send(GameEventType::MissionStart);

    // The second MissionStart adds only itself, because a completed event does not fire again. The
    // popup effect comes before the challenge's own message.
    EXPECT_EQ(driver.lines, (Lines{"GamePopupMessage", "ChallengeComplete", "MissionStart", "MissionStart"}));
    // The recorded events run parallel to the lines, so index 1 is the ChallengeComplete.
    const auto* reward = driver.events[1]->As<GameEvents::GameRewardEvent>();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->challengeId, 5);
    EXPECT_EQ(reward->rewardId, -1);
    EXPECT_FALSE(reward->rewardsList.has_value());
    EXPECT_TRUE(challenge.IsComplete());
}

TEST_F(QuestEventManagerTest, AnInfiniteChallengeSendsNone) {
    QuestEvent& challenge = AddEvent(*manager, "challenge");
    challenge.challengeId = 5;
    challenge.isInfinite = true;

    Send(GameEventType::MissionStart);
    Send(GameEventType::MissionStart);

    // The event has no conditions and may fire each time, yet it never counts as complete, so no
    // ChallengeComplete is sent.
    EXPECT_EQ(driver.lines, (Lines{"MissionStart", "MissionStart"}));
    EXPECT_FALSE(challenge.IsComplete());
}

TEST_F(QuestEventManagerTest, AnInfiniteEventMovesToTheEndOfTheCompletedListEachTimeItFires) {
    QuestEvent& repeating = AddEvent(*manager, "repeating");
    repeating.isInfinite = true;
    repeating.AddCondition(Condition(QuestCondition::Type::MissionStart));
    QuestEvent& once = AddEvent(*manager, "once");
    once.AddCondition(Condition(QuestCondition::Type::WonMission));

    Send(GameEventType::MissionStart);
    level->SendGameEvent(std::make_shared<GameEvents::GameEventWithValue>(GameEventType::MissionWon, 0));
    Send(GameEventType::MissionStart);

    // After the first start the list is {0}, and after the win {0, 1}. The second start takes 0
    // out and appends it again, giving {1, 0}.
    EXPECT_EQ(manager->GetCompletedEventIndexes(), (std::vector<std::int32_t>{1, 0}));
}

TEST_F(QuestEventManagerTest, AnInfiniteEventThatDeactivatesItselfIsResetButNotRearmed) {
    QuestEvent& e = AddEvent(*manager, "self");
    e.isInfinite = true;
    e.AddCondition(Condition(QuestCondition::Type::MissionStart));
    // Id 0 is this event itself, so its own effect switches it off while it is firing.
    e.AddEffect(Effect(QuestEffect::Type::DeactivateQuestEvent, {{QuestEffect::KEY_EVENT_ID, 0}}));

    Send(GameEventType::MissionStart);

    // The reset after firing clears the completion of the event and its condition, but it must not
    // undo the deactivation.
    EXPECT_FALSE(e.IsActive());
    EXPECT_FALSE(e.IsComplete());
    EXPECT_FALSE(e.GetConditions()[0]->IsComplete());
}

TEST_F(QuestEventManagerTest, WinMissionIsEvaluatedTwiceByTheManagerAndOnceByTheDriver) {
    QuestEvent& counter = AddEvent(*manager, "counter");
    counter.isInfinite = true;
    counter.AddCondition(Condition(QuestCondition::Type::WonMission));
    counter.AddEffect(Effect(QuestEffect::Type::GameMessage, {{QuestEffect::KEY_STR_TEXT, "won"}}));
    QuestEvent& win = AddEvent(*manager, "win");
    win.AddCondition(Condition(QuestCondition::Type::MissionStart));
    win.AddEffect(Effect(QuestEffect::Type::WinMission, {{QuestEffect::KEY_VALUE, 0}}));

    Send(GameEventType::MissionStart);

    EXPECT_TRUE(manager->IsWonMission());
    // One win gives two messages from the counter but a single MissionWon at the driver. The win
    // is sent while MissionStart is still being handled, so MissionStart comes last.
    EXPECT_EQ(driver.lines, (Lines{"GameMessage", "GameMessage", "MissionWon 0", "MissionStart"}));
}

TEST_F(QuestEventManagerTest, AddingToAParameterShowsTheEventsTheNewValueAndTheDriverOnlyTheChange) {
    manager->AddGlobalParameter("score", 4);
    QuestEvent& add = AddEvent(*manager, "add");
    add.AddCondition(Condition(QuestCondition::Type::MissionStart));
    // Index 0 is score, the first parameter added, so the new value is 4 + 3 = 7. The check event
    // asks for exactly this value and completes within the same send.
    add.AddEffect(Effect(QuestEffect::Type::AddToGlobalParameter,
                         {{QuestEffect::KEY_GLOBAL_PARAMETER_INDEX, 0}, {QuestEffect::KEY_VALUE, 3}}));
    QuestEvent& check = AddEvent(*manager, "check");
    check.AddCondition(Condition(QuestCondition::Type::GlobalParameterCheck,
                                 {{QuestCondition::KEY_CHECK_TYPE, 1}, {QuestCondition::KEY_VALUE, 7}}));
    BrasskeepTest::CaptureLog log;

    Send(GameEventType::MissionStart);

    EXPECT_EQ(manager->GetGlobalParameterValueByIndex(0), 7);
    EXPECT_TRUE(check.IsComplete());
    EXPECT_EQ(driver.lines, (Lines{"ChangeQuestGlobalParam", "MissionStart"}));
    EXPECT_TRUE(log.Contains("Param: score value 7"));
}

TEST_F(QuestEventManagerTest, AChangeOfAnUnknownParameterIsIgnored) {
    QuestEvent& check = AddEvent(*manager, "check");
    // With no conditions and no end, this event would answer any evaluated game event with a
    // GameMessage. That line is missing below, which shows that the manager dropped the change,
    // while the driver still received it.
    check.isInfinite = true;
    check.AddEffect(Effect(QuestEffect::Type::GameMessage, {{QuestEffect::KEY_STR_TEXT, "any"}}));

    level->SendGameEvent(std::make_shared<GameEvents::GameQuestGlobalParameterEvent>(
        GameEventType::ChangeQuestGlobalParam, 0, 3));

    EXPECT_EQ(driver.lines, (Lines{"ChangeQuestGlobalParam"}));
}

TEST_F(QuestEventManagerTest, ParameterNamesAreLookedUpWithoutCase) {
    manager->AddFragsCounter();
    // Adding the counter again must not create a second parameter, as the single name below shows.
    manager->AddFragsCounter();
    manager->SetGlobalParameterByName("FRAGS", 3);

    EXPECT_EQ(manager->GetGlobalParameterNames(), (std::vector<std::string>{"frags"}));
    EXPECT_EQ(manager->GetFragsCount(), 3);
    EXPECT_EQ(manager->GetGlobalParameterIndexByName("missing"), -1);
    // An unknown name reads as 0, just like a parameter whose value is 0. Only the index of -1
    // tells them apart.
    EXPECT_EQ(manager->GetGlobalParameterValueByName("missing"), 0);
}

TEST_F(QuestEventManagerTest, ActivatingOutsideTheListChangesNothing) {
    QuestEvent& e = AddEvent(*manager, "e", false);

    // The only event has index 0, so -1 and 1 are the nearest values outside the list on either
    // side.
    manager->SetEventActive(-1, true);
    manager->SetEventActive(1, true);

    EXPECT_FALSE(e.IsActive());
}

TEST_F(QuestEventManagerTest, ListenersHearEachChangeOnceEach) {
    AddEvent(*manager, "e");
    Notified first;
    Notified second;
    manager->Subscribe(&first);
    // A second subscription of the same listener must not double its calls. The fired event brings
    // both counters to 1, and the direct notice then reaches only the first, making it 2.
    manager->Subscribe(&first);
    manager->Subscribe(&second);

    Send(GameEventType::MissionStart);
    manager->Unsubscribe(&second);
    manager->NotifyListeners();

    EXPECT_EQ(first.count, 2);
    EXPECT_EQ(second.count, 1);
}

TEST(QuestEventManagerWithoutLevel, IgnoresEvents) {
    QuestEventManager manager(nullptr, nullptr);
    auto e = std::make_unique<QuestEvent>("e", 0, nullptr);
    // The reference is taken before the move because the pointer is null afterwards.
    QuestEvent& added = *e;
    manager.AddEvent(std::move(e));

    manager.OnGameEvent(std::make_shared<GameEvent>(GameEventType::MissionStart));

    // An event without conditions would complete on the first game event it is shown, so staying
    // incomplete means that it was not evaluated.
    EXPECT_FALSE(added.IsComplete());
}

}  // namespace
}  // namespace BrasskeepServer::QuestEvents
