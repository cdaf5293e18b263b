#pragma once
// Camera flights: a Spline's control points are the objects below it, and CameraSplineMovement, on
// the rig's object, flies the rig through one of its splines with the engine's Hermite
// interpolator, which sits on the same object.

#include <string>
#include <vector>

#include "platform/math/quaternion.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/spline/spline_interpolator.h"

namespace BrasskeepClient {

class Spline final : public Platform::Component {
  public:
    float moveTime = 0.0f;
    bool autoClose = false;

    // Collects the control points (every transform below, in name order as text) and deactivates
    // the spline's object.
    void Awake() override;

    // The points spread evenly over moveTime, after the start position when one is given.
    void PrepareInterpolator(Platform::SplineInterpolator* interpolator,
                             const Platform::Transform* startPosition);
    static void AddPoint(Platform::SplineInterpolator* interpolator, const Platform::Transform& point,
                         float time);
    const std::vector<Platform::Transform*>& CreateTransforms() const { return _transforms; }

  private:
    std::vector<Platform::Transform*> _transforms;
};

class CameraSplineMovement final : public Platform::Component {
  public:
    std::vector<Platform::ObjectRef<Spline>> splines;

    // Takes the interpolator of its object and disables itself: it has no per-frame work.
    void Awake() override;

    // A flight along splines[splineId], carried to the anchor's pose when one is given.
    void StartMove(int splineId, const Platform::Transform* anchor);
    void OnMoveEnd();
    bool IsMove() const { return _isMove; }

  private:
    Platform::ObjectRef<Platform::SplineInterpolator> _interpolator;
    bool _isMove = false;
    Platform::ObjectRef<Spline> _currentSpline;
    Platform::Quaternion _splineRotation = Platform::Quaternion::identity();
    Platform::Vector3 _splinePosition;
};

}  // namespace BrasskeepClient
