#pragma once
// The inertia of a drag, dying away by a constant factor per step (per frame: the argument of
// Update is not used).

#include "platform/math/vector.h"

class Momentum {
  public:
    static constexpr float MINIMAL_MOVEMENT = 0.01f;

    explicit Momentum(float momentumBreak) : momentumBreak(momentumBreak) {}

    void AddMove(Platform::Vector3 move);
    void Update(float deltaTime);
    bool IsMomentumLeft() const;
    void Reset() { val = Platform::Vector3::zero(); }

    Platform::Vector3 val;
    float momentumBreak;
};
