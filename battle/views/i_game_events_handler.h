#pragma once
// The client side of level scripting: the scene's quest objects, and the level events that act on
// them. It sits on the battle driver's object; the logic processor hands it the level's events.

#include <memory>

#include "rules/gameevents/game_event.h"

namespace BrasskeepClient {

class IGameEventsHandler {
  public:
    virtual ~IGameEventsHandler() = default;

    // Quest-object switches, action effects on units and tutorial events act at once; every
    // other event is held.
    virtual void OnGameEvent(const std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>& e) = 0;
    // Once per frame: applies the oldest held event while the driver lets it.
    virtual void Update() = 0;
    virtual void SetIsLoading(bool isLoading) = 0;
    // After a restore: activates again, in loading mode, every quest object that needs it.
    virtual void PrepareAfterLoading() = 0;

  protected:
    IGameEventsHandler() = default;
    IGameEventsHandler(const IGameEventsHandler&) = default;
    IGameEventsHandler& operator=(const IGameEventsHandler&) = default;
};

}  // namespace BrasskeepClient
