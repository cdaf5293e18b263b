#include "presentation/camera/camera_movement.h"

#include "platform/core/engine.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

void CameraMovement::MoveTo(Platform::Vector3 point, bool force, bool /*dropVelocity*/) {
    path_.clear();
    if (force) {
        transform().SetPosition(point);
        return;
    }
    path_.push_back(point);
}

void CameraMovement::StartTrackMove(const std::vector<Platform::Transform*>& positions, int /*trackId*/) {
    path_.clear();
    for (const Platform::Transform* t : positions) {
        if (t != nullptr) {
            path_.push_back(t->position());
        }
    }
}

void CameraMovement::StartShowTrackMove(const std::vector<Platform::Transform*>& positions, int trackId,
                                        IUnitAnimation::UnitType /*unitType*/, bool /*oneEnemy*/) {
    StartTrackMove(positions, trackId);
}

void CameraMovement::SaveTransform(bool /*smooth*/) {
    saved_ = transform().position();
    hasSaved_ = true;
}

void CameraMovement::RestoreTransform(bool smooth) {
    if (!hasSaved_) {
        return;
    }
    MoveTo(saved_, !smooth, true);
}

void CameraMovement::Update() {
    if (path_.empty()) {
        return;
    }
    const Platform::Vector3 target = path_.front();
    const Platform::Vector3 position = transform().position();
    const float step = moveSpeed * engine().time().deltaTime();
    const Platform::Vector3 offset = target - position;
    if (offset.magnitude() <= step) {
        transform().SetPosition(target);
        path_.erase(path_.begin());
        return;
    }
    transform().SetPosition(position + offset.normalized() * step);
}

}  // namespace BrasskeepClient
