#pragma once
// GameEventsHandler: the client side of level scripting, on the battle driver's object. It knows
// the scene's quest objects (found when it wakes); quest-object switches, action effects on units
// and tutorial events act at once, every other level event waits in arrival order until the
// battle is idle (no mission-start wait, no client logic), one at a time except for a run of game
// messages, which go together.

#include <memory>
#include <vector>

#include "battle/views/i_game_events_handler.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class QuestObject;

class GameEventsHandler final : public Platform::Component, public IGameEventsHandler {
  public:
    using GameEventPtr = std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>;

    void Awake() override;

    void OnGameEvent(const GameEventPtr& e) override;
    void Update() override;
    void SetIsLoading(bool isLoading) override { isLoading_ = isLoading; }
    void PrepareAfterLoading() override;

    std::size_t HeldCount() const { return held_.size(); }
    // The events applied after waiting, in order.
    const std::vector<GameEventPtr>& Applied() const { return applied_; }

  private:
    void Apply(const GameEventPtr& e);
    void SetQuestObjects(int questObjectId, bool active);

    std::vector<Platform::ObjectRef<QuestObject>> questObjects_;
    std::vector<GameEventPtr> held_;
    std::vector<GameEventPtr> applied_;
    bool isLoading_ = false;
};

}  // namespace BrasskeepClient
