#pragma once
// Scene loading. Scenes are registered in build order, each made either by a function or from a
// scene file of the packaged folder. A single load replaces every loaded scene except the objects
// kept across loads; an additive one adds a scene. A load asked for during a frame happens at the
// end of that frame (at once outside a frame); an asynchronous one completes at the end of the next
// frame and reports through its operation.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

class Engine;
class Scene;

enum class LoadSceneMode { Single, Additive };

class LoadOperation {
  public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : 0.0f; }

  private:
    friend class SceneManager;
    bool done_ = false;
};

class SceneManager {
  public:
    using Builder = std::function<void(Scene&)>;

    explicit SceneManager(Engine& engine);
    ~SceneManager();

    // Registration gives the next build index.
    int RegisterScene(std::string name, Builder builder);
    // The scene file "<packaged folder>/<path>" in the scene format.
    int RegisterSceneFile(std::string name, std::string path);
    int sceneCountInBuildSettings() const { return static_cast<int>(build_.size()); }
    // The build index of the scene of that name; -1 when it is not in the build.
    int BuildIndexOf(const std::string& name) const;

    void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<const LoadOperation> LoadSceneAsync(const std::string& name,
                                                        LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<const LoadOperation> UnloadSceneAsync(const std::string& name);
    // Nothing is cached in this engine, so this completes at once.
    std::shared_ptr<const LoadOperation> UnloadUnusedAssets();

    Scene& GetActiveScene() const { return *active_; }
    // False when the scene is not loaded.
    bool SetActiveScene(Scene& scene);
    int sceneCount() const { return static_cast<int>(loaded_.size()); }
    Scene& GetSceneAt(int index) const { return *loaded_.at(static_cast<std::size_t>(index)); }
    Scene* GetSceneByName(const std::string& name) const;
    // The scene that holds objects kept across loads.
    Scene& persistentScene() const { return *persistent_; }
    // Loaded scenes in load order, then the persistent scene.
    std::vector<Scene*> AllScenes() const;

  private:
    friend class Engine;
    struct Entry {
        std::string name;
        Builder builder;
        std::string path;
    };
    struct Pending {
        int buildIndex;
        LoadSceneMode mode;
        std::shared_ptr<LoadOperation> operation;
        bool async;
        std::int64_t frameAsked;
        bool unload;
        std::string unloadName;
    };

    int IndexOf(const std::string& name) const;
    void Request(int buildIndex, LoadSceneMode mode, std::shared_ptr<LoadOperation> op, bool async);
    // Runs at the end of each frame.
    void ApplyPending(bool endOfFrame);
    void Load(int buildIndex, LoadSceneMode mode);
    void Unload(Scene& scene);

    Engine& engine_;
    std::vector<Entry> build_;
    std::vector<std::unique_ptr<Scene>> loaded_;
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    std::vector<Pending> pending_;
};

}  // namespace Platform
