#pragma once
// A perspective (or orthographic) camera over the whole screen. Screen points are pixels from the
// bottom-left corner; the z of a screen point is the distance along the camera's forward axis.

#include "platform/math/geometry.h"
#include "platform/scene/component.h"

namespace Platform {

class Camera : public Component {
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units
    float depth = 0.0f;
    int cullingMask = -1;

    // The first enabled camera tagged "MainCamera" on an active object, or nullptr.
    static Camera* main(Engine& engine);

    float aspect() const;
    Ray ScreenPointToRay(Vector3 screenPoint) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;

  private:
    // Point in camera space at depth 1 (perspective) or at the near plane offset (orthographic).
    Vector3 ViewDirection(Vector3 screenPoint) const;
};

}  // namespace Platform
