/*
 * Translates between facing values, clockwise numbers, yaws and damage sides, computes aim angles,
 * and picks points and objects through the camera. Facing values do not follow turning order, so
 * YawOfDirectionValue and the damage-side arithmetic work on clockwise numbers, where one step is
 * 90 degrees. The only state held here is the replaceable pointer source, which
 * GetObjectUnderCursor consults through GetPointerPosition.
 */
#include "foundation/client/direction_utils.h"

#include <cmath>

#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/math/geometry.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"

namespace Utils {

namespace {

std::function<Platform::Vector3()>& PointerSource() {
    static std::function<Platform::Vector3()> source;
    return source;
}

}  // namespace

int ClockwiseFromDirectionValue(int direction) {
    switch (direction) {
        case 0:
            return 0;  // Up
        case 2:
            return 1;  // Right
        case 1:
            return 2;  // Down
        default:
            return 3;  // Left
    }
}

// The 45 degree shift puts each facing in the middle of its quarter, so plain range tests pick the
// nearest one. Yaw -90 becomes -45, wraps to 315 and gives Left; yaw 100 becomes 145 and gives
// Right.
int DirectionValueFromYaw(float yaw) {
    float angle = yaw + 45.0f;
    while (angle > 360.0f) {
        angle -= 360.0f;
    }
    while (angle < 0.0f) {
        angle += 360.0f;
    }
    if (angle < 90.0f) {
        return 0;
    }
    if (angle < 180.0f) {
        return 2;
    }
    if (angle < 270.0f) {
        return 1;
    }
    return 3;
}

float YawOfDirectionValue(int direction) {
    return 90.0f * static_cast<float>(ClockwiseFromDirectionValue(direction));
}

// A remainder takes the sign of its dividend in C++, hence the extra + 4 and second % 4: damager 0
// and target 3 give -1, then 3. Equal facings give 2.
int DamageSideFromClockwise(int damagerClockwise, int targetClockwise) {
    return ((2 + damagerClockwise - targetClockwise) % 4 + 4) % 4;
}

int ConvertDamageSideToAngle(int damageSide) {
    switch (damageSide) {
        case 1:
            return 270;
        case 2:
            return 180;
        case 3:
            return 90;
        default:
            return 0;
    }
}

void SetDirectionYaw(Platform::Quaternion& q, float yaw) {
    Platform::Vector3 euler = q.eulerAngles();
    euler.y = yaw;
    q = Platform::Quaternion::Euler(euler);
}

float ClampAngle(float angle) {
    if (angle > 360.0f) {
        return angle - 360.0f;
    }
    if (angle < 0.0f) {
        return angle + 360.0f;
    }
    return angle;
}

// Limits the angle to 30 degrees either way, then halves it and flips its sign: 40 becomes -15.
float ConverAttackAngleForCamera(float angle) {
    return Platform::Mathf::Clamp(angle, -30.0f, 30.0f) * -0.5f;
}

float NormalizeAttackAngleForAnimation(float angle) {
    return Platform::Mathf::Clamp(angle, -45.0f, 45.0f) / 45.0f;
}

float AttackAngleBetween(Platform::Vector3 from, Platform::Vector3 to) {
    const float distance = Platform::Vector3::Distance(from, to);
    if (!(distance > 0.0f)) {
        return 0.0f;  // coincident points have no direction
    }
    // Rounding can push the quotient slightly past 1, where asin would return NaN.
    const float sine = Platform::Mathf::Clamp((to.y - from.y) / distance, -1.0f, 1.0f);
    return std::asin(sine) * 57.29578f;
}

Platform::Quaternion GetRotation(Platform::Transform* src, Platform::Vector3 pos) {
    if (src == nullptr) {
        BrasskeepServer::Log::Error("Utils::GetRotation: the transform src is null");
        return Platform::Quaternion::identity();
    }
    // LookAt works in place, so src is turned, read and put back.
    const Platform::Quaternion remembered = src->rotation();
    src->LookAt(Platform::Vector3(pos.x, src->position().y, pos.z));
    const Platform::Quaternion result = src->rotation();
    src->SetRotation(remembered);
    return result;
}

Platform::Vector3 ScreenPointToWorld(Platform::Vector3 screenPoint, const Platform::Camera* camera) {
    if (camera == nullptr) {
        return Platform::Vector3::zero();
    }
    const Platform::Ray ray = camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0.0f});
    const Platform::Transform* parent = camera->transform().parent();
    const float height = parent != nullptr ? parent->position().y : 0.0f;
    const Platform::Plane ground(Platform::Vector3::up(), Platform::Vector3(0.0f, height, 0.0f));
    const std::optional<float> distance = ground.Raycast(ray);
    return distance ? ray.GetPoint(*distance) : Platform::Vector3::zero();
}

// An empty source brings back the touch and mouse fallback of GetPointerPosition.
void SetPointerPositionSource(std::function<Platform::Vector3()> source) {
    PointerSource() = std::move(source);
}

Platform::Vector3 GetPointerPosition() {
    if (PointerSource()) {
        return PointerSource()();
    }
    const Platform::Input& input = Platform::Engine::Current().input();
    if (input.touchCount() > 0) {
        return input.GetTouch(0).position;
    }
    return input.mousePosition();
}

Platform::GameObject* GetObjectUnderCursor(const Platform::Camera* camera, Platform::Vector3 offset,
                                           int layerMask) {
    if (camera == nullptr) {
        return nullptr;
    }
    // The offset is in screen coordinates: it shifts the pointer before the ray is built.
    const Platform::Ray ray = camera->ScreenPointToRay(GetPointerPosition() + offset);
    const auto hit =
        Platform::Physics::Raycast(camera->engine(), ray, Platform::Physics::INFINITE, layerMask);
    return hit ? &hit->gameObject() : nullptr;
}

}  // namespace Utils
