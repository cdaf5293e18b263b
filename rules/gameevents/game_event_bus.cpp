/*
 * Refuses a null event before any listener runs, then passes the same shared pointer to each
 * listener in turn.
 */
#include "rules/gameevents/game_event_bus.h"

#include <stdexcept>

namespace BrasskeepServer::GameEvents {

void GameEventBus::SendGameEvent(const std::shared_ptr<const GameEvent>& e) {
    if (e == nullptr) {
        throw std::invalid_argument("e");
    }
    _listeners.ForEach([&e](IGameEventsListener& listener) { listener.OnGameEvent(e); });
}

}  // namespace BrasskeepServer::GameEvents
