#pragma once
// A scene: a name, a build index and the root objects it owns.

#include <memory>
#include <string>
#include <vector>

namespace Platform {

class Engine;
class GameObject;

class Scene {
  public:
    Scene(Engine& engine, std::string name, int buildIndex)
        : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // Position in the build list; -1 for scenes made at run time.
    int buildIndex() const { return buildIndex_; }
    // Loaded scenes run their objects' lifecycle; a scene being built does not yet.
    bool isLoaded() const { return loaded_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    std::size_t rootCount() const { return roots_.size(); }
    // A new root object; in a loaded scene its lifecycle starts at once.
    GameObject& CreateObject(std::string name);
    // Takes a detached object tree as a new root.
    GameObject& AddRoot(std::unique_ptr<GameObject> object);

  private:
    friend class Engine;
    friend class GameObject;
    friend class SceneManager;

    Engine* engine_;
    std::string name_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace Platform
