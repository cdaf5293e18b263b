/*
 * Keeps a three-axis movement that shrinks by momentumBreak on each Update and is fed by AddMove.
 */
#include "foundation/client/momentum.h"

namespace {
bool AtRest(float v) {
    return v > -Momentum::MINIMAL_MOVEMENT && v < Momentum::MINIMAL_MOVEMENT;
}
}  // namespace

void Momentum::AddMove(Platform::Vector3 move) {
    for (int axis = 0; axis < 3; ++axis) {
        // A resting axis takes the move undamped; with a factor of 0.5, value 2 plus move 1 gives
        // 1.5.
        val[axis] = AtRest(val[axis]) ? move[axis] : (val[axis] + move[axis]) * momentumBreak;
    }
}

void Momentum::Update(float /*deltaTime*/) {
    val *= momentumBreak;
}

bool Momentum::IsMomentumLeft() const {
    // Stricter than AtRest: exactly 0.01 is neither at rest nor moving.
    auto moving = [](float v) { return v > MINIMAL_MOVEMENT || v < -MINIMAL_MOVEMENT; };
    return moving(val.x) || moving(val.y) || moving(val.z);
}
