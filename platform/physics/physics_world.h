#pragma once
// The physics of one engine: the colliders and rigid bodies of its live components, stepped at
// every fixed step after the FixedUpdate pass. A step moves the bodies (creation order), then
// finds which trigger pairs touch: a pair is a trigger collider and another collider, one of the
// two under a rigid body (on its object or a parent). A pair that starts touching calls
// OnTriggerEnter on every TriggerReceiver of both objects (each told of the other collider), one
// that stops touching, or whose collider is switched off, OnTriggerExit; a destroyed collider's
// pairs end silently. Everything is deterministic: same scene, same steps, same calls.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/math/vector.h"

namespace Platform {

class Collider;
class Component;
class Rigidbody;

class PhysicsWorld {
  public:
    Vector3 gravity{0.0f, -9.81f, 0.0f};

    // Called by the engine as components wake and die.
    void Add(Component& c);
    void Remove(Component& c);

    void Step(float dt);

    // The active and enabled colliders, oldest first.
    std::vector<Collider*> Colliders() const;

  private:
    using Pair = std::pair<std::uint64_t, std::uint64_t>;  // trigger collider, other collider
    std::vector<std::pair<std::uint64_t, Collider*>> colliders_;
    std::vector<std::pair<std::uint64_t, Rigidbody*>> bodies_;
    std::set<Pair> touching_;
};

}  // namespace Platform
