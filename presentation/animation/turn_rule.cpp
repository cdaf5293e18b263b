/*
 * Compares two yaws to pick a turn clip, then scales the rotation time down for turns under 90
 * degrees.
 */
#include "presentation/animation/turn_rule.h"

#include <algorithm>
#include <cmath>

namespace BrasskeepClient {

namespace {

// Brings a negative angle into range by one full turn: -90 becomes 270.
float Yaw(Platform::Quaternion rotation) {
    const float y = rotation.eulerAngles().y;
    return y < 0.0f ? y + 360.0f : y;
}

}  // namespace

TurnChoice GetTurnTypeAndTime(Platform::Quaternion oldRotation, Platform::Quaternion newRotation,
                              float rotateTime, float fullRotateTime) {
    return GetTurnTypeAndTimeFromYaws(Yaw(oldRotation), Yaw(newRotation), rotateTime, fullRotateTime);
}

TurnChoice GetTurnTypeAndTimeFromYaws(float oldYaw, float newYaw, float rotateTime, float fullRotateTime) {
    const float d = oldYaw - newYaw;
    const float a = std::abs(d);
    if (a < 5.0f) {
        return {TurnType::None, 0.0f};
    }
    TurnChoice choice{TurnType::Left, rotateTime};
    if (a > 135.0f && a < 225.0f) {
        choice = {TurnType::Back, fullRotateTime};
    } else if ((d > -135.0f && d < 0.0f) || (d > 225.0f && d < 315.0f)) {
        choice.type = TurnType::Right;
    }
    if (a < 90.0f) {
        const int degrees = static_cast<int>(std::floor(a));
        // Turning 45.7 degrees counts as 45 and takes half of rotateTime.
        choice.time *= std::clamp(static_cast<float>(degrees % 90) / 90.0f, 0.0f, 1.0f);
    }
    return choice;
}

}  // namespace BrasskeepClient
