/*
 * Checks how the bus hands events to its listeners and what the event types carry. Delivery is
 * synchronous and follows subscription order: SendGameEvent calls the listeners one after another
 * and returns once they are done, so a reaction may send, subscribe or unsubscribe in the middle
 * of it. The listeners of a test write to one shared log, which makes the order across all of them
 * visible. The last tests need no bus and look at event defaults, type lookups and names.
 */
#include "rules/gameevents/game_event_bus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/gameevents/game_event.h"

namespace BrasskeepServer::GameEvents {
namespace {

// Writes "<name>:<event id>" to a shared log and runs an optional reaction.
class Listener final : public IGameEventsListener {
  public:
    // The log is kept by reference so that several listeners can share it, and it has to outlive
    // them.
    Listener(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void OnGameEvent(const std::shared_ptr<const GameEvent>& e) override {
        // Written before the reaction runs, so events sent from inside it appear after the line of
        // the one that caused them.
        log_.push_back(name_ + ":" + std::string(EnumName(e->id)));
        if (react) {
            react(*e);
        }
    }
    std::function<void(const GameEvent&)> react;

  private:
    std::string name_;
    std::vector<std::string>& log_;
};

std::shared_ptr<const GameEvent> Event(GameEventType id) {
    return std::make_shared<GameEvent>(id);
}

TEST(GameEventBusTest, DeliversInSubscriptionOrderAndIgnoresRepeatsAndNull) {
    std::vector<std::string> log;
    Listener quests("quests", log);
    Listener driver("driver", log);
    GameEventBus bus;
    bus.AddGameEventsListener(&quests);
    bus.AddGameEventsListener(&driver);
    // A repeated subscription neither adds a second entry nor moves the listener to the end.
    bus.AddGameEventsListener(&quests);
    bus.AddGameEventsListener(nullptr);
    EXPECT_EQ(bus.GetListeners(), (std::vector<IGameEventsListener*>{&quests, &driver}));
    bus.SendGameEvent(Event(GameEventType::MissionStart));
    EXPECT_EQ(log, (std::vector<std::string>{"quests:MissionStart", "driver:MissionStart"}));
    bus.RemoveGameEventsListener(&quests);
    // Removing a listener that is already gone is harmless.
    bus.RemoveGameEventsListener(&quests);
    EXPECT_EQ(bus.GetListeners(), std::vector<IGameEventsListener*>{&driver});
    // Unlike a null listener, a null event is an error and throws.
    EXPECT_THROW(bus.SendGameEvent(nullptr), std::invalid_argument);
}

TEST(GameEventBusTest, NestedEventReachesEveryoneBeforeTheOuterMovesOn) {
    std::vector<std::string> log;
    Listener quests("1", log);
    Listener driver("2", log);
    GameEventBus bus;
    bus.AddGameEventsListener(&quests);
    bus.AddGameEventsListener(&driver);
    quests.react = [&bus](const GameEvent& e) {
        // Without this test the reaction would answer its own MissionWon with another one and
        // recurse without end.
        if (e.id == GameEventType::UnitDied) {
            bus.SendGameEvent(std::make_shared<GameEventWithValue>(GameEventType::MissionWon, 0));
        }
    };
    bus.SendGameEvent(Event(GameEventType::UnitDied));
    // The second listener learns of the win before the death that led to it, so listeners cannot
    // rely on seeing the cause first.
    EXPECT_EQ(log, (std::vector<std::string>{"1:UnitDied", "1:MissionWon", "2:MissionWon", "2:UnitDied"}));
}

TEST(GameEventBusTest, ListenerExceptionEndsTheDeliveryAndTheBusGoesOn) {
    std::vector<std::string> log;
    Listener first("1", log);
    Listener second("2", log);
    GameEventBus bus;
    bus.AddGameEventsListener(&first);
    bus.AddGameEventsListener(&second);
    // The exception reaches the sender and the second listener never gets NewTurn, hence no
    // "2:NewTurn" in the log. The next event must reach both, so no half-finished delivery may be
    // left behind in the bus.
    first.react = [](const GameEvent&) { throw std::runtime_error("quest failed"); };
    EXPECT_THROW(bus.SendGameEvent(Event(GameEventType::NewTurn)), std::runtime_error);
    first.react = nullptr;
    bus.SendGameEvent(Event(GameEventType::MissionStart));
    EXPECT_EQ(log, (std::vector<std::string>{"1:NewTurn", "1:MissionStart", "2:MissionStart"}));
}

TEST(GameEventBusTest, ListenersChangedDuringADeliveryAreHandledSafely) {
    std::vector<std::string> log;
    GameEventBus bus;
    // Kept on the heap so that it can be destroyed in the middle of a delivery.
    auto doomed = std::make_unique<Listener>("doomed", log);
    Listener late("late", log);
    Listener first("first", log);
    first.react = [&](const GameEvent& e) {
        if (e.id == GameEventType::NewTurn) {
            // The removal has to take effect within the running delivery: the object is destroyed
            // on the next line, and calling it afterwards would use a dangling pointer.
            bus.RemoveGameEventsListener(doomed.get());
            doomed.reset();
            // A listener added during a delivery does not get the event under way. It starts with
            // the next one, so the log has "late:MissionStart" but no "late:NewTurn".
            bus.AddGameEventsListener(&late);
        }
    };
    bus.AddGameEventsListener(&first);
    bus.AddGameEventsListener(doomed.get());
    bus.SendGameEvent(Event(GameEventType::NewTurn));
    bus.SendGameEvent(Event(GameEventType::MissionStart));
    EXPECT_EQ(log, (std::vector<std::string>{"first:NewTurn", "first:MissionStart", "late:MissionStart"}));
    EXPECT_EQ(bus.GetListeners(), (std::vector<IGameEventsListener*>{&first, &late}));
}

TEST(GameEventBusTest, EventsStartWithoutDelayAndKeepTheirArguments) {
    const GameEnterTriggerZoneEvent zone(GameEventType::EnterTriggerZone, 12, nullptr);
    EXPECT_EQ(zone.GetDelay(), 0.0f);
    EXPECT_EQ(zone.questObjectId, 12);
    EXPECT_EQ(zone.value, -1);
    EXPECT_EQ(zone.secondValue, -1);

    const GameRewardEvent collected(GameEventType::RewardCollected, 5, -1,
                                    std::vector<GameData::RewardItemData>{});
    EXPECT_EQ(collected.rewardId, 5);
    EXPECT_EQ(collected.challengeId, -1);
    // A missing reward list, nullopt, is distinct from an empty one like that passed above.
    const GameRewardEvent challenge(GameEventType::ChallengeComplete, -1, 9, std::nullopt);
    EXPECT_EQ(challenge.challengeId, 9);
    EXPECT_FALSE(challenge.rewardsList.has_value());

    GameQuestObjectEvent spawn(GameEventType::SpawnUnits, 3, -1, -1);
    spawn.SetDelay(1.5f);
    EXPECT_EQ(spawn.GetDelay(), 1.5f);
    EXPECT_EQ(GameTutorialEvent(true, 1, 2, 3, 4).id, GameEventType::ShowTutorial);
    EXPECT_EQ(GameLogEvent(1, 2).id, GameEventType::GameLog);
    EXPECT_EQ(GameMissionEndedEvent().id, GameEventType::MissionEnded);

    // Held through the base type, as listeners receive it. As succeeds for the actual type and for
    // its parent GameUnitEvent, and gives null for an unrelated one, so its result needs a check
    // before use.
    const std::shared_ptr<const GameEvent> e =
        std::make_shared<GameUnitEventWithValue>(GameEventType::UnitActionPointsAdded, nullptr, -5);
    ASSERT_NE(e->As<GameUnitEvent>(), nullptr);
    EXPECT_EQ(e->As<GameUnitEventWithValue>()->value, -5);
    EXPECT_EQ(e->As<GameQuestObjectEvent>(), nullptr);
}

TEST(GameEventBusTest, TypeNamesCoverEveryValue) {
    EXPECT_EQ(EnumName(GameEventType::Empty), "Empty");
    EXPECT_EQ(EnumName(GameEventType::UnitActionPointsAdded), "UnitActionPointsAdded");
    EXPECT_EQ(EnumName(GameEventType::GameLog), "GameLog");
    // Numbers without a named value give empty text on both sides of the range, so the lookup must
    // not index by them unchecked.
    EXPECT_EQ(EnumName(static_cast<GameEventType>(43)), "");
    EXPECT_EQ(EnumName(static_cast<GameEventType>(-2)), "");
}

}  // namespace
}  // namespace BrasskeepServer::GameEvents
