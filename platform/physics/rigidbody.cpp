/*
 * Gathers pushes between steps and spends them in one Integrate call, which updates velocity and
 * spin first and then moves the transform by the new values. Continuous forces and one-off kicks
 * are stored apart because only the former are scaled by the step's length.
 */
#include "platform/physics/rigidbody.h"

#include <algorithm>

#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/scene/transform.h"

namespace Platform {

namespace {

// How a push of one mode changes the body: per-mass force, or a velocity change at once.
void Push(Vector3 amount, ForceMode mode, float mass, Vector3& perMass, Vector3& kick) {
    // The floor keeps a zero or negative mass from dividing by zero or turning the push around.
    const float m = std::max(mass, Rigidbody::MIN_MASS);
    switch (mode) {
        case ForceMode::Force:
            perMass = perMass + amount / m;
            break;
        case ForceMode::Acceleration:
            perMass = perMass + amount;
            break;
        case ForceMode::Impulse:
            kick = kick + amount / m;
            break;
        case ForceMode::VelocityChange:
            kick = kick + amount;
            break;
    }
}

// With drag 0.5 and dt 0.02 the factor is 0.99. Once drag * dt reaches 1 the clamp stops the body
// instead of reversing it.
Vector3 Damped(Vector3 v, float drag, float dt) {
    return v * std::clamp(1.0f - drag * dt, 0.0f, 1.0f);
}

}  // namespace

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!isKinematic) {
        Push(force, mode, mass, force_, velocityKick_);
    }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    // A body of unit inertia: torque in, spin out, per unit of mass.
    if (!isKinematic) {
        Push(torque, mode, mass, torque_, spinKick_);
    }
}

void Rigidbody::Integrate(float dt, Vector3 gravity) {
    if (isKinematic) {
        // Pushes stored before the body became kinematic are dropped, so they can't fire when it
        // is switched back.
        force_ = velocityKick_ = torque_ = spinKick_ = Vector3::zero();
        return;
    }
    const Vector3 acceleration = force_ + (useGravity ? gravity : Vector3::zero());
    velocity = Damped(velocity + velocityKick_ + acceleration * dt, drag, dt);
    angularVelocity = Damped(angularVelocity + spinKick_ + torque_ * dt, angularDrag, dt);
    force_ = velocityKick_ = torque_ = spinKick_ = Vector3::zero();

    Transform& t = transform();
    t.SetPosition(t.position() + velocity * dt);
    const float spin = angularVelocity.magnitude();
    // Without spin there is no axis, and the division below would be by zero.
    if (spin > 0.0f) {
        t.SetRotation(Quaternion::AngleAxis(spin * dt * Mathf::Rad2Deg, angularVelocity / spin) *
                      t.rotation());
    }
}

}  // namespace Platform
