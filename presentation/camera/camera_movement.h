#pragma once
// The battle camera rig; the main camera is its child. Automatic moves ease the rig toward a
// point (or through a track's points, one after the other) at moveSpeed; while the input lock is
// set the rig ignores the player's pointer.

#include <vector>

#include "battle/views/i_camera_movement.h"
#include "platform/math/quaternion.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class CameraMovement final : public Platform::Component, public ICameraMovement {
  public:
    bool allowZoom = true;
    bool allowRotation = true;
    float minZoom = 0.0f;
    float maxZoom = 0.0f;
    // World units a second of an automatic move.
    float moveSpeed = 10.0f;

    void SetLockInput(bool lockInput) override { lockInput_ = lockInput; }
    bool IsLockInput() const override { return lockInput_; }
    bool IsMove() const override { return !path_.empty(); }
    void MoveTo(Platform::Vector3 point, bool force, bool dropVelocity) override;
    void StartTrackMove(const std::vector<Platform::Transform*>& positions, int trackId) override;
    void StartShowTrackMove(const std::vector<Platform::Transform*>& positions, int trackId,
                            IUnitAnimation::UnitType unitType, bool oneEnemy) override;
    void SaveTransform(bool smooth) override;
    void RestoreTransform(bool smooth) override;

    void Update() override;

  private:
    std::vector<Platform::Vector3> path_;
    Platform::Vector3 saved_;
    bool hasSaved_ = false;
    bool lockInput_ = false;
};

}  // namespace BrasskeepClient
