#pragma once
// Scalar helpers of the engine in single precision.

#include <algorithm>
#include <cmath>
#include <limits>

namespace Platform::Mathf {

inline constexpr float PI = 3.14159274f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 57.29578f;
// The smallest positive float, which some callers use as "more than nothing".
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

inline constexpr float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline constexpr int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline constexpr float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
inline constexpr float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float Repeat(float t, float length) {
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}
// Shortest signed difference between two angles, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    return delta > 180.0f ? delta - 360.0f : delta;
}
inline float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}
inline float MoveTowards(float current, float target, float maxDelta) {
    return std::fabs(target - current) <= maxDelta ? target
                                                   : current + std::copysign(maxDelta, target - current);
}
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

// Critically damped approach of current to target; velocity carries between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = std::numeric_limits<float>::infinity());

}  // namespace Platform::Mathf
