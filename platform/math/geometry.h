#pragma once
// Rays, planes and colours.

#include <optional>

#include "platform/math/vector.h"

namespace Platform {

struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::forward();  // always unit length

    Ray() = default;
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Plane {
    Vector3 normal = Vector3::up();
    float distance = 0.0f;  // signed distance of the origin along the normal's negative

    Plane() = default;
    Plane(Vector3 normal_, Vector3 inPoint)
        : normal(normal_.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    // Distance along the ray to the plane, when the ray meets it in front of its origin.
    std::optional<float> Raycast(const Ray& ray) const;
};

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.921568632f, 0.0156862754f, 1}; }
    static Color Lerp(Color x, Color y, float t);
    friend constexpr bool operator==(Color, Color) = default;
};

}  // namespace Platform
