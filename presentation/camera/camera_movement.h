#pragma once
// The battle camera rig: the root moves over the ground and turns about the vertical axis, the main
// camera below it keeps looking at a point, and its local height is the zoom. The player pans (with
// a glide), zooms and turns it by touch; the battle logics move it, save and restore the camera's
// pose and lock the input. Everything counts the scaled game time.

#include <vector>

#include "battle/views/i_camera_movement.h"
#include "foundation/client/momentum.h"
#include "foundation/client/smooth_movement.h"
#include "platform/math/quaternion.h"
#include "platform/physics/collider.h"
#include "platform/scene/camera.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class CameraMovement final : public Platform::Component, public ICameraMovement {
  public:
    enum class GestureState { None = 0, Zoom = 1, Rotating = 2 };

    // Scene data; empty references are filled at creation (the first camera below the rig, the
    // rig's own transform).
    Platform::Camera* mainCamera = nullptr;
    float moveTime = 0.15f;
    float rotationTime = 0.15f;
    bool allowRotation = false;
    float restoreTime = 0.15f;
    float heightTime = 0.05f;
    Platform::Transform* rootTransform = nullptr;
    Platform::Transform* lookAt = nullptr;
    float maxZoom = 8.0f;
    float defaultZoom = 16.48f;
    float minZoom = 20.75f;
    bool allowZoom = false;
    float scrollMul = 2.0f;
    float scrollBrakeMul = 2.0f;
    // With two or more entries the rig pans only along the first two.
    std::vector<Platform::Transform*> cameraPath;

    CameraMovement() : _momentum(0.8f) {}

    void Awake() override;
    void Update() override;

    void MoveTo(Platform::Vector3 point, bool force, bool dropVelocity) override;
    void MoveTo(const Platform::GameObject* object, bool force, bool dropVelocity);
    void InputGoToPosition(Platform::Vector3 position, bool force);
    void InputGoToZoom(Platform::Vector3 localPosition, bool force);
    void Rotate(float degree, bool addToCurrent, bool force);
    void SaveTransform(bool force) override;
    void RestoreTransform(bool smooth) override;
    bool IsMove() const override;
    bool IsRestores() const { return _isRestores; }
    void SetLockInput(bool value) override { _lockInput = value; }
    bool IsLockInput() const override { return _lockInput; }
    bool IsInputLocked() const { return _lockInput; }
    bool IsRotate() const { return _isRotate; }
    bool IsSaved() const { return _saved; }

    void AddLevelBound(Platform::Collider* collider);
    bool IsInsideBox(Platform::Vector3 position) const;
    // The camera's local height within the zoom limits, whichever way round they are given.
    bool IsInsideZoomRange() const;
    Platform::Transform* GetMainCameraTransform() const { return _mainCameraTranform; }
    GestureState gestureState() const { return _gestureState; }
    Platform::Vector3 lastPositionInBox() const { return _lastPositionInBox; }
    const Momentum& momentum() const { return _momentum; }

    // A flight along a spline of the rig's CameraSplineMovement, after saving the camera's pose;
    // nothing without one.
    void StartSplineMove(int splineId, const Platform::Transform* anchor);
    // The cinematic and shake components are not part of these scenes: nothing to hand the camera
    // to.
    void StartTrackMove(const std::vector<Platform::Transform*>& positions, int trackId) override;
    void StartShowTrackMove(const std::vector<Platform::Transform*>& positions, int trackId,
                            IUnitAnimation::UnitType unitType, bool oneEnemy) override;

    // A vector turned by minus the yaw (degrees), into the root's own axes.
    static Platform::Vector3 Rotate(Platform::Vector3 v, float yawDegrees);

  private:
    bool IsSplineMove() const;
    void UpdateInput();
    void UpdateMomentum();
    void UpdateHeight();
    void Pan();
    void Zoom();
    void RotateByGesture();
    void MoveRoot(Platform::Vector3 move);
    float Yaw() const;

    bool _isMove = false;
    SmoothMovement _mover;
    bool _isRotate = false;
    SmoothMovement _rotator;
    bool _startRotateByGesture = false;
    float _startRotationAngle = 0.0f;
    float _lastRotationAngle = 0.0f;
    bool _updateInput = true;
    bool _lockInput = false;
    Platform::Vector3 _lastPositionInBox;
    bool _needReturnToBox = false;
    Momentum _momentum;
    Platform::Vector3 _savedPosition;
    bool _saved = false;
    Platform::Quaternion _savedRotation;
    bool _isRestores = false;
    SmoothMovement _restorer;
    SmoothMovement _zoomMover;
    bool _isZoomMove = false;
    Platform::Vector3 _lastPositionInZoomRange;
    bool _needReturnInZoomRange = false;
    std::vector<Platform::ObjectRef<Platform::Collider>> _levelBounds;
    SmoothMovement _heightMover;
    float _oldHeight = 0.0f;
    bool _stopUpdateHeight = false;
    bool _stopUpdateLookAt = false;
    Platform::Transform* _mainCameraTranform = nullptr;
    GestureState _gestureState = GestureState::None;
};

}  // namespace BrasskeepClient
