#pragma once
// The scene's effects: markers attached to objects and one-shot effects at a point.

#include <string>
#include <vector>

#include "battle/views/i_effects_manager.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class EffectsManager final : public Platform::Component, public IEffectsManager {
  public:
    static constexpr const char* MAIN_TARGET_EFFECT = "MainTargetEffect";
    // Seconds a one-shot effect lives.
    float effectLifeTime = 1.0f;

    Platform::GameObject* CreateAndParentMainTargetEffect(Platform::GameObject& object) override;
    void PlayPrepareQteEffectOnObject(Platform::GameObject& /*object*/) override {}
    void StopPrepareQteEffectOnObject() override {}

    // A one-shot effect at the position, gone after effectLifeTime.
    Platform::GameObject& SpawnEffect(const std::string& name, Platform::Vector3 position);
    const std::vector<std::string>& SpawnedEffects() const { return spawned_; }

  private:
    std::vector<std::string> spawned_;
};

}  // namespace BrasskeepClient
