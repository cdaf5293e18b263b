#pragma once
// Utils: facings, yaw and attack angles, and picking under the pointer. Facings are any enum with
// the rules' values Up 0, Down 1, Right 2, Left 3 (the rules' unit direction); their clockwise
// numbers are Up 0, Right 1, Down 2, Left 3.

#include <functional>
#include <type_traits>

#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace Platform {
class Camera;
class GameObject;
class Transform;
}  // namespace Platform

namespace Utils {

// Clockwise number of a facing value (Up 0, Down 1, Right 2, Left 3).
int ClockwiseFromDirectionValue(int direction);
// Facing value (Up 0, Down 1, Right 2, Left 3) nearest to a yaw in degrees.
int DirectionValueFromYaw(float yaw);
float YawOfDirectionValue(int direction);

template <class Direction>
requires std::is_enum_v<Direction>
int ConvertDirectionToClockwise(Direction direction) {
    return ClockwiseFromDirectionValue(static_cast<int>(direction));
}

// (2 + D - T) mod 4 over clockwise numbers of the damager's (D) and the target's (T) facings.
int DamageSideFromClockwise(int damagerClockwise, int targetClockwise);
template <class Direction>
requires std::is_enum_v<Direction>
int GetDamageSide(Direction damager, Direction target) {
    return DamageSideFromClockwise(ConvertDirectionToClockwise(damager), ConvertDirectionToClockwise(target));
}

int ConvertDamageSideToAngle(int damageSide);

// The facing nearest to a rotation's yaw.
template <class Direction>
requires std::is_enum_v<Direction> Direction DirectionFromRotation(Platform::Quaternion rotation) {
    return static_cast<Direction>(DirectionValueFromYaw(rotation.eulerAngles().y));
}

// Replaces the yaw of q by the facing's and keeps its pitch and roll.
void SetDirectionYaw(Platform::Quaternion& q, float yaw);
template <class Direction>
requires std::is_enum_v<Direction>
void SetDirection(Platform::Quaternion& q, Direction direction) {
    SetDirectionYaw(q, YawOfDirectionValue(static_cast<int>(direction)));
}

// One step into range: above 360 minus 360, below 0 plus 360.
float ClampAngle(float angle);
float ConverAttackAngleForCamera(float angle);
float NormalizeAttackAngleForAnimation(float angle);
// Vertical aim angle in degrees from one point to another; 0 when they coincide.
float AttackAngleBetween(Platform::Vector3 from, Platform::Vector3 to);

// The rotation that would turn src to look at pos taken at src's own height; src is unchanged.
// A missing src logs an argument error and gives the identity.
Platform::Quaternion GetRotation(Platform::Transform* src, Platform::Vector3 pos);

// Where the ray through the screen point meets the horizontal plane at the height of the camera's
// parent (0 without one); zero when there is no camera or the ray misses the plane.
Platform::Vector3 ScreenPointToWorld(Platform::Vector3 screenPoint, const Platform::Camera* camera);

// The pointer position picking uses. The battle's input manager installs its own; by default it is
// the engine's first touch, else the mouse position.
void SetPointerPositionSource(std::function<Platform::Vector3()> source);
Platform::Vector3 GetPointerPosition();

// The object whose collider on layerMask is hit first by the ray through the pointer plus offset.
Platform::GameObject* GetObjectUnderCursor(const Platform::Camera* camera, Platform::Vector3 offset,
                                           int layerMask);

}  // namespace Utils
