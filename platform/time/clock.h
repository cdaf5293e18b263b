#pragma once
// Frame time. It advances only when the engine steps a frame of a given length, so a test decides
// exactly how much time passes.

#include <cstdint>

namespace Platform {

class Clock {
  public:
    static constexpr int MAX_FIXED_STEPS_PER_FRAME = 50;

    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float timeScale() const { return timeScale_; }
    // Negative scales are refused as zero.
    void SetTimeScale(float scale) { timeScale_ = scale > 0.0f ? scale : 0.0f; }
    float time() const { return static_cast<float>(time_); }
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    double timeAsDouble() const { return time_; }
    double unscaledTimeAsDouble() const { return unscaledTime_; }
    float realtimeSinceStartup() const { return static_cast<float>(unscaledTime_); }
    float timeSinceLevelLoad() const { return static_cast<float>(time_ - levelLoadTime_); }
    std::int64_t frameCount() const { return frameCount_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float step) { fixedDeltaTime_ = step > 0.0f ? step : fixedDeltaTime_; }
    float fixedTime() const { return static_cast<float>(fixedTime_); }
    bool inFixedTimeStep() const { return inFixedStep_; }

  private:
    friend class Engine;
    friend class SceneManager;

    // Returns how many fixed steps are due in this frame.
    int Advance(float unscaled) {
        ++frameCount_;
        unscaledDeltaTime_ = unscaled;
        deltaTime_ = unscaled * timeScale_;
        time_ += deltaTime_;
        unscaledTime_ += unscaled;
        int steps = 0;
        while (fixedTime_ + fixedDeltaTime_ <= time_ + 1e-9) {
            if (steps == MAX_FIXED_STEPS_PER_FRAME) {
                fixedTime_ = time_;  // a huge frame drops the backlog instead of stalling
                break;
            }
            fixedTime_ += fixedDeltaTime_;
            ++steps;
        }
        return steps;
    }

    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float timeScale_ = 1.0f;
    float fixedDeltaTime_ = 0.02f;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    double fixedTime_ = 0.0;
    double levelLoadTime_ = 0.0;
    std::int64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace Platform
