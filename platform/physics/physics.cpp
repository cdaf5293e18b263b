/*
 * Answers rays and capsule sweeps against the engine's colliders and works out where each
 * collider's shape lies in world space. The scene-wide queries walk the physics world's collider
 * list, drop those outside the layer mask, gather at most one hit per collider and sort by
 * distance; the single-hit forms take the front of that list. Boxes and planes are tested in local
 * space, where they are axis-aligned, while spheres and capsules are tested in world space on the
 * result of Shape(). Transforms are read at the time of the call, so nothing is cached between
 * queries.
 */
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

namespace Platform {

namespace {

constexpr float kEpsilon = 1e-7f;

struct LocalRay {
    Vector3 origin;
    Vector3 direction;  // not unit: a step of t along the world ray is a step of t here
};

// Transforms two points and subtracts, so the direction carries the scale. With an x scale of 2, a
// unit world step along x becomes 0.5 here; a local gap of 1 then gives t = 2, already the world
// distance. Normalizing the direction would break that.
LocalRay ToLocal(const Transform& t, const Ray& ray) {
    const Vector3 origin = t.InverseTransformPoint(ray.origin);
    return {origin, t.InverseTransformPoint(ray.origin + ray.direction) - origin};
}

// Normals divide by the scale where points multiply, which keeps them perpendicular to a stretched
// face; a mirrored axis flips the sign. An axis scaled to zero contributes 0 instead of an
// infinity.
Vector3 NormalToWorld(const Transform& t, Vector3 localNormal) {
    const Vector3 s = t.lossyScale();
    auto divide = [](float v, float by) { return by != 0.0f ? v / by : 0.0f; };
    return (t.rotation() *
            Vector3(divide(localNormal.x, s.x), divide(localNormal.y, s.y), divide(localNormal.z, s.z)))
        .normalized();
}

// Shared range check of the ray tests: both ends count, so a hit exactly at maxDistance is kept.
// `distance` must be the world ray's own parameter, since the point is computed from it.
std::optional<RaycastHit> MakeHit(Collider& c, const Ray& ray, float distance, Vector3 normal,
                                  float maxDistance) {
    if (distance < 0.0f || distance > maxDistance) {
        return std::nullopt;
    }
    return RaycastHit{ray.GetPoint(distance), normal, distance, &c};
}

// Nearest non-negative t of the ray origin + t * direction (direction unit) on a sphere.
std::optional<float> SphereHit(Vector3 origin, Vector3 direction, Vector3 center, float radius) {
    const Vector3 oc = origin - center;
    const float b = Vector3::Dot(direction, oc);
    const float c = Vector3::Dot(oc, oc) - radius * radius;
    const float h = b * b - c;
    if (h < 0.0f) {
        return std::nullopt;
    }
    // Only the entry root is used. From 5 away, aimed at the centre of a radius 1 sphere: b = -5,
    // c = 24, h = 1, t = 4. An origin inside makes this root negative, hence no hit.
    const float t = -b - std::sqrt(h);
    return t >= 0.0f ? std::optional<float>(t) : std::nullopt;
}

WorldShape BoxShape(const Transform& t, Vector3 center, Vector3 size) {
    WorldShape box;
    box.kind = WorldShape::Kind::Box;
    box.center = t.TransformPoint(center);
    const Vector3 s = t.lossyScale();
    const Quaternion r = t.rotation();
    box.axes[0] = r * Vector3::right();
    box.axes[1] = r * Vector3::up();
    box.axes[2] = r * Vector3::forward();
    // Scale goes into the half sizes and the axes keep unit length. The absolute value keeps a
    // mirrored box valid: size 2 at scale -3 gives a half size of 3.
    for (int i = 0; i < 3; ++i) {
        box.half[i] = std::fabs(size[i] * s[i]) * 0.5f;
    }
    return box;
}

bool InMask(const Collider& c, int layerMask) {
    return (layerMask & (1 << c.gameObject().layer())) != 0;
}

// Stable, so hits at equal distance keep the order of the collider list.
void SortByDistance(std::vector<RaycastHit>& hits) {
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

}  // namespace

bool Bounds::Contains(Vector3 p) const {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(p[i] - center[i]) > extents[i]) {
            return false;
        }
    }
    return true;
}

Bounds Collider::bounds() const {
    const WorldShape s = Shape();
    // Spheres come through here too, as capsules with both ends equal, leaving just the radius as
    // extents.
    if (s.kind == WorldShape::Kind::Capsule) {
        Vector3 extents;
        for (int i = 0; i < 3; ++i) {
            extents[i] = std::fabs(s.b[i] - s.a[i]) * 0.5f + s.radius;
        }
        return {(s.a + s.b) * 0.5f, extents};
    }
    Vector3 extents;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Sums how far each box axis reaches along world axis i. A cube of half size 1 turned
            // 45 degrees about y reaches 0.707 + 0.707 = 1.414 along x.
            extents[i] += std::fabs(s.axes[j][i]) * s.half[j];
        }
    }
    return {s.center, extents};
}

// Slab test: each axis narrows the interval [tMin, tMax] in which the ray is between that axis's
// two faces, and the ray hits if the interval survives all three. The axis that last raised tMin
// is the face entered.
std::optional<RaycastHit> BoxCollider::Raycast(const Ray& ray, float maxDistance) {
    const LocalRay local = ToLocal(transform(), ray);
    const Vector3 lo = center - size * 0.5f;
    const Vector3 hi = center + size * 0.5f;
    float tMin = -std::numeric_limits<float>::infinity();
    float tMax = std::numeric_limits<float>::infinity();
    int hitAxis = -1;
    float hitSign = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = local.origin[axis];
        const float d = local.direction[axis];
        // Parallel to this pair of faces: dividing would blow up, and the axis can only rule the
        // ray out, not bound it.
        if (std::fabs(d) < kEpsilon) {
            if (o < lo[axis] || o > hi[axis]) {
                return std::nullopt;
            }
            continue;
        }
        float t1 = (lo[axis] - o) / d;
        float t2 = (hi[axis] - o) / d;
        // The low face is entered first unless the ray runs towards negative, when the swap makes
        // it the high face. For a size 1 box at the origin and a ray from x = -3 along +x, t1 =
        // 2.5, t2 = 3.5 and the normal is -x.
        float sign = -1.0f;
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1.0f;
        }
        if (t1 > tMin) {
            tMin = t1;
            hitAxis = axis;
            hitSign = sign;
        }
        tMax = std::min(tMax, t2);
        if (tMin > tMax) {
            return std::nullopt;
        }
    }
    // A negative tMin also covers a box wholly behind the ray; no axis is set when the local
    // direction is near zero on all three.
    if (hitAxis < 0 || tMin < 0.0f) {
        return std::nullopt;  // starts inside the box
    }
    Vector3 localNormal;
    localNormal[hitAxis] = hitSign;
    return MakeHit(*this, ray, tMin, NormalToWorld(transform(), localNormal), maxDistance);
}

// Takes the nearest of three candidates: the cylinder side and the two end spheres. The side's
// quadratic is scaled by the squared segment length and assumes a unit ray direction.
std::optional<RaycastHit> CapsuleCollider::Raycast(const Ray& ray, float maxDistance) {
    const WorldShape shape = Shape();
    const Vector3 pa = shape.a;
    const Vector3 pb = shape.b;
    const float r = shape.radius;

    std::optional<float> best;
    auto consider = [&](std::optional<float> candidate) {
        if (candidate && (!best || *candidate < *best)) {
            best = candidate;
        }
    };
    const Vector3 ba = pb - pa;
    const float baba = Vector3::Dot(ba, ba);
    if (baba > kEpsilon) {
        const Vector3 oa = ray.origin - pa;
        const float bard = Vector3::Dot(ba, ray.direction);
        const float baoa = Vector3::Dot(ba, oa);
        const float a = baba - bard * bard;
        // Near zero when the ray runs along the capsule's axis; only the end spheres can be hit
        // then.
        if (a > kEpsilon) {
            const float b = baba * Vector3::Dot(ray.direction, oa) - baoa * bard;
            const float c = baba * Vector3::Dot(oa, oa) - baoa * baoa - r * r * baba;
            const float h = b * b - a * c;
            if (h >= 0.0f) {
                const float hitT = (-b - std::sqrt(h)) / a;
                const float y = baoa + hitT * bard;
                // Keeps side hits strictly between the ends; y is the position along the segment
                // times its squared length. For a segment from y = 0 to 2, radius 0.5, and a ray
                // from (-3, 1, 0) along +x: a = 4, b = -12, c = 35, h = 4, so hitT = 2.5 and y =
                // 2, within 0 to 4.
                if (hitT >= 0.0f && y > 0.0f && y < baba) {
                    consider(hitT);
                }
            }
        }
    }
    consider(SphereHit(ray.origin, ray.direction, pa, r));
    consider(SphereHit(ray.origin, ray.direction, pb, r));
    if (!best) {
        return std::nullopt;
    }
    const Vector3 point = ray.GetPoint(*best);
    // The normal points away from the nearest point of the segment, which serves side and ends
    // alike. A segment of no length uses pa, avoiding a division by zero.
    const float along = baba > kEpsilon ? std::clamp(Vector3::Dot(point - pa, ba) / baba, 0.0f, 1.0f) : 0.0f;
    return MakeHit(*this, ray, *best, (point - (pa + ba * along)).normalized(), maxDistance);
}

std::optional<RaycastHit> SphereCollider::Raycast(const Ray& ray, float maxDistance) {
    const WorldShape shape = Shape();
    const std::optional<float> t = SphereHit(ray.origin, ray.direction, shape.a, shape.radius);
    if (!t) {
        return std::nullopt;
    }
    return MakeHit(*this, ray, *t, (ray.GetPoint(*t) - shape.a).normalized(), maxDistance);
}

WorldShape BoxCollider::Shape() const {
    return BoxShape(transform(), center, size);
}

WorldShape PlaneCollider::Shape() const {
    return BoxShape(transform(), center, {size.x, 0.0f, size.y});
}

WorldShape SphereCollider::Shape() const {
    const Transform& t = transform();
    const Vector3 s = t.lossyScale();
    const float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const Vector3 c = t.TransformPoint(center);
    return WorldShape::Capsule(c, c, radius * scale);
}

WorldShape CapsuleCollider::Shape() const {
    const Transform& t = transform();
    const Vector3 scale = t.lossyScale();
    const int axis = std::clamp(direction, 0, 2);
    Vector3 localAxis;
    localAxis[axis] = 1.0f;
    float lateral = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (i != axis) {
            lateral = std::max(lateral, std::fabs(scale[i]));
        }
    }
    const float r = radius * lateral;
    // The height includes the round ends, so the radius comes off each half: height 2 and radius
    // 0.5 leave 0.5. A capsule wider than it is tall collapses to a sphere.
    const float half = std::max(height * std::fabs(scale[axis]) * 0.5f - r, 0.0f);
    const Vector3 mid = t.TransformPoint(center);
    const Vector3 worldAxis = (t.rotation() * localAxis).normalized();
    return WorldShape::Capsule(mid - worldAxis * half, mid + worldAxis * half, r);
}

std::optional<RaycastHit> PlaneCollider::Raycast(const Ray& ray, float maxDistance) {
    const LocalRay local = ToLocal(transform(), ray);
    if (std::fabs(local.direction.y) < kEpsilon) {
        return std::nullopt;
    }
    const float hitT = (center.y - local.origin.y) / local.direction.y;
    if (hitT < 0.0f) {
        return std::nullopt;
    }
    const Vector3 p = local.origin + local.direction * hitT;
    // The plane's second size component runs along local z.
    if (std::fabs(p.x - center.x) > size.x * 0.5f || std::fabs(p.z - center.z) > size.y * 0.5f) {
        return std::nullopt;
    }
    Vector3 normal = NormalToWorld(transform(), Vector3::up());
    // Turns the normal to face the ray's origin, so either side can be hit.
    if (Vector3::Dot(normal, ray.direction) > 0.0f) {
        normal = -normal;
    }
    return MakeHit(*this, ray, hitT, normal, maxDistance);
}

std::vector<RaycastHit> Physics::RaycastAll(Engine& engine, const Ray& ray, float maxDistance,
                                            int layerMask) {
    std::vector<RaycastHit> hits;
    for (Collider* c : engine.physics().Colliders()) {
        if (!InMask(*c, layerMask)) {
            continue;
        }
        if (auto hit = c->Raycast(ray, maxDistance)) {
            hits.push_back(*hit);
        }
    }
    SortByDistance(hits);
    return hits;
}

std::optional<RaycastHit> Physics::Raycast(Engine& engine, const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits = RaycastAll(engine, ray, maxDistance, layerMask);
    if (hits.empty()) {
        return std::nullopt;
    }
    return hits.front();
}

std::vector<RaycastHit> Physics::CapsuleCastAll(Engine& engine, Vector3 point1, Vector3 point2, float radius,
                                                Vector3 direction, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    const Vector3 along = direction.normalized();
    // A unit vector has squared length 1, so less than 0.5 means the direction had no usable
    // length. An infinite maxDistance is allowed, and so is a zero radius.
    if (along.sqrMagnitude() < 0.5f || !std::isfinite(radius) || radius < 0.0f || std::isnan(maxDistance)) {
        return hits;
    }
    const WorldShape capsule = WorldShape::Capsule(point1, point2, radius);
    for (Collider* c : engine.physics().Colliders()) {
        if (!InMask(*c, layerMask)) {
            continue;
        }
        if (auto hit = Shapes::CapsuleCast(capsule, along, maxDistance, c->Shape())) {
            hits.push_back({hit->point, hit->normal, hit->distance, c});
        }
    }
    SortByDistance(hits);
    return hits;
}

std::optional<RaycastHit> Physics::CapsuleCast(Engine& engine, Vector3 point1, Vector3 point2, float radius,
                                               Vector3 direction, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits =
        CapsuleCastAll(engine, point1, point2, radius, direction, maxDistance, layerMask);
    if (hits.empty()) {
        return std::nullopt;
    }
    return hits.front();
}

}  // namespace Platform
