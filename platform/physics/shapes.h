#pragma once
// World-space shapes of colliders and the exact queries between them that overlaps and casts use.
// Two kinds cover every collider: a capsule (a segment swept by a radius; a sphere when both ends
// meet) and an oriented box (a plane is a box of no thickness).

#include <optional>

#include "platform/math/vector.h"

namespace Platform {

struct WorldShape {
    enum class Kind { Capsule, Box };
    Kind kind = Kind::Capsule;
    // Capsule: the segment's ends and the radius.
    Vector3 a;
    Vector3 b;
    float radius = 0.0f;
    // Box: the centre, unit axes and half extents along them.
    Vector3 center;
    Vector3 axes[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
    Vector3 half;

    static WorldShape Capsule(Vector3 a, Vector3 b, float radius);
    // A sphere's bounding centre and radius of the whole shape.
    Vector3 BoundingCenter() const;
    float BoundingRadius() const;
    // The point of the shape nearest to p (p itself when inside).
    Vector3 ClosestPoint(Vector3 p) const;
};

struct ShapeContact {
    Vector3 onFirst;  // nearest points of the two shapes' cores (segment or box)
    Vector3 onSecond;
    float distance = 0.0f;  // between the surfaces; 0 or less when they overlap
};

namespace Shapes {

Vector3 ClosestOnSegment(Vector3 p, Vector3 a, Vector3 b);
// How far apart the surfaces of a capsule and a shape are.
ShapeContact Distance(const WorldShape& capsule, const WorldShape& other);
bool Overlap(const WorldShape& first, const WorldShape& second);

struct CastHit {
    float distance = 0.0f;
    Vector3 point;
    Vector3 normal;
};
// The first contact of a capsule moved from where it is along direction (unit length) for at
// most maxDistance; distance 0 when it overlaps at the start. No hit: no contact on the way.
std::optional<CastHit> CapsuleCast(const WorldShape& capsule, Vector3 direction, float maxDistance,
                                   const WorldShape& target);

}  // namespace Shapes

}  // namespace Platform
