/*
 * Drives single queued battle actions by hand on a fake host, with no processor around them.
 * Update returns true while an action still runs and false once it has ended, so the tests count
 * or compare those answers. Time comes from the host's deltaTime, messages go to its fake messages
 * manager, and spawns that are handed on are read back from its serverEvents.
 */
#include "battle/logic/game_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "protocol/events/battle_events.h"
#include "rules/gameevents/game_event.h"
#include "tests/battle/logic/fake_logic_host.h"

namespace {

using namespace BrasskeepClient;
using BrasskeepServer::GameEvents::GameEvent;
using BrasskeepServer::GameEvents::GameEventType;

// How many updates of the given frame length run before the action ends (the ending one counted).
int UpdatesUntilEnd(AbstractGameAction& action) {
    // Starts at one because the call that returns false never enters the loop body, so an action
    // that ends at once gives 1. An action that never ends would hang the test here.
    int updates = 1;
    while (action.Update()) {
        ++updates;
    }
    return updates;
}

TEST(GameActionsTest, TimedActionsEndOnTheUpdateThatUsesUpTheirTime) {
    struct Case {
        const char* what;
        float time;
        float frame;
        int updates;
    };
    // Time is summed per update: 0.25 + 0.25 reaches 0.5 on the second, and both numbers are exact
    // in binary. With 0.2 frames the sums are 0.2, 0.4 and 0.6, so the third update ends it.
    const std::vector<Case> cases = {
        {"no delay", 0.0f, 0.1f, 1},
        {"a delay below zero", -1.0f, 0.1f, 1},
        {"a delay reached exactly", 0.5f, 0.25f, 2},
        {"a delay passed within a frame", 0.5f, 0.2f, 3},
    };
    BrasskeepTest::FakeLogicHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.deltaTime = c.frame;
        int calls = 0;
        CallFuncGameAction call{host, [&calls] { ++calls; }, c.time};
        EXPECT_EQ(UpdatesUntilEnd(call), c.updates);
        EXPECT_EQ(calls, 1);
        TimerGameAction timer{host, c.time};
        EXPECT_EQ(UpdatesUntilEnd(timer), c.updates);
    }
}

TEST(GameActionsTest, AnEndedActionIsNotUpdatedAgain) {
    BrasskeepTest::FakeLogicHost host;
    int calls = 0;
    // The first call gives 1 < 2 and keeps running, the second gives 2 < 2 and ends. A third
    // Update that still called the function would leave the count at 3.
    UpdateFuncGameAction action{[&calls] { return ++calls < 2; }};
    EXPECT_TRUE(action.Update());
    EXPECT_FALSE(action.Update());
    EXPECT_FALSE(action.Update());
    EXPECT_EQ(calls, 2);
}

TEST(GameActionsTest, AMessageActionShowsItsMessagesOneAfterTheOtherAndRunsWhileOneIsOnScreen) {
    BrasskeepTest::FakeLogicHost host;
    host.messages = std::make_unique<BrasskeepTest::FakeMessagesManager>();
    const auto first = std::make_shared<GameEvent>(GameEventType::GameMessage);
    const auto second = std::make_shared<GameEvent>(GameEventType::GameMessage);
    const auto third = std::make_shared<GameEvent>(GameEventType::GameMessage);
    GameMessageGameAction action{host, first};
    action.AddMessage(second);
    EXPECT_TRUE(action.isPassable());
    EXPECT_TRUE(action.Update());
    action.AddMessage(third);  // while the first is on screen
    EXPECT_TRUE(action.Update());
    // Closing the first message frees the screen, so the next Update shows the second and the
    // action goes on.
    host.messages->Close();
    EXPECT_TRUE(action.Update());
    host.messages->Close();
    EXPECT_TRUE(action.Update());
    host.messages->Close();
    EXPECT_FALSE(action.Update());
    EXPECT_EQ(host.messages->shown, (std::vector<GameEventPtr>{first, second, third}));
}

TEST(GameActionsTest, AMessageActionWithoutAHudEndsAtOnceAndRefusesANullMessage) {
    BrasskeepTest::FakeLogicHost host;
    // The host has no messages manager in this test, so the action has nowhere to show its
    // message.
    GameMessageGameAction action{host, std::make_shared<GameEvent>(GameEventType::GameMessage)};
    EXPECT_FALSE(action.Update());
    EXPECT_THROW(action.AddMessage(nullptr), std::invalid_argument);
    EXPECT_THROW((GameMessageGameAction{host, nullptr}), std::invalid_argument);
}

TEST(GameActionsTest, ASpawnerActionHandsItsSpawnsOnAtOnceOnItsFirstUpdateAndEndsOnItsSecond) {
    BrasskeepTest::FakeLogicHost host;
    const auto spawn = std::make_shared<BrasskeepServer::SpawnEvent>();
    SpawnerSpawnUnitsGameAction action{host, {spawn}};
    EXPECT_TRUE(action.isPassable());
    EXPECT_TRUE(action.Update());
    // Asserted rather than expected, because the next lines index into the list.
    ASSERT_EQ(host.serverEvents.size(), 1u);
    EXPECT_EQ(host.serverEvents[0].e, spawn);
    EXPECT_TRUE(host.serverEvents[0].force);
    EXPECT_FALSE(action.Update());
    EXPECT_EQ(host.serverEvents.size(), 1u);

    // With nothing to hand on there is no second update to wait for, and the host's count stays at
    // the one spawn of the action above.
    SpawnerSpawnUnitsGameAction empty{host, {}};
    EXPECT_FALSE(empty.Update());
    EXPECT_EQ(host.serverEvents.size(), 1u);
}

TEST(GameActionsTest, ACameraActionEndsOnItsFirstUpdateWhateverMadeIt) {
    Platform::Engine engine;
    Platform::GameObject& parent = engine.CreateObject("rig");
    parent.transform().SetPosition({10, 0, 0});
    Platform::GameObject& object = parent.AddChild("look here");
    object.transform().SetLocalPosition({1, 2, 3});
    CameraGameAction atPoint{Platform::Vector3{1, 2, 3}};
    CameraGameAction track{nullptr, 4};
    CameraGameAction atObject{object, true};
    // The world position is used, not the local one: the parent's (10, 0, 0) plus the child's (1,
    // 2, 3).
    EXPECT_EQ(atObject.GetPosition(), (Platform::Vector3{11, 2, 3}));
    EXPECT_FALSE(atObject.PlaysTurnEffect()) << "the step never plays, so nothing keeps its effect";
    EXPECT_FALSE(atPoint.Update());
    EXPECT_FALSE(track.Update());
    EXPECT_FALSE(atObject.Update());
}

}  // namespace
