/*
 * Carries a speed change across frames. A request records the target, starts from the engine's
 * present time scale and switches the component on; each frame step then moves the scale until it
 * lands on the target and switches the component off. A reset skips the easing.
 */
#include "battle/driver/game_speed.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/math/mathf.h"

namespace BrasskeepClient {

namespace {

constexpr float DONE_DIFFERENCE = 0.01f;

}  // namespace

// The velocity is kept, so reversing a change midway continues smoothly.
void GameSpeed::StartChange(GameSpeedState state, float target) {
    _gameSpeedState = state;
    _currentSpeed = engine().time().timeScale();
    _targetSpeed = target;
    SetEnabled(true);
}

void GameSpeed::IncreaseSpeed() {
    if (_gameSpeedState != GameSpeedState::Increased) {
        StartChange(GameSpeedState::Increased, maxSpeed);
    }
}

void GameSpeed::DecreaseSpeed() {
    if (_gameSpeedState != GameSpeedState::Normal) {
        StartChange(GameSpeedState::Normal, normalSpeed);
    }
}

int GameSpeed::GetTargetSpeed() const {
    return static_cast<int>(_targetSpeed > 0.0f ? _targetSpeed : engine().time().timeScale());
}

void GameSpeed::ResetSpeed(bool toOne) {
    _gameSpeedState = GameSpeedState::Normal;
    engine().time().SetTimeScale(toOne ? 1.0f : normalSpeed);
    // Zero means no target, which sends GetTargetSpeed to the time scale.
    _targetSpeed = 0.0f;
    SetEnabled(false);
}

void GameSpeed::Update() {
    // The spring is stepped by scaled time, so a change toward fast play speeds up as it goes.
    _currentSpeed = Platform::Mathf::SmoothDamp(_currentSpeed, _targetSpeed, _currentVelocity,
                                                changeSpeedDuration, engine().time().deltaTime());
    engine().time().SetTimeScale(_currentSpeed);
    // Close enough, such as 1.995 for 2, snaps to the exact target.
    if (std::abs(_currentSpeed - _targetSpeed) < DONE_DIFFERENCE) {
        engine().time().SetTimeScale(_targetSpeed);
        _currentVelocity = 0.0f;
        SetEnabled(false);
    }
}

}  // namespace BrasskeepClient
