#pragma once
// A body the fixed step moves (physics_world.h): forces, gravity and drag change its velocity, the
// velocity its object's position and rotation. A kinematic body is moved only by code and ignores
// forces. Bodies do not collide with each other or with colliders; their colliders still meet
// triggers.

#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace Platform {

enum class ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };

class Rigidbody : public Component {
  public:
    static constexpr float MIN_MASS = 1e-7f;

    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    Vector3 velocity;
    Vector3 angularVelocity;  // radians per second about the world axes

    // Takes effect at the next fixed step, on a body that is not kinematic.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    // One fixed step of dt seconds under gravity; the forces added since the last one are used up.
    void Integrate(float dt, Vector3 gravity);

  private:
    Vector3 force_;         // per unit of mass: accelerations
    Vector3 velocityKick_;  // velocity changes
    Vector3 torque_;
    Vector3 spinKick_;
};

}  // namespace Platform
