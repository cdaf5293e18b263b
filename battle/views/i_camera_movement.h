#pragma once
// The battle camera rig.

#include <vector>

#include "battle/views/i_unit_animation.h"
#include "platform/math/vector.h"

namespace Platform {
class Transform;
}

namespace BrasskeepClient {

class ICameraMovement {
  public:
    virtual ~ICameraMovement() = default;

    // While set the rig ignores the player's pointer (no pan, zoom or rotation).
    virtual void SetLockInput(bool lockInput) = 0;
    virtual bool IsLockInput() const = 0;
    // An automatic move runs: to a point, a track, or back to the saved placement.
    virtual bool IsMove() const = 0;
    virtual void MoveTo(Platform::Vector3 point, bool force, bool dropVelocity) = 0;
    virtual void StartTrackMove(const std::vector<Platform::Transform*>& positions, int trackId) = 0;
    virtual void StartShowTrackMove(const std::vector<Platform::Transform*>& positions, int trackId,
                                    IUnitAnimation::UnitType unitType, bool oneEnemy) = 0;
    virtual void SaveTransform(bool smooth) = 0;
    virtual void RestoreTransform(bool smooth) = 0;

  protected:
    ICameraMovement() = default;
    ICameraMovement(const ICameraMovement&) = default;
    ICameraMovement& operator=(const ICameraMovement&) = default;
};

}  // namespace BrasskeepClient
