#pragma once
// Templates: object trees loaded from the packaged folder by path ("Units/Soldier" reads
// "<packaged>/Units/Soldier.json"), kept for the engine's life and copied with Instantiate. A
// template is never live: its components do not wake.

#include <map>
#include <memory>
#include <string>

#include "platform/scene/scene.h"

namespace Platform {

class Engine;
class GameObject;

class TemplateStore {
  public:
    explicit TemplateStore(Engine& engine);
    ~TemplateStore();

    // The template at a packaged path, loaded on first use; throws when the file is missing or bad.
    const GameObject& Load(const std::string& path);
    // nullptr when no such file exists.
    const GameObject* TryLoad(const std::string& path);
    // Adds a template made in code under a name; its owner is the store.
    GameObject& Create(const std::string& path, std::string name);

  private:
    Engine& engine_;
    Scene holder_;
    std::map<std::string, GameObject*> byPath_;
};

}  // namespace Platform
