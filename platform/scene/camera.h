#pragma once
// A perspective (or orthographic) camera over the whole screen. Screen points are pixels from the
// bottom-left corner; the z of a screen point is the distance along the camera's forward axis.
// A camera can also render what it sees into a picture (render/rasterizer.h).

#include <memory>

#include "platform/math/geometry.h"
#include "platform/scene/component.h"

namespace Platform {

class Image;

// What a render starts from: the background colour (there is no sky to draw, so the sky shows
// the background colour too), or the picture as it is.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units
    float depth = 0.0f;
    int cullingMask = -1;  // the layers it shows, one bit per layer
    Color backgroundColor{0.192156866f, 0.3019608f, 0.4745098f, 0.0f};
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    // Where Render() draws; none: a render draws nothing, but still counts.
    std::shared_ptr<Image> targetTexture;

    // The first enabled camera tagged "MainCamera" on an active object, or nullptr.
    static Camera* main(Engine& engine);

    float aspect() const;
    Ray ScreenPointToRay(Vector3 screenPoint) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;

    // Renders the scene now, into targetTexture when it has one.
    void Render();
    // Renders the scene into `target`, whose size is the view's (its aspect, not the screen's).
    void Render(Image& target) const;
    int renderCount() const { return renderCount_; }

  private:
    // Point in camera space at depth 1 (perspective) or at the near plane offset (orthographic).
    Vector3 ViewDirection(Vector3 screenPoint) const;

    int renderCount_ = 0;
};

}  // namespace Platform
