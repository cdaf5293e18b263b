/*
 * Small value types that carry positions and directions through arithmetic, measuring and
 * interpolation. Operators and static functions take their operands by value and return a new
 * vector, so only the compound assignments and the writable index change one in place. Lengths,
 * distances and unit vectors all go through magnitude, and a Vector2 turns into a Vector3 by
 * itself wherever one is expected. The inline functions hold no shared state and need no order of
 * calls.
 */
#pragma once
// 2D and 3D vectors in single precision, as the engine's geometry uses them. World space has y up,
// x right and z forward; all angles are in degrees.

#include <cmath>
#include <string>

namespace Platform {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }

    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Skips the square root, so compare it with a squared limit: for (3, 4) it gives 25 where
    // magnitude gives 5.
    float sqrMagnitude() const { return x * x + y * y; }

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
    Vector2& operator+=(Vector2 b) { return *this = *this + b; }
    Vector2& operator-=(Vector2 b) { return *this = *this - b; }
    // Exact comparison of each component with no tolerance, so results that differ only by
    // rounding are unequal, and a NaN component makes a vector unequal to itself.
    friend constexpr bool operator==(Vector2 a, Vector2 b) = default;

    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    // Does not clamp t, unlike Vector3::Lerp: t = 2 from (0, 0) to (1, 0) gives (2, 0).
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Implicit on purpose of mixed expressions: a Vector3 plus a Vector2 compiles and leaves z as
    // it was. There is no conversion back, so dropping z has to be spelled out.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}  // NOLINT: widening as the engine does

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

    // There is no range check: 0 is x, 1 is y and every other index, negative ones included,
    // reaches z.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    // The unit vector, or zero for a vector too short to have a direction.
    Vector3 normalized() const {
        const float m = magnitude();
        // The threshold keeps the division away from zero. (0, 3, 4) has length 5 and gives (0,
        // 0.6, 0.8), while a NaN length fails the test and also gives zero.
        return m > 1e-5f ? Vector3(x / m, y / m, z / m) : zero();
    }

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    Vector3& operator+=(Vector3 b) { return *this = *this + b; }
    Vector3& operator-=(Vector3 b) { return *this = *this - b; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    friend constexpr bool operator==(Vector3 a, Vector3 b) = default;

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        // Order matters, since swapping the operands flips the sign: right crossed with up gives
        // forward, up crossed with right gives back.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        // Holds the result between a and b, so t = 1.5 ends at b. A NaN t fails both tests and
        // passes through into the result.
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return a + (b - a) * t;
    }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    // Unsigned angle between two directions in degrees; 0 when either is zero.
    static float Angle(Vector3 from, Vector3 to);
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta);
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 normal);
};

// The engine's text form of a vector, e.g. "(1.0, 2.5, -3.0)".
std::string ToString(Vector3 v);
// Without this overload a Vector2 would convert to Vector3 and be written with a third component.
std::string ToString(Vector2 v);

}  // namespace Platform
