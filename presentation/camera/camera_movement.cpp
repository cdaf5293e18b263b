/*
 * Drives the battle camera each frame from player input and from moves requested by other code.
 * Requests such as MoveTo, Rotate and RestoreTransform prepare a smooth mover and set a flag;
 * Update advances the flagged movers and clears the flag when one finishes. A spline flight or a
 * running restore takes over the camera, and Update then skips input, glide and height. Panning
 * and zooming may leave their limits, so the last allowed position is remembered and the rig is
 * sent back to it when the gesture ends.
 */
#include "presentation/camera/camera_movement.h"

#include <algorithm>
#include <cmath>

#include "battle/input/input_manager.h"
#include "foundation/client/direction_utils.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "presentation/camera/camera_spline_movement.h"

namespace BrasskeepClient {

namespace {

using Platform::Vector3;

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kRayStartHeight = 99999.0f;
constexpr float kMaxDampedZoomStepSqr = 10.0f;
constexpr float kMaxDampedZoomStep = 10.0f;

// A zero vector stands for "no position remembered" in _lastPositionInBox and
// _lastPositionInZoomRange.
bool IsZero(Vector3 v) {
    return v == Vector3::zero();
}

}  // namespace

void CameraMovement::Awake() {
    if (rootTransform == nullptr) {
        rootTransform = &transform();
    }
    if (mainCamera == nullptr) {
        mainCamera = gameObject().GetComponentInChildren<Platform::Camera>();
    }
    if (mainCamera == nullptr) {
        // _mainCameraTranform stays null in this case, and Update and the zoom, save and restore
        // methods return early on that.
        BrasskeepServer::Log::Error("CameraMovement: no camera below the rig");
        return;
    }
    _mainCameraTranform = &mainCamera->transform();
    // The camera is turned before SaveTransform, so the saved rotation already faces the target.
    _mainCameraTranform->LookAt(lookAt != nullptr ? *lookAt : *rootTransform);
    SaveTransform(true);
    Vector3 local = _mainCameraTranform->localPosition();
    local.y = defaultZoom;
    _mainCameraTranform->SetLocalPosition(local);
    // Gives the zoom a position to return to before the first gesture.
    _lastPositionInZoomRange = local;
    if (lookAt == nullptr) {
        lookAt = rootTransform;
    }
}

float CameraMovement::Yaw() const {
    return rootTransform->eulerAngles().y;
}

// Only x and z change. With a yaw of 90, (1, 0, 0) becomes (0, 0, 1): a step along world x is a
// step along the root's own z. Pan needs this because it translates in the root's space.
Vector3 CameraMovement::Rotate(Vector3 v, float yawDegrees) {
    const float y = yawDegrees * kDegToRad;
    return {v.x * std::cos(y) - v.z * std::sin(y), v.y, v.z * std::cos(y) + v.x * std::sin(y)};
}

// Drops the remembered position in the box and any glide, so neither pulls the rig away from the
// new place. A smooth move also blocks player input and height following until Update sees the
// mover finish; a forced one allows both at once.
void CameraMovement::MoveTo(Vector3 point, bool force, bool /*dropVelocity*/) {
    if (rootTransform == nullptr) {
        return;
    }
    _lastPositionInBox = Vector3::zero();
    _momentum.Reset();
    if (force) {
        _mover.Stop();
        rootTransform->SetPosition(point);
        _updateInput = true;
        _stopUpdateHeight = false;
        return;
    }
    _mover.Prepare(rootTransform, point, rootTransform->rotation(), moveTime, false, true);
    _updateInput = false;
    _isMove = true;
    _stopUpdateHeight = true;
}

void CameraMovement::MoveTo(const Platform::GameObject* object, bool force, bool dropVelocity) {
    if (object != nullptr) {
        MoveTo(object->transform().position(), force, dropVelocity);
    }
}

// A move made for the player: MoveTo forgets the last position in the box and, when smooth, blocks
// input, so both are put back afterwards.
void CameraMovement::InputGoToPosition(Vector3 position, bool force) {
    const Vector3 lastInBox = _lastPositionInBox;
    MoveTo(position, force, true);
    _lastPositionInBox = lastInBox;
    _updateInput = true;
}

void CameraMovement::InputGoToZoom(Vector3 localPosition, bool force) {
    if (_mainCameraTranform == nullptr) {
        return;
    }
    if (force) {
        _zoomMover.Stop();
        _isZoomMove = false;
        _mainCameraTranform->SetLocalPosition(localPosition);
        return;
    }
    _zoomMover.Prepare(_mainCameraTranform, localPosition, _mainCameraTranform->localRotation(), moveTime,
                       true);
    _isZoomMove = true;
}

// A request made during a running turn is dropped, even a forced one. Callers that must turn then
// have to stop the turn first, as RotateByGesture does.
void CameraMovement::Rotate(float degree, bool addToCurrent, bool force) {
    if (_isRotate || rootTransform == nullptr) {
        return;
    }
    const float yaw = Utils::ClampAngle(addToCurrent ? degree + Yaw() : degree);
    const Platform::Quaternion target = Platform::Quaternion::Euler(0.0f, yaw, 0.0f);
    if (force) {
        rootTransform->SetRotation(target);
        return;
    }
    _rotator.Prepare(rootTransform, rootTransform->position(), target, rotationTime, false);
    _isRotate = true;
}

// Without force the first saved pose is kept until RestoreTransform uses it up, so nested saves do
// not replace it.
void CameraMovement::SaveTransform(bool force) {
    if (_mainCameraTranform == nullptr || (_saved && !force)) {
        return;
    }
    if (_isRestores) {
        // The pose saved before the restore began is still the one to go back to.
        _restorer.Stop();
        _isRestores = false;
    } else {
        _savedPosition = _mainCameraTranform->localPosition();
        _savedRotation = _mainCameraTranform->localRotation();
    }
    _saved = true;
}

// Works once per save, because _saved is cleared. A smooth restore is only prepared here; Update
// carries it out and IsMove reports true until it ends.
void CameraMovement::RestoreTransform(bool smooth) {
    if (!_saved || _mainCameraTranform == nullptr) {
        return;
    }
    _saved = false;
    _stopUpdateLookAt = false;
    if (smooth) {
        _restorer.Prepare(_mainCameraTranform, _savedPosition, _savedRotation, restoreTime, true);
        _isRestores = true;
        return;
    }
    _mainCameraTranform->SetLocalPosition(_savedPosition);
    _mainCameraTranform->SetLocalRotation(_savedRotation);
}

void CameraMovement::AddLevelBound(Platform::Collider* collider) {
    if (collider == nullptr) {
        return;
    }
    // A collider added twice is kept once.
    if (std::find(_levelBounds.begin(), _levelBounds.end(),
                  Platform::ObjectRef<Platform::Collider>(collider)) != _levelBounds.end()) {
        return;
    }
    _levelBounds.emplace_back(collider);
}

// The height is replaced by 0 before the test, so a bounds box has to reach y = 0 to contain
// anything. Colliders that no longer exist are skipped, and with none left every position counts
// as inside, which leaves the rig free.
bool CameraMovement::IsInsideBox(Vector3 position) const {
    bool any = false;
    const Vector3 ground{position.x, 0.0f, position.z};
    for (const auto& ref : _levelBounds) {
        const Platform::Collider* bound = ref.Get();
        if (bound == nullptr) {
            continue;
        }
        any = true;
        if (bound->bounds().Contains(ground)) {
            return true;
        }
    }
    return !any;
}

bool CameraMovement::IsInsideZoomRange() const {
    if (_mainCameraTranform == nullptr) {
        return true;
    }
    const float y = _mainCameraTranform->localPosition().y;
    // The default limits are given in reverse, maxZoom 8 and minZoom 20.75, so min and max are
    // needed to get the range 8 to 20.75.
    return std::min(minZoom, maxZoom) <= y && y <= std::max(minZoom, maxZoom);
}

void CameraMovement::StartTrackMove(const std::vector<Platform::Transform*>& /*positions*/, int /*trackId*/) {
}

void CameraMovement::StartShowTrackMove(const std::vector<Platform::Transform*>& /*positions*/,
                                        int /*trackId*/, IUnitAnimation::UnitType /*unitType*/,
                                        bool /*oneEnemy*/) {}

bool CameraMovement::IsSplineMove() const {
    const auto* spline = gameObject().GetComponent<CameraSplineMovement>();
    return spline != nullptr && spline->IsMove();
}

bool CameraMovement::IsMove() const {
    return _isMove || IsSplineMove() || _isRestores;
}

void CameraMovement::StartSplineMove(int splineId, const Platform::Transform* anchor) {
    auto* spline = gameObject().GetComponent<CameraSplineMovement>();
    if (spline == nullptr) {
        return;
    }
    // Without force, so a pose that is already saved stays the one to return to.
    SaveTransform(false);
    spline->StartMove(splineId, anchor);
}

// The order matters: input may start or cancel movers, the glide looks at the flags that input
// set, the movers then advance, and the camera is aimed last, after the root and the zoom have
// changed.
void CameraMovement::Update() {
    if (rootTransform == nullptr || _mainCameraTranform == nullptr || IsSplineMove()) {
        return;
    }
    // Nothing else may touch the camera while it returns to the saved pose, including the LookAt
    // at the end.
    if (_isRestores) {
        if (!_restorer.Update()) {
            _isRestores = false;
        }
        return;
    }
    if (!_isRotate && engine().input().GetKeyDown("Jump")) {
        Rotate(90.0f, true, false);
    }
    UpdateInput();
    UpdateMomentum();
    if (_isRotate && !_rotator.Update()) {
        _isRotate = false;
    }
    // The end of a move gives back the input and height following that MoveTo switched off.
    if (_isMove && !_mover.Update()) {
        _updateInput = true;
        _isMove = false;
        _stopUpdateHeight = false;
    }
    if (_isZoomMove && !_zoomMover.Update()) {
        _isZoomMove = false;
    }
    UpdateHeight();
    if (!_stopUpdateLookAt) {
        _mainCameraTranform->LookAt(*lookAt);
    }
}

// Keeps the root at the height of the cell below it, found by a ray cast straight down that tests
// the "Cell" layer alone.
void CameraMovement::UpdateHeight() {
    if (_isRestores || _stopUpdateHeight) {
        return;
    }
    _heightMover.Update();
    const int layer = engine().layers().NameToLayer("Cell");
    // A negative layer means there is no such layer, and shifting by it below would be undefined.
    if (layer < 0) {
        return;
    }
    const Vector3 root = rootTransform->position();
    const auto hit = Platform::Physics::Raycast(
        engine(), Platform::Ray({root.x, kRayStartHeight, root.z}, Vector3::down()),
        Platform::Physics::INFINITE, 1 << layer);
    if (!hit) {
        return;
    }
    const float h = hit->transform().position().y;
    // A new move is prepared only when the ground height changes; otherwise it would restart every
    // frame. The move takes its first step in the next Update, because the mover was advanced
    // above.
    if (h == _oldHeight) {
        return;
    }
    _oldHeight = h;
    _heightMover.Prepare(rootTransform, {root.x, h, root.z}, rootTransform->rotation(), heightTime, false);
    BrasskeepServer::Log::Debug("Height Mover Prepare");
}

void CameraMovement::UpdateInput() {
    if (!_updateInput || _lockInput) {
        return;
    }
    // A scene without the pointer model (a tool's, a test's) has no player input.
    if (!InputManager::IsExists()) {
        return;
    }
    InputManager* input = InputManager::Instance();
    const bool scrolled = input->IsScrolled();
    const bool rotating = input->IsRotating();
    const bool pressed = input->IsPressed();
    const bool drag = pressed && input->IsDrag();
    const int touches = input->GetTouchCount();

    // The first gesture seen is held while two fingers stay down, so a pinch does not turn into a
    // rotation halfway. Rotation wins if both begin in the same frame.
    if (_gestureState == GestureState::None && rotating) {
        _gestureState = GestureState::Rotating;
    } else if (_gestureState == GestureState::None && scrolled) {
        _gestureState = GestureState::Zoom;
    } else if (touches < 2) {
        _gestureState = GestureState::None;
    }

    // On release the rig snaps to a quarter turn in the direction of the gesture. At a yaw of 120
    // the fraction f is one third, so a positive gesture adds 60 to reach 180 and a negative one
    // takes off 30 to reach 90.
    if (!rotating && _startRotateByGesture) {
        const float q = Yaw() / 90.0f;
        const float f = q - std::floor(q);
        _startRotateByGesture = false;
        Rotate(_lastRotationAngle >= 0.0f ? (1.0f - f) * 90.0f : -f * 90.0f, true, false);
    }

    // Once the zoom gesture is over, a camera left outside the limits glides back to the last
    // height remembered.
    if (_gestureState != GestureState::Zoom && !_isZoomMove && !IsZero(_lastPositionInZoomRange) &&
        _needReturnInZoomRange) {
        InputGoToZoom(_lastPositionInZoomRange, false);
        _needReturnInZoomRange = false;
        return;
    }

    if (!rotating && !drag && !scrolled) {
        if (_isMove) {
            return;
        }
        // With no gesture active, a rig panned out of the bounds is moved back to its last
        // position inside.
        if (!IsZero(_lastPositionInBox) && _needReturnToBox) {
            const Vector3 lastInBox = _lastPositionInBox;
            MoveTo(lastInBox, false, true);
            // MoveTo cleared this value and blocked input. Both are set again so the player can
            // grab the rig while it returns.
            _lastPositionInBox = lastInBox;
            _needReturnToBox = false;
            _updateInput = true;
        }
        return;
    }

    // One finger pans. Two fingers fall through to zoom or rotation, each only if the rig allows
    // it.
    if (drag && touches < 2) {
        Pan();
        return;
    }
    if (_gestureState == GestureState::Zoom && allowZoom) {
        Zoom();
    } else if (_gestureState == GestureState::Rotating && allowRotation) {
        RotateByGesture();
    }
}

void CameraMovement::Pan() {
    InputManager& input = *InputManager::Instance();
    // A forced move to the current position stops the running mover, so it does not work against
    // the drag.
    if (_mover.IsMove()) {
        InputGoToPosition(rootTransform->position(), true);
    }
    const Platform::Vector2 p = input.GetPosition();
    const Platform::Vector2 d = input.GetDelta();
    const Vector3 a = Utils::ScreenPointToWorld({p.x + d.x, p.y + d.y, 0.0f}, mainCamera);
    const Vector3 b = Utils::ScreenPointToWorld({p.x, p.y, 0.0f}, mainCamera);
    // The root moves against the difference between the two ground points, and height is left out.
    Vector3 move{-(a - b).x, 0.0f, -(a - b).z};
    if (cameraPath.size() >= 2 && cameraPath[0] != nullptr && cameraPath[1] != nullptr) {
        Vector3 rail = cameraPath[1]->position() - cameraPath[0]->position();
        rail.y = 0.0f;
        if (rail.sqrMagnitude() > 0.0f) {
            rail = rail.normalized();
            // Keeps only the part of the move along the rail: (3, 0, 4) on a rail along x becomes
            // (3, 0, 0). Two path points at the same place on the ground give no direction, so the
            // move stays free.
            move = rail * Vector3::Dot(move, rail);
        }
    }
    move = Rotate(move, Yaw());
    // The glide gets the full move, before the damping below.
    _momentum.AddMove(move);
    // Outside the bounds the drag meets resistance that grows with distance: 2 units from the last
    // inside position, the move is divided by 20. The small minimum prevents a division by zero.
    if (!IsInsideBox(rootTransform->position())) {
        move = move /
               (10.0f * std::max(Vector3::Distance(rootTransform->position(), _lastPositionInBox), 1e-8f));
    }
    rootTransform->Translate(move, Platform::Space::Self);
    if (!IsInsideBox(rootTransform->position())) {
        _needReturnToBox = true;
    } else {
        _lastPositionInBox = rootTransform->position();
    }
    // Keeps UpdateMomentum from adding a glide to the drag in the same frame. Update clears the
    // flag when the mover reports that it is not moving.
    _isMove = true;
}

void CameraMovement::Zoom() {
    InputManager& input = *InputManager::Instance();
    // The player takes over from a running return to the zoom range.
    _zoomMover.Stop();
    _isZoomMove = false;
    Vector3 step{0.0f, input.GetScrollDelta() * scrollMul, 0.0f};
    const Vector3 p = _mainCameraTranform->localPosition();
    if (!IsInsideZoomRange()) {
        // The brake grows with the square of the distance. With the defaults, 2 units below the
        // lower limit of 8 gives a distance of 4 and k = 16, then 320 because the height is also
        // under minZoom. The floor of 0.1 keeps the division from blowing up near the limit.
        const float distance = Vector3::Distance(p, _lastPositionInZoomRange) * scrollBrakeMul;
        float k = distance * distance;
        if (p.y < minZoom) {
            k *= 20.0f;
        }
        step = step / std::max(k, 0.1f);
        if (step.sqrMagnitude() > kMaxDampedZoomStepSqr) {
            step = step.normalized() * kMaxDampedZoomStep;
        }
    }
    // A positive scroll delta lowers the camera.
    _mainCameraTranform->SetPosition(_mainCameraTranform->position() - step);
    if (IsInsideZoomRange()) {
        _lastPositionInZoomRange = p;
    } else {
        // UpdateInput reads this flag when the gesture ends and brings the camera back.
        _needReturnInZoomRange = true;
    }
}

void CameraMovement::RotateByGesture() {
    InputManager& input = *InputManager::Instance();
    if (_isRotate) {
        // A running automatic turn would override the angle set from the fingers.
        _rotator.Stop();
        _isRotate = false;
    }
    if (!_startRotateByGesture) {
        _startRotateByGesture = true;
        // The gesture angle is added to the yaw at its start and not to the current yaw, so it
        // does not build up from frame to frame.
        _startRotationAngle = Yaw();
    }
    _lastRotationAngle = input.GetRotationAngle();
    rootTransform->SetRotation(
        Platform::Quaternion::Euler(0.0f, _startRotationAngle + _lastRotationAngle, 0.0f));
}

// Lets the rig glide on after a pan. It waits while a move runs, input is blocked or the pointer
// is still pressed.
void CameraMovement::UpdateMomentum() {
    _momentum.Update(0.0f);
    if (_isMove || !_updateInput || !_momentum.IsMomentumLeft()) {
        return;
    }
    if (InputManager::IsExists() && InputManager::Instance()->IsPressed()) {
        return;
    }
    const Vector3 before = rootTransform->position();
    rootTransform->Translate(_momentum.val, Platform::Space::Self);
    // A glide does not leave the bounds: the step is undone and the rest of the momentum dropped,
    // unlike a drag, which may go outside and return.
    if (!IsInsideBox(rootTransform->position())) {
        rootTransform->SetPosition(before);
        _momentum.Reset();
    }
    _lastPositionInBox = rootTransform->position();
}

}  // namespace BrasskeepClient
