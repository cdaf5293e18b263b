/*
 * Flies the camera rig along a path made of the objects below a Spline. Spline gathers and sorts
 * these points once, then turns them into timed points for the interpolator. CameraSplineMovement
 * places the chosen spline at an anchor if there is one, starts the interpolator from the rig's
 * current pose and marks the flight as running. When the interpolator reports the end, it is
 * switched off and the spline goes back to where it stood.
 */
#include "presentation/camera/camera_spline_movement.h"

#include <algorithm>

#include "foundation/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

namespace {

// Depth first: each child comes before its own children, and the root itself is left out.
void CollectBelow(Platform::Transform& t, std::vector<Platform::Transform*>& out) {
    for (int k = 0; k < t.childCount(); ++k) {
        Platform::Transform& child = t.GetChild(k);
        out.push_back(&child);
        CollectBelow(child, out);
    }
}

}  // namespace

void Spline::Awake() {
    _transforms.clear();
    CollectBelow(transform(), _transforms);
    // Names set the flight order and are compared as text, so "P10" comes before "P2". Points with
    // equal names keep their order in the hierarchy.
    std::stable_sort(
        _transforms.begin(), _transforms.end(),
        [](const Platform::Transform* a, const Platform::Transform* b) { return a->name() < b->name(); });
    gameObject().SetActive(false);
}

void Spline::AddPoint(Platform::SplineInterpolator* interpolator, const Platform::Transform& point,
                      float time) {
    if (interpolator != nullptr) {
        interpolator->AddPoint(point.position(), point.rotation(), time, {0.0f, 1.0f});
    }
}

// Spreads moveTime evenly over the segments. Four points plus a start position make 4 segments, so
// with moveTime 2 the start is at 0 and the points at 0.5, 1, 1.5 and 2. With autoClose there are
// 5 segments of 0.4, and the loop closes at 2.
void Spline::PrepareInterpolator(Platform::SplineInterpolator* interpolator,
                                 const Platform::Transform* startPosition) {
    if (interpolator == nullptr || _transforms.empty()) {
        return;
    }
    const int n = static_cast<int>(_transforms.size());
    const int s = startPosition != nullptr ? 1 : 0;
    const int c = autoClose ? 1 : 0;
    interpolator->Reset();
    const int divisor = n + s - 1 + c;
    // A single point with neither a start position nor autoClose has no segment, and the step
    // would divide by zero. The interpolator has already been reset by then.
    if (divisor == 0) {
        BrasskeepServer::Log::Error("Spline " + gameObject().name() + ": one point is no flight");
        return;
    }
    const float step = moveTime / static_cast<float>(divisor);
    if (startPosition != nullptr) {
        AddPoint(interpolator, *startPosition, 0.0f);
    }
    for (int i = 0; i < n; ++i) {
        AddPoint(interpolator, *_transforms[static_cast<std::size_t>(i)], step * static_cast<float>(s + i));
    }
    if (autoClose) {
        interpolator->SetAutoCloseMode(step * static_cast<float>(s + n));
    }
}

void CameraSplineMovement::Awake() {
    _interpolator = gameObject().GetComponent<Platform::SplineInterpolator>();
    SetEnabled(false);
}

void CameraSplineMovement::StartMove(int splineId, const Platform::Transform* anchor) {
    if (splineId < 0 || splines.empty() || splineId >= static_cast<int>(splines.size())) {
        return;
    }
    Spline* spline = splines[static_cast<std::size_t>(splineId)].Get();
    Platform::SplineInterpolator* interpolator = _interpolator.Get();
    if (spline == nullptr || interpolator == nullptr) {
        return;
    }
    _currentSpline = spline;
    // The spline's own pose is kept before the anchor replaces it, for OnMoveEnd to put back.
    _splineRotation = spline->transform().rotation();
    _splinePosition = spline->transform().position();
    if (anchor != nullptr) {
        // Has to come before PrepareInterpolator, which reads the points' world poses; they follow
        // the spline as its children.
        spline->transform().SetPositionAndRotation(anchor->position(), anchor->rotation());
    }
    spline->PrepareInterpolator(interpolator, &transform());
    interpolator->SetEnabled(true);
    // The callback holds a reference that can be checked instead of a bare this, since the
    // component may be gone when the flight ends.
    const Platform::ObjectRef<CameraSplineMovement> self(this);
    interpolator->StartInterpolation(
        [self] {
            if (CameraSplineMovement* movement = self.Get()) {
                movement->OnMoveEnd();
            }
        },
        true, Platform::SplineWrapMode::Once);
    _isMove = true;
}

void CameraSplineMovement::OnMoveEnd() {
    // From here on CameraMovement::Update controls the camera again.
    _isMove = false;
    if (Platform::SplineInterpolator* interpolator = _interpolator.Get()) {
        interpolator->SetEnabled(false);
    }
    if (Spline* spline = _currentSpline.Get()) {
        spline->transform().SetPositionAndRotation(_splinePosition, _splineRotation);
    }
}

}  // namespace BrasskeepClient
