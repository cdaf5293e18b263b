/*
 * Answers how far apart two shapes are, whether they overlap and when a moving capsule first meets
 * one. Capsule queries reduce to the nearest points between a core segment and another segment or
 * a box, with the radii subtracted afterwards; two boxes get a separating-axis test instead. The
 * sweep treats that distance as a function of travel, finds its minimum by search and then bisects
 * back to the first contact.
 */
#include "platform/physics/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Platform {

namespace {

// Used both as the squared length below which a segment counts as a point and as the interval
// width at which the searches stop.
constexpr float kEpsilon = 1e-7f;
constexpr float kTouch = 1e-5f;  // surfaces this close count as touching
// A cap for wide ranges, where neighbouring floats lie further apart than kEpsilon and the
// interval could never shrink below it.
constexpr int kSearchSteps = 80;

// The minimum of a convex function on [lo, hi], by golden-section search; returns its argument.
template <class F>
float MinimumOf(F f, float lo, float hi) {
    // This ratio lets each round reuse one of the two inner values. On [0, 1] the probes are 0.382
    // and 0.618; if the upper part is dropped, the new upper probe is 0.618 * 0.618 = 0.382,
    // already evaluated.
    constexpr float kInvPhi = 0.6180339887f;
    float x1 = hi - (hi - lo) * kInvPhi;
    float x2 = lo + (hi - lo) * kInvPhi;
    float f1 = f(x1);
    float f2 = f(x2);
    for (int i = 0; i < kSearchSteps && hi - lo > kEpsilon; ++i) {
        if (f1 <= f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - (hi - lo) * kInvPhi;
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + (hi - lo) * kInvPhi;
            f2 = f(x2);
        }
    }
    // The ends are candidates too: a monotone function has its minimum there.
    float best = (lo + hi) * 0.5f;
    float bestValue = f(best);
    for (float end : {lo, hi}) {
        if (const float v = f(end); v < bestValue) {
            best = end;
            bestValue = v;
        }
    }
    return best;
}

struct SegmentPair {
    Vector3 onFirst;
    Vector3 onSecond;
};

// Solves for the fractions s and t along the two segments, each kept in 0..1. Segments shorter
// than the threshold are handled as points first, so no division below is by a near-zero squared
// length.
SegmentPair ClosestOfSegments(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2) {
    const Vector3 d1 = q1 - p1;
    const Vector3 d2 = q2 - p2;
    const Vector3 r = p1 - p2;
    const float a = Vector3::Dot(d1, d1);
    const float e = Vector3::Dot(d2, d2);
    const float f = Vector3::Dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (a <= kEpsilon && e <= kEpsilon) {
        return {p1, p2};
    }
    if (a <= kEpsilon) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = Vector3::Dot(d1, r);
        if (e <= kEpsilon) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = Vector3::Dot(d1, d2);
            const float denom = a * e - b * b;
            // The denominator vanishes for parallel segments, where many pairs are equally near; s
            // = 0 is then as good a start as another, and t follows from it.
            s = denom > kEpsilon ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t leaves its segment it is pinned to that end and s is solved again for the end
            // point. Keeping the old s would pair the end with a point that is not its nearest.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return {p1 + d1 * s, p2 + d2 * t};
}

// Clamps the offset along each box axis separately, so a point inside comes back as itself and a
// zero half extent flattens the box to a plane.
Vector3 ClosestOnBox(const WorldShape& box, Vector3 p) {
    const Vector3 d = p - box.center;
    Vector3 q = box.center;
    for (int i = 0; i < 3; ++i) {
        q = q + box.axes[i] * std::clamp(Vector3::Dot(d, box.axes[i]), -box.half[i], box.half[i]);
    }
    return q;
}

SegmentPair ClosestOfSegmentAndBox(Vector3 a, Vector3 b, const WorldShape& box) {
    // The box is convex, so this squared distance is convex along the segment and MinimumOf can't
    // get caught in a false minimum.
    auto gap = [&](float s) {
        const Vector3 p = a + (b - a) * s;
        return (p - ClosestOnBox(box, p)).sqrMagnitude();
    };
    const float s = (b - a).sqrMagnitude() > kEpsilon ? MinimumOf(gap, 0.0f, 1.0f) : 0.0f;
    const Vector3 p = a + (b - a) * s;
    return {p, ClosestOnBox(box, p)};
}

// Separating-axis test: the boxes are apart if their projections are disjoint on one of 15 axes,
// namely three face normals of each box and nine cross products of their edges. R holds B's axes
// in A's frame.
bool BoxesOverlap(const WorldShape& A, const WorldShape& B) {
    float R[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            R[i][j] = Vector3::Dot(A.axes[i], B.axes[j]);
            // The small margin matters when edges are nearly parallel: their cross product is
            // almost zero, and rounding noise could otherwise pass for a separation.
            absR[i][j] = std::fabs(R[i][j]) + 1e-6f;
        }
    }
    const Vector3 d = B.center - A.center;
    const float t[3] = {Vector3::Dot(d, A.axes[0]), Vector3::Dot(d, A.axes[1]), Vector3::Dot(d, A.axes[2])};
    for (int i = 0; i < 3; ++i) {
        const float rb = B.half[0] * absR[i][0] + B.half[1] * absR[i][1] + B.half[2] * absR[i][2];
        if (std::fabs(t[i]) > A.half[i] + rb) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = A.half[0] * absR[0][j] + A.half[1] * absR[1][j] + A.half[2] * absR[2][j];
        if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + B.half[j]) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float ra = A.half[i1] * absR[i2][j] + A.half[i2] * absR[i1][j];
            const float rb = B.half[j1] * absR[i][j2] + B.half[j2] * absR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) {
                return false;
            }
        }
    }
    return true;
}

WorldShape Moved(const WorldShape& capsule, Vector3 by) {
    return WorldShape::Capsule(capsule.a + by, capsule.b + by, capsule.radius);
}

}  // namespace

WorldShape WorldShape::Capsule(Vector3 a, Vector3 b, float radius) {
    WorldShape s;
    s.kind = Kind::Capsule;
    s.a = a;
    s.b = b;
    s.radius = radius;
    return s;
}

Vector3 WorldShape::BoundingCenter() const {
    return kind == Kind::Capsule ? (a + b) * 0.5f : center;
}

// For a box this is the distance from centre to corner: half extents 1, 2, 2 give 3.
float WorldShape::BoundingRadius() const {
    return kind == Kind::Capsule ? (b - a).magnitude() * 0.5f + radius : half.magnitude();
}

Vector3 WorldShape::ClosestPoint(Vector3 p) const {
    if (kind == Kind::Box) {
        return ClosestOnBox(*this, p);
    }
    const Vector3 core = Shapes::ClosestOnSegment(p, a, b);
    const Vector3 out = p - core;
    const float m = out.magnitude();
    // Returning p when it lies within the radius also avoids dividing by zero for a point on the
    // core.
    return m <= radius ? p : core + out * (radius / m);
}

namespace Shapes {

Vector3 ClosestOnSegment(Vector3 p, Vector3 a, Vector3 b) {
    const Vector3 ab = b - a;
    const float len = Vector3::Dot(ab, ab);
    if (len <= kEpsilon) {
        return a;
    }
    return a + ab * std::clamp(Vector3::Dot(p - a, ab) / len, 0.0f, 1.0f);
}

// The first shape must be a capsule. Cores 3 apart with radii 1 and 0.5 give 1.5. Once the cores
// meet, the result stays at minus the radii, so it is no measure of deeper penetration.
ShapeContact Distance(const WorldShape& capsule, const WorldShape& other) {
    if (other.kind == WorldShape::Kind::Capsule) {
        const SegmentPair p = ClosestOfSegments(capsule.a, capsule.b, other.a, other.b);
        return {p.onFirst, p.onSecond, (p.onFirst - p.onSecond).magnitude() - capsule.radius - other.radius};
    }
    const SegmentPair p = ClosestOfSegmentAndBox(capsule.a, capsule.b, other);
    return {p.onFirst, p.onSecond, (p.onFirst - p.onSecond).magnitude() - capsule.radius};
}

bool Overlap(const WorldShape& first, const WorldShape& second) {
    if (first.kind == WorldShape::Kind::Box && second.kind == WorldShape::Kind::Box) {
        return BoxesOverlap(first, second);
    }
    // Distance needs the capsule first, so a box in first place is swapped.
    if (first.kind == WorldShape::Kind::Box) {
        return Distance(second, first).distance <= kTouch;
    }
    return Distance(first, second).distance <= kTouch;
}

std::optional<CastHit> CapsuleCast(const WorldShape& capsule, Vector3 direction, float maxDistance,
                                   const WorldShape& target) {
    auto gap = [&](float t) { return Distance(Moved(capsule, direction * t), target).distance; };
    auto hitAt = [&](float t) {
        const WorldShape moved = Moved(capsule, direction * t);
        const ShapeContact c = Distance(moved, target);
        // The contact's second point may lie on a capsule's core, so the surface point is taken
        // from the target itself.
        const Vector3 point = target.ClosestPoint(c.onFirst);
        Vector3 normal = (c.onFirst - point).normalized();
        // If the core has reached the target the two points coincide and give no direction, so the
        // normal faces back along the sweep.
        if (normal.sqrMagnitude() < 0.5f) {
            normal = -direction;
        }
        return CastHit{t, point, normal};
    };
    if (gap(0.0f) <= kTouch) {
        return hitAt(0.0f);
    }
    // Past this the moving capsule only draws away from the target.
    const float reach = (target.BoundingCenter() - capsule.BoundingCenter()).magnitude() +
                        target.BoundingRadius() + capsule.BoundingRadius() + 1.0f;
    // The search needs a finite interval, so an infinite distance is replaced by reach; a negative
    // one becomes 0.
    const float end = std::isfinite(maxDistance) ? std::min(std::max(maxDistance, 0.0f), reach) : reach;
    const float nearest = MinimumOf(gap, 0.0f, end);
    if (gap(nearest) > kTouch) {
        return std::nullopt;
    }
    // The gap shrinks convexly to the contact: the first touch is the one root before the minimum.
    float lo = 0.0f;
    // Throughout the bisection hi touches and lo does not, so ending on hi returns a position that
    // is in contact.
    float hi = nearest;
    for (int i = 0; i < kSearchSteps && hi - lo > kEpsilon; ++i) {
        const float mid = (lo + hi) * 0.5f;
        (gap(mid) <= kTouch ? hi : lo) = mid;
    }
    return hitAt(hi);
}

}  // namespace Shapes

}  // namespace Platform
