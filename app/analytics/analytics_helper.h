#pragma once
// AnalyticsHelper: the app's few analytics events (battle milestones, the player's side's kills
// and reloads, tutorial zones and game messages, the frame-rate sample, two button clicks), each
// written to the debug log and, when the social SDK is up, passed to it as an app event (FBHelper,
// which also bootstraps the SDK in the first scene). Kept across scenes; main thread only.
//
// Install makes it the battle driver's level event relay (battle/driver/level_event_relay.h), so
// every battle hands it each event of its level copy first and subscribes it to the level's quest
// manager for the frag count; the relay finds the instance of the battle's engine.
//
// An event's parameters alternate keys (texts) and values; an odd count, or a key that is not a
// text, logs an error and sends nothing.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "battle/driver/level_event_relay.h"
#include "foundation/client/singleton.h"
#include "platform/scene/routine.h"
#include "quests/quest_event_manager.h"
#include "rules/gameevents/game_event_type.h"

namespace BrasskeepApp {

class FPSCounter;

using AnalyticsValue = std::variant<bool, std::int64_t, double, std::string>;
using AnalyticsParameters = std::vector<AnalyticsValue>;

// The log type of a level's GameLog event.
enum class LogType : std::int32_t { EnterTutorialZone = 0, ShowGameMessage = 1, FPS = 2 };

class AnalyticsHelper final : public SingletonCrossScene<AnalyticsHelper>,
                              public BrasskeepServer::QuestEvents::QuestEventManager::IQuestListener {
  public:
    static constexpr float FPS_COLLECT_SECONDS = 5.0f;
    // The device's model name the frame-rate sample reports; the app sets it at start.
    static inline std::string deviceModel = "headless";

    // Makes the instance of the current engine (created on first use there) the battle driver's
    // level event relay; Uninstall takes it away again.
    static void Install();
    static void Uninstall();

    void OnGameEvent(const std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>& e);
    void QuestChanged(BrasskeepServer::QuestEvents::QuestEventManager& manager) override;
    void OnFeedbackClick();
    void OnSocialClick();

    static void LogMessage(const std::string& message, const AnalyticsParameters& parameters = {});
    static void OnGameLogEvent(std::int32_t logType, std::int32_t parameter);
    Platform::Routine MeasureFPS(float delay);

    std::int32_t FragsCounter() const { return _fragsCounter; }

    void Update() override;

  private:
    // The debug line's and the SDK's text of one value.
    static std::string Text(const AnalyticsValue& value);
    void SendMissionEnd(BrasskeepServer::GameEvents::GameEventType id);

    std::int32_t _fragsCounter = 0;
    FPSCounter* _fpsCounter = nullptr;  // a component of this object
    float _fpsCollectTimer = 0.0f;
    std::int32_t _collectedFPS = 0;
    std::int32_t _fpsCount = 0;
    std::deque<BrasskeepServer::GameEvents::GameEventType> _delayedEventsQueue;
};

// The social SDK's bootstrap in the first scene: initialises the SDK (or, when it is up already,
// only reports app activation), pauses the game while the SDK covers it, then starts the app's
// scene road through `loadGame`.
class FBHelper final : public Platform::Component {
  public:
    // The start of the app's scene road (set by the app shell); none does nothing.
    static inline std::function<void()> loadGame;

    // One event to the SDK, when it is up: "fb_" before the name and before every key.
    static void LogMessage(const std::string& message, const AnalyticsParameters& parameters);
    static void InitCallback();
    static void OnHideUnity(bool isGameShown);

    void Awake() override;
};

}  // namespace BrasskeepApp
