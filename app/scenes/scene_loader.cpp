/*
 * Moves the game between scenes, from startup and log-in to the levels. A switch goes through a
 * loading scene: SwitchThrough notes the target's name in shared state and opens the loading
 * scene, whose SceneLoaderLogic then loads the target asynchronously and disables itself when
 * done. The other components are small scene entry points that start such a switch, add a ground
 * scene to the current one, bring up the social SDK before the game, or send an unconnected player
 * to the connection scene.
 */
#include "app/scenes/scene_loader.h"

#include "account/account_storage.h"
#include "app/shell/application_wrapper.h"
#include "app/shell/hardware_buttons.h"
#include "foundation/client/hierarchy_utils.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/scene/component_types.h"
#include "services/connection/connection_logic.h"
#include "services/link/server_request.h"

namespace BrasskeepApp {

using BrasskeepServer::Log;
using BrasskeepServer::ServerRequest;

bool SceneLoaderLogic::LoadScene(const std::string& sceneName) {
    return SwitchThrough(SCENE_NAME, sceneName);
}

bool SceneLoaderLogic::LoadPvpScene(const std::string& sceneName) {
    return SwitchThrough(PVP_SCENE_NAME, sceneName);
}

bool SceneLoaderLogic::SwitchThrough(std::string_view loadingScene, const std::string& sceneName) {
    const Platform::SceneManager& scenes = Platform::Engine::Current().scenes();
    // Both names are checked before anything is loaded; with the loading scene alone checked, a
    // missing target would leave the player on the loading screen.
    for (const std::string& name : {std::string(loadingScene), sceneName}) {
        if (scenes.BuildIndexOf(name) < 0) {
            Log::Error("SceneLoaderLogic: scene '" + name +
                       "' is not in the build's scene list; staying on '" + scenes.GetActiveScene().name() +
                       "'");
            return false;
        }
    }
    // Set before the loading scene opens, because that scene's SceneLoaderLogic reads it in Start
    // and again in StartSceneLoading.
    _sceneNameToLoad = sceneName;
    ApplicationWrapper::LoadLevel(std::string(loadingScene));
    return true;
}

void SceneLoaderLogic::StartSceneLoading() {
    _asyncLoading = ApplicationWrapper::LoadLevelAsync(*_sceneNameToLoad);
}

void SceneLoaderLogic::Start() {
    if (HardwareButtonController* controller = HardwareButtonController::Instance()) {
        controller->Init();
    }
    // A loading scene opened without a target has nothing to load; disabling the component keeps
    // LateUpdate from reaching StartSceneLoading, which dereferences the name unchecked.
    if (!_sceneNameToLoad || _sceneNameToLoad->empty()) {
        SetEnabled(false);
    }
}

void SceneLoaderLogic::LateUpdate() {
    if (_asyncLoading) {
        if (_asyncLoading->isDone()) {
            SetEnabled(false);
        }
    } else if (!_isLoadingStarted) {
        // The load may begin some frames after it is requested, and _asyncLoading stays empty
        // until then. This flag keeps the frames in between from requesting it again.
        _isLoadingStarted = true;
        Utils::RunWhenNoGlitches(*this, [this] { StartSceneLoading(); });
    }
}

void SceneLoaderWrapper::Start() {
    if (!sceneToLoad.empty()) {
        SceneLoaderLogic::LoadScene(sceneToLoad);
    }
}

void GameLoader::LoadGame() {
    ApplicationWrapper::LoadLevel(1);
}

void LevelLoaderTemp::LoadLevel() {
    // The offline flags and the account are static state, set before the switch so that they are
    // in place when the new scene's components start.
    ServerRequest::isOfflinePlay = true;
    ServerRequest::isTutorial = true;
    ServerRequest::account = Utils::LoadAccount(ServerRequest::offlineBuild);
    SceneLoaderLogic::LoadScene(levelName);
}

void GroundLoader::LoadGround(std::function<void()> callback) {
    // With no ground scene nothing is loaded and the callback is dropped without being run.
    if (groundScene.empty()) {
        return;
    }
    _sceneLoadingOperation = ApplicationWrapper::LoadLevelAdditiveAsync(groundScene);
    _onSceneLoadedCallback = std::move(callback);
}

void GroundLoader::Update() {
    ServerRequest::LocalUpdate();
    if (_sceneLoadingOperation && _sceneLoadingOperation->isDone()) {
        // Clearing the operation makes the callback run once per load instead of on every later
        // frame.
        _sceneLoadingOperation.reset();
        if (_onSceneLoadedCallback) {
            _onSceneLoadedCallback();
        }
    }
}

// Returns the SDK it replaces, so a caller can put the former one back.
StartupBootstrap::SocialSdk StartupBootstrap::SetSocialSdk(SocialSdk sdk) {
    return std::exchange(_sdk, std::move(sdk));
}

void StartupBootstrap::Start() {
    if (_sdk.isInitialized && _sdk.isInitialized()) {
        if (_sdk.activateApp) {
            _sdk.activateApp();
        }
        return;
    }
    if (!_sdk.init) {
        Log::Error("StartupBootstrap: no social SDK to start");
        GameLoader::LoadGame();
        return;
    }
    // The callback asks the SDK again whether it is initialized, since being called does not prove
    // success. The game loads either way, so a failed SDK costs an error line but does not block
    // startup.
    _sdk.init([] {
        if (_sdk.isInitialized && _sdk.isInitialized()) {
            if (_sdk.activateApp) {
                _sdk.activateApp();
            }
        } else {
            Log::Error("StartupBootstrap: the social SDK did not start");
        }
        GameLoader::LoadGame();
    });
}

void LobbyGate::Start() {
    // An offline build enters without a connection. Otherwise an unconnected player is sent away
    // and entered_ is left unset.
    if (!ServerRequest::IsConnected() && !ServerRequest::offlineBuild) {
        ApplicationWrapper::LoadConnectionScene();
        return;
    }
    entered_ = true;
}

void ConnectionAutoLogin::Start() {
    // The connection flow must sit on the same game object; without it the log-in is skipped with
    // an error.
    if (auto* flow = GetComponent<BrasskeepServer::ConnectionLogic>()) {
        flow->AuthorizeSocial(false);
    } else {
        Log::Error("ConnectionAutoLogin: no connection flow on " + gameObject().name());
    }
}

void RegisterShellSceneTypes(Platform::ComponentTypes& types) {
    using Platform::Field;
    types.Register<SceneLoaderLogic>("SceneLoaderLogic", {Field("hintLabel", &SceneLoaderLogic::hintLabel)});
    types.Register<SceneLoaderWrapper>("SceneLoaderWrapper",
                                       {Field("sceneToLoad", &SceneLoaderWrapper::sceneToLoad)});
    types.Register<LevelLoaderTemp>("LevelLoaderTemp", {Field("levelName", &LevelLoaderTemp::levelName)});
    types.Register<GroundLoader>("GroundLoader", {Field("groundScene", &GroundLoader::groundScene)});
    types.Register<StartupBootstrap>("StartupBootstrap");
    types.Register<LobbyGate>("LobbyGate");
    types.Register<ConnectionAutoLogin>("ConnectionAutoLogin");
    types.Register<HardwareButtonIntercept>("HardwareButtonIntercept",
                                            {Field("target", &HardwareButtonIntercept::target),
                                             Field("functionName", &HardwareButtonIntercept::functionName),
                                             Field("button", &HardwareButtonIntercept::button)});
    BrasskeepServer::RegisterConnectionSceneTypes(types);
}

}  // namespace BrasskeepApp
