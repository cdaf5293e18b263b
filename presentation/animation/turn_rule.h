#pragma once
// Which turn clip a unit plays to face a new way, and over how long it rotates.

#include "platform/math/quaternion.h"

namespace BrasskeepClient {

enum class TurnType : int { None = -1, Left = 0, Right = 1, Back = 2 };

struct TurnChoice {
    TurnType type = TurnType::None;
    float time = 0.0f;
};

// rotateTime: a turn of 90 degrees or more; fullRotateTime: a turn around. Smaller turns take their
// share of rotateTime by whole degrees.
TurnChoice GetTurnTypeAndTime(Platform::Quaternion oldRotation, Platform::Quaternion newRotation,
                              float rotateTime, float fullRotateTime);
// The same from the two yaws in degrees, each in [0, 360).
TurnChoice GetTurnTypeAndTimeFromYaws(float oldYaw, float newYaw, float rotateTime, float fullRotateTime);

}  // namespace BrasskeepClient
