/*
 * Runs a value through three states. SetTargetValue leaves None for Delay or Update, Step advances
 * the timers and reports each new value through the callback, and the end of a run returns to None
 * or starts again when loop is set. Both ends are read afresh on each step, so a target changed
 * mid-run bends the rest of the path.
 */
#include "foundation/client/smooth_value.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/math/mathf.h"

void SmoothValue::Init(std::function<void(float)> onValueChange) {
    _onValueChange = std::move(onValueChange);
    _state = State::None;
}

void SmoothValue::SetStartValue(float startValue) {
    _startValue = startValue;
    _currentValue = startValue;
    OnValueChange(_currentValue);
}

// Leaves _startValue alone, so the next run still begins from the start value and not from this
// one.
void SmoothValue::SetCurrentValue(float value) {
    _currentValue = value;
    OnValueChange(_currentValue);
}

void SmoothValue::Reset() {
    _startValue = 0.0f;
    _targetValue = 0.0f;
    _currentValue = 0.0f;
    _delayTimer = 0.0f;
}

void SmoothValue::OnValueChange(float value) {
    if (_onValueChange) {
        _onValueChange(value);
    }
}

void SmoothValue::SetTargetValue(float targetValue) {
    _targetValue = targetValue;
    if (_state != State::None) {
        return;
    }
    _timer = 0.0f;
    // No time to run, or (at a fixed speed) no way to go: arrive at once.
    if (!(duration > Platform::Mathf::Epsilon) || (useFixedVelocity && _targetValue == _startValue)) {
        _currentValue = _targetValue;
        OnValueChange(_currentValue);
        return;
    }
    if (delay > Platform::Mathf::Epsilon) {
        _delayTimer = 0.0f;
        _state = State::Delay;
    } else {
        _currentValue = _startValue;
        OnValueChange(_currentValue);
        _state = State::Update;
    }
    SetEnabled(true);
}

void SmoothValue::Update() {
    Step(engine().time().unscaledDeltaTime());
}

void SmoothValue::Step(float dt) {
    if (_state == State::Delay) {
        _delayTimer += dt;
        // Time past the delay is not carried over. With a delay of 0.5 and steps of 0.2, the third
        // step (0.6) reports the start value and the fourth is the first to move it.
        if (_delayTimer > delay) {
            _delayTimer = 0.0f;
            _currentValue = _startValue;
            OnValueChange(_currentValue);
            _timer = 0.0f;
            _state = State::Update;
        }
        return;
    }
    if (_state != State::Update) {
        return;
    }
    // Capped so that a frame overrunning the end gives the eased curves exactly 1, which ends the
    // run.
    _timer = std::min(_timer + dt, duration);
    float p = 0.0f;
    if (useFixedVelocity) {
        // Progress towards the target whichever side it lies on.
        const float span = std::fabs(_targetValue - _startValue);
        // With a duration of 2, going from 10 to 4 at speed 2, 1.5 seconds give 3 / 6 = 0.5, so
        // the value is 7. A target moved onto the start mid-run has no span and ends the run
        // without a division by zero.
        p = span > 0.0f ? _timer * fixedVelocity / span : 1.0f;
    } else {
        switch (easeType) {
            case EaseType::Linear:
                p = _timer / duration;
                break;
            case EaseType::Cubic:
                p = EaseInOutCubic(_timer, duration);
                break;
            case EaseType::Elastic:
                p = EaseInOutElastic(_timer, duration);
                break;
        }
    }
    if (p < 1.0f) {
        _currentValue = _startValue + p * (_targetValue - _startValue);
        OnValueChange(_currentValue);
        return;
    }
    // Must come before the restart below, since SetTargetValue begins a run only from None.
    _state = State::None;
    if (loop) {
        SetTargetValue(_targetValue);
        return;
    }
    _currentValue = _targetValue;
    OnValueChange(_currentValue);
    _startValue = _targetValue;
    SetEnabled(false);
}

// Two cubic halves that meet at 0.5: for d = 1, t = 0.25 gives 0.0625 and t = 0.75 gives 0.9375.
float SmoothValue::EaseInOutCubic(float t, float d) {
    t /= d / 2.0f;
    if (t < 1.0f) {
        return 0.5f * t * t * t;
    }
    t -= 2.0f;
    return 0.5f * (t * t * t + 2.0f);
}

float SmoothValue::EaseInOutElastic(float t, float d) {
    if (t == 0.0f) {
        return 0.0f;
    }
    t /= d / 2.0f;
    if (t == 2.0f) {
        return 1.0f;
    }
    const float p = d * 0.45f;
    const float s = p / 4.0f;
    constexpr float twoPi = 2.0f * Platform::Mathf::PI;
    t -= 1.0f;
    if (t < 0.0f) {
        return -0.5f * (std::pow(2.0f, 10.0f * t) * std::sin((t * d - s) * twoPi / p));
    }
    return std::pow(2.0f, -10.0f * t) * std::sin((t * d - s) * twoPi / p) * 0.5f + 1.0f;
}
