#pragma once
// Turning an object about its vertical axis by dragging across it with the toolkit's touch input:
// in fixed angle steps with a smooth snap (UIFixedRotate, and its twin UIFixedScroll), or freely
// with decaying momentum after the finger lifts (UISlideObjectRotate). A drag across the whole
// screen width is a full turn; a drag to the right turns by a negative angle.

#include "foundation/client/momentum.h"
#include "foundation/client/smooth_movement.h"
#include "platform/ui/ui_camera.h"

namespace BrasskeepClient {

// The shared part of the two step rotators.
class FixedStepRotator : public Platform::Component, public Platform::Ui::TouchHandler {
  public:
    Platform::ObjectRef<Platform::GameObject> objectToRotate;
    float angleStep = 180.0f;
    float maxDragAngle = 10.0f;
    float rotationTime = 0.15f;

    // A smooth turn back to no rotation, when enabled and there is an object.
    void RotateToStart();
    // The rotation back to none at once.
    void ResetRotation();
    bool isUpdating() const { return _isUpdating; }

    void OnEnable() override { ResetRotation(); }
    void OnDisable() override { ResetRotation(); }
    void Update() override;
    void OnPress(bool pressed) override;
    void OnDrag(Platform::Vector2 delta) override;
    void OnDragOver(Platform::GameObject* dragged) override;

  protected:
    // UIFixedRotate resets its local rotation and may skip clicks and drags; UIFixedScroll resets
    // its world rotation and snaps on every release.
    virtual bool SnapsOnRelease() const = 0;
    virtual bool DragsBlocked() const { return false; }
    virtual bool ResetsWorldRotation() const = 0;

    void ApplyRotation(Platform::Vector3 angles);
    void RotateToNearest(float lastDragValue);
    Platform::Transform* target();

    bool _isUpdating = false;
    bool _ignoreDrag = false;
    SmoothMovement _rotator;
    float _angleAmount = 0.0f;
};

class UIFixedRotate final : public FixedStepRotator {
  public:
    void SetRotateOnClick(bool value) { _rotateOnClick = value; }
    void SetIgnoreDrag(bool value) { _allIgnoreDrag = value; }

    bool _allIgnoreDrag = false;
    bool _rotateOnClick = true;

  protected:
    bool SnapsOnRelease() const override { return _rotateOnClick || _angleAmount != 0.0f; }
    bool DragsBlocked() const override { return _allIgnoreDrag; }
    bool ResetsWorldRotation() const override { return false; }
};

class UIFixedScroll final : public FixedStepRotator {
  protected:
    bool SnapsOnRelease() const override { return true; }
    bool ResetsWorldRotation() const override { return true; }
};

class UISlideObjectRotate final : public Platform::Component, public Platform::Ui::TouchHandler {
  public:
    Platform::ObjectRef<Platform::GameObject> objectToRotate;
    bool addMomentum = true;

    void ResetRotation();
    bool isUpdating() const { return _isUpdating; }

    void OnEnable() override { ResetRotation(); }
    void OnDisable() override { ResetRotation(); }
    void Update() override;
    void OnPress(bool pressed) override;
    void OnDrag(Platform::Vector2 delta) override;

  private:
    void ApplyRotation(Platform::Vector3 angles);
    Platform::Transform* target();

    Momentum _momentum{0.75f};
    bool _isUpdating = false;
};

// The angle of a horizontal drag of dx screen pixels.
float DragAngle(float dx, int screenWidth);

}  // namespace BrasskeepClient
