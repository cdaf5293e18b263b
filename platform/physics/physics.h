#pragma once
// Queries against the enabled colliders of active objects in the loaded scenes, triggers
// included. What hits nothing is no hit: an empty optional or list, never a made-up point.

#include <limits>
#include <optional>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/scene/layers.h"

namespace Platform {

class Engine;

class Physics {
  public:
    static constexpr float INFINITE = std::numeric_limits<float>::infinity();
    // The nearest hit on a collider whose object's layer is in layerMask; ties go to the older
    // collider.
    static std::optional<RaycastHit> Raycast(Engine& engine, const Ray& ray, float maxDistance = INFINITE,
                                             int layerMask = LayerTable::DEFAULT_RAYCAST_LAYERS);
    // Every hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(Engine& engine, const Ray& ray, float maxDistance = INFINITE,
                                              int layerMask = LayerTable::DEFAULT_RAYCAST_LAYERS);
    // A capsule with end centres point1 and point2 swept along direction: every collider it meets
    // within maxDistance, nearest first. One it overlaps at the start is hit at distance 0, with
    // the point of that collider nearest to the capsule. A zero direction sweeps nothing.
    static std::vector<RaycastHit> CapsuleCastAll(Engine& engine, Vector3 point1, Vector3 point2,
                                                  float radius, Vector3 direction,
                                                  float maxDistance = INFINITE,
                                                  int layerMask = LayerTable::DEFAULT_RAYCAST_LAYERS);
    static std::optional<RaycastHit> CapsuleCast(Engine& engine, Vector3 point1, Vector3 point2, float radius,
                                                 Vector3 direction, float maxDistance = INFINITE,
                                                 int layerMask = LayerTable::DEFAULT_RAYCAST_LAYERS);
};

}  // namespace Platform
