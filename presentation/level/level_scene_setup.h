#pragma once
// What a level scene needs for a battle besides what the level tool writes: the scene's battle
// managers (sound, effects, weapons, unit views, blood, the client side of level scripting, the
// computer's pacing) put on the "GameLogic" object, the placed views' health display and
// animation, then the battle driver itself, which builds the client's copy of the
// battle at once. And the request facade's hooks onto the level scenes.

#include <functional>
#include <string>

#include "services/link/server_request.h"

namespace Platform {
class Engine;
}

namespace BrasskeepClient {

class GameLogic;

// Fails (std::runtime_error "No battle driver object in the level scene") without a "GameLogic"
// object; what the driver's creation throws is the engine's to log, as for a scene that holds it.
GameLogic& AddBattleDriver(Platform::Engine& engine);

// loadedLevelName: the scene of the level's mission settings (the level scene, whichever scene is
// active); missionParams: those settings. loadScene and loadConnectionScene are passed on.
BrasskeepServer::SceneHooks LevelSceneHooks(Platform::Engine& engine,
                                            std::function<void(const std::string&)> loadScene,
                                            std::function<void()> loadConnectionScene);

}  // namespace BrasskeepClient
