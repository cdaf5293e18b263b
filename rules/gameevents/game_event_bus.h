#pragma once
// GameEventBus: the level's listener list and its synchronous delivery. Design note.
//
// - SendGameEvent hands the event to every listener in subscription order and returns when all of
//   them have handled it. A listener may send while it handles one: the nested event reaches every
//   listener before the outer one moves on to the next listener.
// - A listener's exception ends the delivery and goes to the sender; later listeners miss it.
// - The bus does not own its listeners. Whoever subscribes one either lives as long as the level
//   (the quest manager, the battle drivers) or removes it before it dies. Removing during a
//   delivery is safe: the removed listener hears nothing more; one added during a delivery hears
//   only later events.

#include <memory>
#include <vector>

#include "rules/common/listener_list.h"
#include "rules/gameevents/i_game_events_listener.h"

namespace BrasskeepServer::GameEvents {

class GameEventBus {
  public:
    GameEventBus() = default;
    GameEventBus(const GameEventBus&) = delete;
    GameEventBus& operator=(const GameEventBus&) = delete;

    // Appends unless null or already in the list.
    void AddGameEventsListener(IGameEventsListener* listener) { _listeners.Add(listener); }
    // No effect when absent.
    void RemoveGameEventsListener(IGameEventsListener* listener) { _listeners.Remove(listener); }
    // A null event throws std::invalid_argument.
    void SendGameEvent(const std::shared_ptr<const GameEvent>& e);

    // The listeners in subscription order.
    std::vector<IGameEventsListener*> GetListeners() const { return _listeners.ToVector(); }

  private:
    ListenerList<IGameEventsListener> _listeners;
};

}  // namespace BrasskeepServer::GameEvents
