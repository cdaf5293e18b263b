/*
 * Implements the vector, quaternion, plane, colour and smoothing maths that the headers declare.
 * Angles are passed in and out in degrees and converted to radians inside. Zero-length directions
 * and other degenerate inputs get a fixed fallback, such as the identity rotation, instead of a
 * division by zero. Several quaternion methods build on each other: RotateTowards measures with
 * Angle and moves with Slerp, which hands nearly equal rotations to Lerp.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/math/geometry.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"

namespace Platform {

namespace {

// Brings an angle into 0 up to but not including 360. fmod keeps the sign, so -90 becomes 270; a
// tiny negative angle can round to exactly 360 when added, which the last line turns into 0.
float NormalizeDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) {
        a += 360.0f;
    }
    return a >= 360.0f ? 0.0f : a;
}

std::string Format(std::initializer_list<float> values) {
    std::string text = "(";
    char buffer[32];
    bool first = true;
    for (float v : values) {
        std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
        text += first ? "" : ", ";
        text += buffer;
        first = false;
    }
    return text + ")";
}

// Rotation from an orthonormal basis given as its three columns.
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
    const float m00 = right.x, m01 = up.x, m02 = forward.x;
    const float m10 = right.y, m11 = up.y, m12 = forward.y;
    const float m20 = right.z, m21 = up.z, m22 = forward.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // With a positive trace, w is large enough to divide by: s is 4w, and the identity gives trace
    // 3, s = 4, w = 1. Otherwise the branches below solve first for the component with the largest
    // diagonal entry, which keeps the divisor away from zero.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

}  // namespace

float Vector3::Angle(Vector3 from, Vector3 to) {
    const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) {
        return 0.0f;
    }
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    return std::acos(Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    const Vector3 delta = target - current;
    const float distance = delta.magnitude();
    // The zero test matters when maxDelta is negative: without it, equal points would divide by
    // zero.
    if (distance <= maxDelta || distance == 0.0f) {
        return target;
    }
    return current + delta / distance * maxDelta;
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 normal) {
    const float sqr = normal.sqrMagnitude();
    if (sqr < 1e-15f) {
        return v;
    }
    // Dividing by the squared length lets the normal have any non-zero length.
    return v - normal * (Dot(v, normal) / sqr);
}

std::string ToString(Vector3 v) {
    return Format({v.x, v.y, v.z});
}
std::string ToString(Vector2 v) {
    return Format({v.x, v.y});
}
std::string ToString(Quaternion q) {
    return Format({q.x, q.y, q.z, q.w});
}

Quaternion Quaternion::Euler(float pitch, float yaw, float roll) {
    const Quaternion qx = AngleAxis(pitch, Vector3::right());
    const Quaternion qy = AngleAxis(yaw, Vector3::up());
    const Quaternion qz = AngleAxis(roll, Vector3::forward());
    // The rightmost factor applies first: roll about z, then pitch about x, then yaw about y.
    // eulerAngles relies on this order.
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
    const Vector3 n = axis.normalized();
    if (n == Vector3::zero()) {
        return identity();
    }
    // A quaternion stores half the angle: 90 degrees about y gives y = w = sin 45 = 0.707.
    const float half = angle * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 f = forward.normalized();
    if (f == Vector3::zero()) {
        return identity();
    }
    Vector3 r = Vector3::Cross(up, f).normalized();
    if (r == Vector3::zero()) {
        // Up parallel to forward: any right will do, keep it stable.
        r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3::up() : Vector3::back(), f).normalized();
    }
    // The up column is recomputed from the other two, so the basis is orthonormal even when the
    // given up is not at right angles to forward.
    return FromBasis(r, Vector3::Cross(f, r), f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.normalized();
    const Vector3 b = to.normalized();
    if (a == Vector3::zero() || b == Vector3::zero()) {
        return identity();
    }
    const float d = Vector3::Dot(a, b);
    // For opposite directions both the cross product and 1 + d vanish, so the general formula has
    // no axis. Any axis at right angles to a gives the half turn; the second choice covers a lying
    // along the x axis.
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) {
            axis = Vector3::Cross(Vector3::up(), a);
        }
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // This is the half-angle quaternion before scaling: at 90 degrees the cross product has length
    // 1 and w is 1, which normalises to 0.707 each.
    return Quaternion(c.x, c.y, c.z, 1.0f + d).normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    // q and -q are the same rotation; flipping b when the dot product is negative takes the
    // shorter way round.
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    return Quaternion(a.x + (sign * b.x - a.x) * t, a.y + (sign * b.y - a.y) * t,
                      a.z + (sign * b.z - a.z) * t, a.w + (sign * b.w - a.w) * t)
        .normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    float cosTheta = Dot(a, b);
    if (cosTheta < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    // Near zero angle sinTheta approaches 0 and the weights below lose precision, while a straight
    // blend is almost identical.
    if (cosTheta > 0.9995f) {
        return Lerp(a, b, t);
    }
    const float theta = std::acos(cosTheta);
    const float sinTheta = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / sinTheta;
    const float wb = std::sin(t * theta) / sinTheta;
    return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb)
        .normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) {
        return to;
    }
    // With 90 degrees between them and a limit of 30, t is 1/3. The cap at 1 prevents overshoot,
    // and Slerp clamps a negative limit to no movement.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    const float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    // The absolute value above treats q and -q as equal. Rotations within roughly 0.16 degrees
    // count as angle 0, where acos is imprecise, and RotateTowards then returns its target.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

Quaternion Quaternion::normalized() const {
    const float m = std::sqrt(x * x + y * y + z * z + w * w);
    return m < 1e-12f ? identity() : Quaternion(x / m, y / m, z / m, w / m);
}

Vector3 Quaternion::eulerAngles() const {
    // Decomposition of R = Ry * Rx * Rz.
    const float r12 = 2.0f * (y * z - x * w);
    const float sinPitch = Mathf::Clamp(-r12, -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw = 0.0f;
    float roll = 0.0f;
    // Near a pitch of 90 or -90 degrees yaw and roll turn about the same axis and cannot be
    // separated, so roll stays 0 and yaw takes the whole turn.
    if (std::fabs(sinPitch) < 0.99999f) {
        yaw = std::atan2(2.0f * (x * z + y * w), 1.0f - 2.0f * (x * x + y * y));
        roll = std::atan2(2.0f * (x * y + z * w), 1.0f - 2.0f * (x * x + z * z));
    } else {
        yaw = std::atan2(-(2.0f * (x * z - y * w)), 1.0f - 2.0f * (y * y + z * z));
    }
    return {NormalizeDegrees(pitch * Mathf::Rad2Deg), NormalizeDegrees(yaw * Mathf::Rad2Deg),
            NormalizeDegrees(roll * Mathf::Rad2Deg)};
}

Vector3 operator*(Quaternion q, Vector3 v) {
    // v + 2w(u x v) + 2u x (u x v), with u the vector part.
    const Vector3 u(q.x, q.y, q.z);
    // This short form of q * v * inverse(q) holds only for a unit quaternion.
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

std::optional<float> Plane::Raycast(const Ray& ray) const {
    const float denominator = Vector3::Dot(ray.direction, normal);
    // A ray parallel to the plane gives no hit, even when it lies within it.
    if (std::fabs(denominator) < 1e-6f) {
        return std::nullopt;
    }
    // From height 10 straight down onto the plane y = 0: -(10 + 0) / -1 = 10.
    const float enter = -(Vector3::Dot(ray.origin, normal) + distance) / denominator;
    if (enter < 0.0f) {
        return std::nullopt;
    }
    return enter;
}

Color Color::Lerp(Color x, Color y, float t) {
    t = Mathf::Clamp01(t);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

namespace Mathf {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    // Keeps omega finite when smoothTime is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // A cheap approximation of exp(-x), the decay of a critically damped spring.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    // Limits the speed by moving the goal closer: with maxSpeed 5 and smoothTime 2, a gap of 50 is
    // treated as 10.
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        // Rising from 0 to 10, this runs once output exceeds 10. Velocity then becomes 0, so the
        // next call starts at rest.
        output = originalTarget;
        velocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : 0.0f;
    }
    return output;
}

}  // namespace Mathf

}  // namespace Platform
