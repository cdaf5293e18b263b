#pragma once
// QualityManager: the player's graphics quality (Low, Medium, High) applied to the engine (its
// quality level and the level's render pipeline) and kept in the settings store, so the level
// chosen once holds for every scene and every later start. The level applied last is the
// process's: managers of later scenes find it applied and change nothing. A level that is not one
// of the engine's and of the scene's pipelines is refused before anything changes.
//
// FPSCounter: frame rate sampled over windows of `updateInterval` seconds, in game-time frames
// (time scale / frame time); its creation applies the target frame-rate settings.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/client/singleton.h"
#include "platform/scene/component.h"

namespace BrasskeepApp {

class QualityManager final : public SingletonOneScene<QualityManager> {
  public:
    enum class EQualityLevel : std::int32_t { Low = 0, Medium = 1, High = 2 };
    static constexpr std::string_view SETTINGS_KEY = "gr_quality_level";

    // Scene data: one render pipeline asset per level, by level.
    std::vector<std::string> renderPipelineAssets;

    // The stored level; none stored yet: the engine's current level, which is then stored.
    static int GetStoredQualityLevel();
    static void StoreQualityLevel(int level);
    // Applies and stores `newQualityLevel`; the level already applied does nothing.
    void SetQualityLevel(int newQualityLevel);
    void UpdateQuality();
    // The level applied last in this process; -1 for none yet.
    static int CurrentQualityLevel() { return _currentQualityLevel; }
    // Tests: a fresh process.
    static void ResetForTests() { _currentQualityLevel = -1; }

    void Awake() override;

  private:
    static inline int _currentQualityLevel = -1;
};

std::string_view EnumName(QualityManager::EQualityLevel level);

class FPSCounter final : public Platform::Component {
  public:
    float updateInterval = 0.5f;

    // One sampling step, once a frame: true when a window has just closed and the rate is new.
    bool UpdateCounter();
    std::int32_t GetCurrentFPS() const { return currentFps_; }

    void Awake() override;

  private:
    float accum_ = 0.0f;
    std::int32_t frames_ = 0;
    float timeleft_ = 0.0f;
    std::int32_t currentFps_ = 0;
};

}  // namespace BrasskeepApp
