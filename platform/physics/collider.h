#pragma once
// Colliders that raycasts can hit. Shapes are given in the object's local space and follow its
// transform (position, rotation, per-axis scale).

#include <optional>

#include "platform/math/geometry.h"
#include "platform/scene/component.h"

namespace Platform {

class Collider;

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
};

class BoxCollider : public Collider {
  public:
    Vector3 center;
    Vector3 size = Vector3::one();
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) override;
};

class CapsuleCollider : public Collider {
  public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // axis of the height: 0 x, 1 y, 2 z
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) override;
};

// A flat rectangle in the object's local x-z plane, hit from either side.
class PlaneCollider : public Collider {
  public:
    Vector3 center;
    Vector2 size{10.0f, 10.0f};
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) override;
};

inline GameObject& RaycastHit::gameObject() const {
    return collider->gameObject();
}
inline Transform& RaycastHit::transform() const {
    return collider->transform();
}

}  // namespace Platform
