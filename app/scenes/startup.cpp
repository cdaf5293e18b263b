/*
 * Wires a fresh engine to the shell: component types and scenes are registered first, then the
 * server link's hooks are swapped in and the old ones kept until destruction.
 */
#include "app/scenes/startup.h"

#include "app/scenes/scene_loader.h"
#include "app/shell/application_wrapper.h"
#include "platform/core/engine.h"
#include "presentation/level/level_scene_components.h"
#include "presentation/level/level_scene_setup.h"

namespace BrasskeepApp {

namespace {

// Drops LoadScene's bool, so a caller of the hook isn't told when a name is refused and the
// current scene stays.
void LoadThroughLoadingScene(const std::string& scene) {
    SceneLoaderLogic::LoadScene(scene);
}

}  // namespace

ShellStartup::ShellStartup(Platform::Engine& engine) : engine_(engine) {
    BrasskeepClient::RegisterLevelSceneTypes(engine);
    RegisterShellSceneTypes(engine.componentTypes());
    // Registration order gives the build indexes, so this has to run before LoadBootstrap asks for
    // scene 0.
    ApplicationWrapper::RegisterBuildScenes(engine.scenes());
    BrasskeepServer::SceneHooks scenes = BrasskeepClient::LevelSceneHooks(
        engine, &LoadThroughLoadingScene, &ApplicationWrapper::LoadConnectionScene);
    scenes.setDeviceWakeupFromSleep = [](bool awake) { DeviceInfo::deviceWakeupFromSleep = awake; };
    previousScenes_ = BrasskeepServer::ServerRequest::SetSceneHooks(std::move(scenes));
    previousPhotonHooks_ = BrasskeepServer::PhotonClient::SetHooks(BrasskeepServer::PhotonClientHooks{
        .loadedSceneName = &ApplicationWrapper::loadedLevelName,
        .loadConnectionScene = &ApplicationWrapper::LoadConnectionScene,
        .loadScene = &LoadThroughLoadingScene,
        .lobbyGameReady = {},
        .canShowMessageBox = {},
        .showMessageBox = {},
    });
}

ShellStartup::~ShellStartup() {
    // Puts the hooks back in the reverse of the order in which the constructor replaced them.
    BrasskeepServer::PhotonClient::SetHooks(std::move(previousPhotonHooks_));
    BrasskeepServer::ServerRequest::SetSceneHooks(std::move(previousScenes_));
}

void ShellStartup::LoadBootstrap() {
    engine_.scenes().LoadScene(0);
}

}  // namespace BrasskeepApp
