#pragma once
// What every listener on the level's event bus implements.

#include <memory>

#include "rules/gameevents/game_event.h"

namespace BrasskeepServer::GameEvents {

class IGameEventsListener {
  public:
    virtual ~IGameEventsListener() = default;
    // The event is shared: keep the pointer to hold it past the call.
    virtual void OnGameEvent(const std::shared_ptr<const GameEvent>& e) = 0;
};

}  // namespace BrasskeepServer::GameEvents
