#pragma once
// Raycasts against the enabled colliders of active objects in the loaded scenes.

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
};

}  // namespace Platform
