/*
 * Prepares a loaded level scene for battle and gives the request facade access to it.
 * AddBattleDriver adds the missing managers, completes the placed unit views and adds the driver
 * last. LevelSceneHooks packs its lookups into callbacks that search the engine at each call, so
 * their answers follow the scenes loaded at that moment.
 */
#include "presentation/level/level_scene_setup.h"

#include <stdexcept>

#include "battle/ai/ai_haste_manager.h"
#include "battle/cells/material_manager.h"
#include "battle/driver/game_logic.h"
#include "battle/input/input_manager.h"
#include "battle/input/unit_turn_controller.h"
#include "battle/views/i_mission_params.h"
#include "platform/core/engine.h"
#include "presentation/animation/weapon.h"
#include "presentation/effects/effects_manager.h"
#include "presentation/effects/spawn_object_manager.h"
#include "presentation/level/game_events_handler.h"
#include "presentation/sound/sound_manager.h"
#include "presentation/units/unit.h"
#include "presentation/units/units_blood_manager.h"
#include "presentation/units/units_manager.h"

namespace BrasskeepClient {

namespace {

// Looks on this object alone, so a component held by another object does not count. Because an
// existing one is returned, running the setup again adds no second copy.
template <class T>
T& Ensure(Platform::GameObject& object) {
    if (T* existing = object.GetComponent<T>()) {
        return *existing;
    }
    return object.AddComponent<T>();
}

}  // namespace

GameLogic& AddBattleDriver(Platform::Engine& engine) {
    Platform::GameObject* driver = engine.Find("GameLogic");
    if (driver == nullptr) {
        throw std::runtime_error("No battle driver object in the level scene");
    }
    Ensure<SoundManager>(*driver);
    // Its idle instances sit under its own object.
    if (engine.FindObjectOfType<SpawnObjectManager>() == nullptr) {
        engine.CreateObject("SpawnObjectManager").AddComponent<SpawnObjectManager>();
    }
    Ensure<EffectsManager>(*driver);
    Ensure<WeaponManager>(*driver);
    Ensure<UnitsManager>(*driver);
    auto& blood = Ensure<UnitsBloodManager>(*driver);
    if (blood.levelName.empty() && driver->scene() != nullptr) {
        blood.levelName = driver->scene()->name();
    }
    Ensure<GameEventsHandler>(*driver);
    Ensure<AIHasteManager>(*driver);
    // Searched through the engine rather than on the driver, so an InputManager on another object
    // is enough.
    if (engine.FindObjectOfType<InputManager>() == nullptr) {
        driver->AddComponent<InputManager>();
    }
    Ensure<UnitTurnController>(*driver);
    // Without one every cell's highlight change would search the whole scene for it, which made
    // the grid's refresh most of a battle frame. It lives on its own object: it keeps itself across
    // scene loads.
    if (engine.FindObjectOfType<MaterialManager>() == nullptr) {
        engine.CreateObject("MaterialManager").AddComponent<MaterialManager>();
    }
    for (Unit* view : engine.FindObjectsOfType<Unit>(true)) {
        CompleteUnitView(*view);
    }
    // Must stay last: creating the driver builds the client's battle at once, and by then the
    // managers and unit views have to be in place.
    return Ensure<GameLogic>(*driver);
}

BrasskeepServer::SceneHooks LevelSceneHooks(Platform::Engine& engine,
                                            std::function<void(const std::string&)> loadScene,
                                            std::function<void()> loadConnectionScene) {
    BrasskeepServer::SceneHooks hooks;
    // The lambdas hold a reference to the engine, which must therefore outlive the hooks.
    hooks.loadedLevelName = [&engine]() -> std::string {
        if (const IMissionParams* params = engine.FindObjectOfType<IMissionParams>()) {
            const Platform::GameObject* object = ViewObject(params);
            if (object != nullptr && object->scene() != nullptr) {
                return object->scene()->name();
            }
        }
        // Used when there are no mission settings or their object is in no scene; with no scene
        // loaded the name is empty.
        return engine.scenes().sceneCount() > 0 ? engine.scenes().GetActiveScene().name() : std::string();
    };
    hooks.missionParams = [&engine]() -> std::optional<BrasskeepServer::LocalMissionParams> {
        if (const IMissionParams* params = engine.FindObjectOfType<IMissionParams>()) {
            return params->GetMissionParams();
        }
        return std::nullopt;
    };
    hooks.loadScene = std::move(loadScene);
    hooks.loadConnectionScene = std::move(loadConnectionScene);
    return hooks;
}

}  // namespace BrasskeepClient
