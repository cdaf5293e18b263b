#pragma once
// Animates one number from a start to a target value, after a delay, along an easing curve or at a
// fixed speed, reporting each new value. A component: the engine steps it once per frame with the
// real (unscaled) frame time while it is enabled.

#include <functional>

#include "platform/scene/component.h"

class SmoothValue : public Platform::Component {
  public:
    enum class EaseType { Linear = 0, Cubic = 1, Elastic = 2 };
    enum class State { None = 0, Delay = 1, Update = 2 };

    float duration = 1.0f;
    float delay = 0.0f;
    bool useFixedVelocity = false;
    float fixedVelocity = 1.0f;  // value units per second, towards the target
    bool loop = false;
    EaseType easeType = EaseType::Linear;

    void Init(std::function<void(float)> onValueChange);
    void SetStartValue(float startValue);
    // Starts a run when none is under way; during a run only the end point changes.
    void SetTargetValue(float targetValue);
    void SetCurrentValue(float value);
    float GetTargetValue() const { return _targetValue; }
    float GetCurrentValue() const { return _currentValue; }
    bool IsEnd() const { return _state == State::None; }
    void Reset();
    void OnValueChange(float value);

    void Update() override;
    // One step of dt seconds (what Update does with the frame's unscaled time).
    void Step(float dt);
    State state() const { return _state; }

    // Penner's in-out curves over [0, d], from 0 to 1.
    static float EaseInOutCubic(float t, float d);
    static float EaseInOutElastic(float t, float d);

  private:
    float _startValue = 0.0f;
    float _targetValue = 0.0f;
    float _currentValue = 0.0f;
    float _delayTimer = 0.0f;
    float _timer = 0.0f;
    std::function<void(float)> _onValueChange;
    State _state = State::None;
};
