#pragma once
// The level's bounds boxes for the battle camera rig: every direct child with a collider is one box,
// handed to the scene's rig before the first frame.

#include "platform/scene/component.h"

namespace BrasskeepClient {

class CameraLevelBounds final : public Platform::Component {
  public:
    void Start() override;
};

}  // namespace BrasskeepClient
