#pragma once
// Utils: the geometry of a shot between two unit views. Written against the unit view's interface
// (a template: the views sit above foundation): a unit offers
//   GetTransform() -> Platform::Transform*          GetDirection() -> the facing enum
//   GetChestPoint(), GetHitPoint() -> Platform::Transform* (nullptr when the model has none)
//   GetWeapon(bool allowAnimation) -> weapon* with GetSpawnBulletPoint() -> Platform::Transform* and
//   GetWeaponFx() -> holder* whose `point` and `effectPoint` are Platform::Transform* (may be nullptr).
// Missing units give the neutral results (0 or the zero vector).

#include "foundation/client/direction_utils.h"
#include "platform/scene/transform.h"

namespace Utils {

template <class Unit>
float GetAttackAngle(const Unit* unit, const Unit* target) {
    if (unit == nullptr || target == nullptr) {
        return 0.0f;
    }
    Platform::Vector3 from = unit->GetTransform()->position();
    Platform::Vector3 to = target->GetTransform()->position();
    const Platform::Transform* chest = unit->GetChestPoint();
    const Platform::Transform* hit = target->GetHitPoint();
    if (chest != nullptr && hit != nullptr) {
        from = chest->position();
        to = hit->position();
    }
    return AttackAngleBetween(from, to);
}

template <class Unit>
Platform::Vector3 GetHitPointPosition(const Unit* unit, const Unit* target) {
    if (unit == nullptr || target == nullptr) {
        return Platform::Vector3::zero();
    }
    if (const Platform::Transform* hit = target->GetHitPoint()) {
        return hit->position();
    }
    float height = 0.0f;
    if (const auto* weapon = unit->GetWeapon(true)) {
        if (const Platform::Transform* spawn = weapon->GetSpawnBulletPoint()) {
            height = spawn->position().y - unit->GetTransform()->position().y;
        }
    }
    return target->GetTransform()->position() + Platform::Vector3(0.0f, height, 0.0f);
}

template <class Unit>
Platform::Vector3 GetTargetDirection(const Unit* unit, const Unit* target) {
    if (unit == nullptr || target == nullptr) {
        return Platform::Vector3::zero();
    }
    const Platform::Transform* hit = target->GetHitPoint();
    const Platform::Vector3 targetPoint =
        hit != nullptr ? hit->position() : target->GetTransform()->position();
    Platform::Vector3 firingPoint = unit->GetTransform()->position();
    if (const auto* weapon = unit->GetWeapon(true)) {
        if (const auto* fx = weapon->GetWeaponFx()) {
            if (fx->point != nullptr) {
                firingPoint = fx->point->position();
            }
            if (fx->effectPoint != nullptr) {
                firingPoint = fx->effectPoint->position();
            }
        }
    }
    return firingPoint - targetPoint;
}

template <class Unit>
requires requires(const Unit& u) {
    u.GetDirection();
}
int GetDamageSide(const Unit& damager, const Unit& target) {
    return GetDamageSide(damager.GetDirection(), target.GetDirection());
}

// The facing nearest to the yaw of the unit view's own transform.
template <class Unit>
requires requires(const Unit& u) {
    u.GetDirection();
}
auto GetDirection(const Unit& unit) {
    using Direction = decltype(unit.GetDirection());
    return DirectionFromRotation<Direction>(unit.GetTransform()->rotation());
}

}  // namespace Utils
