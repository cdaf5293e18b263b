#pragma once
// GameSpeed: lets the player run the battle faster and back. It eases the engine's time scale
// toward the chosen speed with a critically damped spring; its frame step runs only while a
// change is in progress (the component is switched off otherwise).

#include "platform/scene/component.h"

namespace BrasskeepClient {

class GameSpeed final : public Platform::Component {
  public:
    enum class GameSpeedState { None = 0, Normal = 1, Increased = 2 };

    float normalSpeed = 1.0f;
    float maxSpeed = 2.0f;
    float changeSpeedDuration = 0.3f;

    void Awake() override { SetEnabled(false); }
    void Update() override;

    void IncreaseSpeed();
    void DecreaseSpeed();
    bool IsSpeedNormal() const { return _gameSpeedState == GameSpeedState::Normal; }
    // The target while one is set, else the current time scale; cut toward zero.
    int GetTargetSpeed() const;
    void ResetSpeed(bool toOne);
    GameSpeedState GetState() const { return _gameSpeedState; }

  private:
    void StartChange(GameSpeedState state, float target);

    float _currentSpeed = 0.0f;
    float _currentVelocity = 0.0f;
    float _targetSpeed = 0.0f;
    GameSpeedState _gameSpeedState = GameSpeedState::Normal;
};

}  // namespace BrasskeepClient
