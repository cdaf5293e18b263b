/*
 * Converts between screen pixels and world space and starts renders. ViewDirection turns a pixel
 * into a camera-space vector, which the ray and world-point methods scale, rotate and move by the
 * camera's transform; WorldToScreenPoint runs the same steps backwards.
 */
#include "platform/scene/camera.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/math/mathf.h"
#include "platform/render/image.h"
#include "platform/render/rasterizer.h"

namespace Platform {

Camera* Camera::main(Engine& engine) {
    for (Camera* c : engine.FindObjectsOfType<Camera>()) {
        if (c->enabled() && c->CompareTag("MainCamera")) {
            return c;
        }
    }
    return nullptr;
}

float Camera::aspect() const {
    const ScreenState& s = engine().screen();
    // A screen of no height counts as square, which avoids a division by zero.
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

Vector3 Camera::ViewDirection(Vector3 screenPoint) const {
    const ScreenState& s = engine().screen();
    // Maps pixels to -1..1 across the screen: on a width of 800, x = 600 gives 0.5.
    const float nx = 2.0f * screenPoint.x / static_cast<float>(s.width) - 1.0f;
    const float ny = 2.0f * screenPoint.y / static_cast<float>(s.height) - 1.0f;
    if (orthographic) {
        return {nx * orthographicSize * aspect(), ny * orthographicSize, 0.0f};
    }
    const float halfHeight = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    // Depth is exactly 1 and the vector is not normalized, so multiplying it by a distance gives
    // the point at that depth along forward.
    return {nx * halfHeight * aspect(), ny * halfHeight, 1.0f};
}

Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
    const Transform& t = transform();
    const Vector3 v = ViewDirection(screenPoint);
    if (orthographic) {
        return Ray(t.position() + t.rotation() * Vector3(v.x, v.y, nearClipPlane), t.forward());
    }
    const Vector3 direction = (t.rotation() * v).normalized();
    // The ray starts on the near plane, not at the camera, so it uses the unnormalized v.
    return Ray(t.position() + t.rotation() * (v * nearClipPlane), direction);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Transform& t = transform();
    const ScreenState& s = engine().screen();
    const Vector3 local = Quaternion::Inverse(t.rotation()) * (world - t.position());
    float nx = 0.0f;
    float ny = 0.0f;
    if (orthographic) {
        nx = local.x / (orthographicSize * aspect());
        ny = local.y / orthographicSize;
    } else {
        const float halfHeight = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
        // Stands in for a zero depth in the division only; the returned z is still the true one.
        // Behind the camera z is negative and x and y come out mirrored, so check z before using
        // them.
        const float z = local.z != 0.0f ? local.z : 1e-6f;
        nx = local.x / (z * halfHeight * aspect());
        ny = local.y / (z * halfHeight);
    }
    return {(nx + 1.0f) * 0.5f * static_cast<float>(s.width),
            (ny + 1.0f) * 0.5f * static_cast<float>(s.height), local.z};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const ScreenState& s = engine().screen();
    const Vector3 p = WorldToScreenPoint(world);
    return {p.x / static_cast<float>(s.width), p.y / static_cast<float>(s.height), p.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screenPoint) const {
    const Transform& t = transform();
    const Vector3 v = ViewDirection(screenPoint);
    if (orthographic) {
        return t.position() + t.rotation() * Vector3(v.x, v.y, screenPoint.z);
    }
    return t.position() + t.rotation() * (v * screenPoint.z);
}

void Camera::Render() {
    // Counted before the target is looked at, so a camera without one still counts.
    ++renderCount_;
    if (targetTexture != nullptr) {
        Render(*targetTexture);
    }
}

void Camera::Render(Image& target) const {
    RenderView(*this, target);
}

}  // namespace Platform
