/*
 * Registers the colliders of the object's direct children with the camera rig once at start, and
 * does nothing in a scene without a rig.
 */
#include "presentation/camera/camera_level_bounds.h"

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "presentation/camera/camera_movement.h"

namespace BrasskeepClient {

void CameraLevelBounds::Start() {
    CameraMovement* rig = engine().FindObjectOfType<CameraMovement>();
    if (rig == nullptr) {
        return;
    }
    for (int k = 0; k < transform().childCount(); ++k) {
        // A child without a collider needs no check here, since AddLevelBound ignores null.
        rig->AddLevelBound(transform().GetChild(k).gameObject().GetComponent<Platform::Collider>());
    }
}

}  // namespace BrasskeepClient
