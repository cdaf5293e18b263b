#pragma once
// Scene switches by name, through a small loading scene that loads the target asynchronously once
// frame times have settled, and the other scene-level steps of the start-up road:
//   bootstrap scene (build 0) -> StartupBootstrap -> GameLoader::LoadGame -> launch scene (build 1)
//   -> SceneLoaderWrapper (or a LevelLoaderTemp button) -> SceneLoaderLogic::LoadScene(target)
//   -> "LoadingScreen" -> the target; the lobby sends a build that is neither online nor offline
//   back to "ConnectionScene" (LobbyGate).
// A name that is not in the build's scene list is refused before anything is unloaded, so the
// loading scene never strands the player on a target that cannot load.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"

namespace Platform {
class ComponentTypes;
class GameObject;
}  // namespace Platform

namespace BrasskeepApp {

class SceneLoaderLogic final : public Platform::Component {
  public:
    static constexpr std::string_view SCENE_NAME = "LoadingScreen";
    static constexpr std::string_view PVP_SCENE_NAME = "PvpLoadingScreen";

    // False, with an error naming the scene, when the name (or the loading scene) is not in the
    // build's scene list; the current scene stays.
    static bool LoadScene(const std::string& sceneName);
    static bool LoadPvpScene(const std::string& sceneName);
    static const std::optional<std::string>& SceneNameToLoad() { return _sceneNameToLoad; }
    static void ResetForTests() { _sceneNameToLoad.reset(); }

    void StartSceneLoading();
    // The target's load has begun.
    bool IsLoading() const { return _asyncLoading != nullptr; }

    // The loading scene's hint label; no code drives it.
    Platform::ObjectRef<Platform::GameObject> hintLabel;

    void Start() override;
    void LateUpdate() override;

  private:
    static bool SwitchThrough(std::string_view loadingScene, const std::string& sceneName);

    static inline std::optional<std::string> _sceneNameToLoad;
    int _maxHintId = -1;
    bool _isLoadingStarted = false;
    std::shared_ptr<const Platform::LoadOperation> _asyncLoading;
};

// Forwards to sceneToLoad through the loading scene on its first frame.
class SceneLoaderWrapper final : public Platform::Component {
  public:
    std::string sceneToLoad;
    void Start() override;
};

class GameLoader {
  public:
    GameLoader() = delete;
    // Build scene 1, synchronously, replacing every scene.
    static void LoadGame();
};

// A button's launcher: the level offline with the device's account, in tutorial mode.
class LevelLoaderTemp final : public Platform::Component {
  public:
    std::string levelName;
    void LoadLevel();
};

// Adds a ground scene while the offline requests keep being pumped.
class GroundLoader final : public Platform::Component {
  public:
    std::string groundScene;
    void LoadGround(std::function<void()> callback);
    void Update() override;

  private:
    std::shared_ptr<const Platform::LoadOperation> _sceneLoadingOperation;
    std::function<void()> _onSceneLoadedCallback;
};

// The bootstrap scene's step to the launch scene through the social SDK's start. The SDK is a hook:
// without one installed it counts as having failed to start, and the launch scene still loads.
class StartupBootstrap final : public Platform::Component {
  public:
    struct SocialSdk {
        std::function<bool()> isInitialized;
        // Starts the SDK; calls back once it has come up or failed.
        std::function<void(std::function<void()> onInitialized)> init;
        std::function<void()> activateApp;
    };
    // Returns the previous hook.
    static SocialSdk SetSocialSdk(SocialSdk sdk);

    void Start() override;

  private:
    static inline SocialSdk _sdk;
};

// The lobby's first step until the lobby itself is built: unless the server link is connected or
// the build is an offline build, back to the connection scene at once.
class LobbyGate final : public Platform::Component {
  public:
    bool entered() const { return entered_; }
    void Start() override;

  private:
    bool entered_ = false;
};

// Starts the connection flow on its own object as the connection scene opens.
class ConnectionAutoLogin final : public Platform::Component {
  public:
    void Start() override;
};

// The component types of the shell's scenes (the connection scene's too).
void RegisterShellSceneTypes(Platform::ComponentTypes& types);

}  // namespace BrasskeepApp
