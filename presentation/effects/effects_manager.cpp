#include "presentation/effects/effects_manager.h"

#include "platform/core/engine.h"

namespace BrasskeepClient {

Platform::GameObject* EffectsManager::CreateAndParentMainTargetEffect(Platform::GameObject& object) {
    Platform::GameObject& marker = object.AddChild(MAIN_TARGET_EFFECT);
    return &marker;
}

Platform::GameObject& EffectsManager::SpawnEffect(const std::string& name, Platform::Vector3 position) {
    Platform::GameObject& effect = engine().CreateObject(name);
    effect.transform().SetPosition(position);
    engine().Destroy(effect, effectLifeTime);
    spawned_.push_back(name);
    return effect;
}

}  // namespace BrasskeepClient
