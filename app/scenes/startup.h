#pragma once
// The app's start: the shell's and the level scenes' component types, the build's scenes in
// build order, and the server link's ways to the scenes (switches through the loading scene, the
// connection scene, the loaded level's name), all put back when the start ends.

#include "services/link/photon_client.h"
#include "services/link/server_request.h"

namespace Platform {
class Engine;
}

namespace BrasskeepApp {

class ShellStartup {
  public:
    // Registers the types and scenes with a fresh engine and installs the link's hooks.
    explicit ShellStartup(Platform::Engine& engine);
    ~ShellStartup();
    ShellStartup(const ShellStartup&) = delete;
    ShellStartup& operator=(const ShellStartup&) = delete;

    // Opens build scene 0, the bootstrap scene.
    void LoadBootstrap();

  private:
    Platform::Engine& engine_;
    BrasskeepServer::SceneHooks previousScenes_;
    BrasskeepServer::PhotonClientHooks previousPhotonHooks_;
};

}  // namespace BrasskeepApp
