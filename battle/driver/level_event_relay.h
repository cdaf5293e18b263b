#pragma once
// The relay the battle driver hands every event of its level copy to before it plays it (the app's
// analytics), and the quest listener the driver subscribes to the level's quest manager when the
// battle is built. Declared here, filled by the app; none by default. Main thread only.

#include <memory>

#include "quests/quest_event_manager.h"
#include "rules/gameevents/game_event.h"

namespace BrasskeepClient {

class ILevelEventRelay {
  public:
    virtual ~ILevelEventRelay() = default;
    virtual void OnGameEvent(const std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>& e) = 0;
    // Subscribed for the battle's length; none to subscribe nothing.
    virtual BrasskeepServer::QuestEvents::QuestEventManager::IQuestListener* QuestListener() = 0;
};

// Only looks: the relay outlives every battle built while it is set. Returns the previous one.
ILevelEventRelay* SetLevelEventRelay(ILevelEventRelay* relay);
ILevelEventRelay* LevelEventRelay();

}  // namespace BrasskeepClient
