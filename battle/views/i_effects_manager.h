#pragma once
// The scene's effects the driver asks for.

namespace Platform {
class GameObject;
}

namespace BrasskeepClient {

class IEffectsManager {
  public:
    virtual ~IEffectsManager() = default;

    // Spawns the main-target marker at the object, attached to it; returns the marker.
    virtual Platform::GameObject* CreateAndParentMainTargetEffect(Platform::GameObject& object) = 0;
    virtual void PlayPrepareQteEffectOnObject(Platform::GameObject& object) = 0;
    virtual void StopPrepareQteEffectOnObject() = 0;

  protected:
    IEffectsManager() = default;
    IEffectsManager(const IEffectsManager&) = default;
    IEffectsManager& operator=(const IEffectsManager&) = default;
};

}  // namespace BrasskeepClient
