#pragma once
// Colliders that raycasts and casts can hit, and that triggers meet (physics_world.h). Shapes are
// given in the object's local space and follow its transform (position, rotation, per-axis
// scale); a round shape stays round: a sphere's radius takes the largest scale, a capsule's the
// largest across its axis.

#include <optional>

#include "platform/math/geometry.h"
#include "platform/physics/shapes.h"
#include "platform/scene/component.h"

namespace Platform {

class Collider;

// An axis-aligned box in world space.
struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    // Points on the faces are inside.
    bool Contains(Vector3 p) const;
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    GameObject& gameObject() const;
    Transform& transform() const;
};

class Collider : public Component {
  public:
    bool isTrigger = false;
    // The nearest hit of this shape within maxDistance, in world space.
    virtual std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) = 0;
    // The shape where the transform puts it now.
    virtual WorldShape Shape() const = 0;
    // The world axes' box around that shape.
    Bounds bounds() const;
};

// Components that hear, on either object of the pair, when a trigger collider starts and stops
// touching another collider (physics_world.h). Found on the objects when the step reports.
class TriggerReceiver {
  public:
    virtual void OnTriggerEnter(Collider& other) = 0;
    virtual void OnTriggerExit(Collider& other) = 0;

  protected:
    ~TriggerReceiver() = default;
};

class BoxCollider : public Collider {
  public:
    Vector3 center;
    Vector3 size = Vector3::one();
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) override;
    WorldShape Shape() const override;
};

class SphereCollider : public Collider {
  public:
    Vector3 center;
    float radius = 0.5f;
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) override;
    WorldShape Shape() const override;
};

class CapsuleCollider : public Collider {
  public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // axis of the height: 0 x, 1 y, 2 z
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) override;
    WorldShape Shape() const override;
};

// A flat rectangle in the object's local x-z plane, hit from either side.
class PlaneCollider : public Collider {
  public:
    Vector3 center;
    Vector2 size{10.0f, 10.0f};
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) override;
    WorldShape Shape() const override;  // a box without thickness
};

inline GameObject& RaycastHit::gameObject() const {
    return collider->gameObject();
}
inline Transform& RaycastHit::transform() const {
    return collider->transform();
}

}  // namespace Platform
