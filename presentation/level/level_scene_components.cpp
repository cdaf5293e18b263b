#include "presentation/level/level_scene_components.h"

#include "battle/cells/cell_map.h"
#include "platform/core/engine.h"
#include "platform/scene/component_types.h"
#include "presentation/effects/effects_manager.h"
#include "presentation/level/game_events_handler.h"
#include "presentation/level/quest_object.h"
#include "presentation/sound/sound_manager.h"
#include "presentation/units/health.h"
#include "presentation/units/unit_animation.h"
#include "presentation/units/units_blood_manager.h"
#include "presentation/units/units_manager.h"
#include "presentation/weapons/weapon.h"

namespace BrasskeepClient {

void RegisterLevelSceneTypes(Platform::Engine& engine) {
    using Platform::Field;
    engine.layers().Define(LEVEL_CELL_LAYER, "Cell");
    engine.layers().Define(LEVEL_UNITS_LAYER, "Units");
    Platform::ComponentTypes& types = engine.componentTypes();
    RegisterCellTypes(types);
    types.Register<MissionParams>("MissionParams", {Field("sceneIdReadOnly", &MissionParams::sceneIdReadOnly),
                                                    Field("minCreepsLevel", &MissionParams::minCreepsLevel),
                                                    Field("maxCreepsLevel", &MissionParams::maxCreepsLevel),
                                                    Field("forcedMateId", &MissionParams::forcedMateId),
                                                    Field("testMate1", &MissionParams::testMate1),
                                                    Field("testMate2", &MissionParams::testMate2),
                                                    Field("testHeroArmor", &MissionParams::testHeroArmor)});
    types.Register<Spawner>(
        "Spawner", {Field("questObjectId", &Spawner::questObjectId),
                    Field("unitsQuestObjectId", &Spawner::unitsQuestObjectId),
                    Field("spawnUnitsCount", &Spawner::spawnUnitsCount), Field("team", &Spawner::team),
                    Field("spawnOnStart", &Spawner::spawnOnStart),
                    Field("spawnPlayer", &Spawner::spawnPlayer), Field("aiBehavior", &Spawner::aiBehavior),
                    Field("cameraRotationAngle", &Spawner::cameraRotationAngle),
                    Field("spawnCellDirections", &Spawner::spawnCellDirections),
                    Field("spawnUnitDataIds", &Spawner::spawnUnitDataIds),
                    Field("spawnUnitLevels", &Spawner::spawnUnitLevels),
                    Field("spawnUnitWeights", &Spawner::spawnUnitWeights)});
    types.Register<Unit>("Unit", {Field("questObjectId", &Unit::questObjectId), Field("team", &Unit::team),
                                  Field("autoTakeDamage", &Unit::autoTakeDamage),
                                  Field("dontDestroyModelAfterDeath", &Unit::dontDestroyModelAfterDeath)});
    types.Register<Health>("Health", {Field("showNumbers", &Health::showNumbers)});
    types.Register<UnitAnimation>("UnitAnimation", {Field("moveSpeed", &UnitAnimation::moveSpeed),
                                                    Field("jumpTime", &UnitAnimation::jumpTime),
                                                    Field("rotateTime", &UnitAnimation::rotateTime),
                                                    Field("fullRotateTime", &UnitAnimation::fullRotateTime)});
    types.Register<QuestObject>("QuestObject", {Field("questObjectId", &QuestObject::questObjectId)});
    types.Register<SoundManager>("SoundManager", {});
    types.Register<EffectsManager>("EffectsManager", {});
    types.Register<WeaponManager>("WeaponManager", {});
    types.Register<UnitsManager>("UnitsManager", {});
    types.Register<UnitsBloodManager>("UnitsBloodManager",
                                      {Field("levelName", &UnitsBloodManager::levelName)});
    types.Register<GameEventsHandler>("GameEventsHandler", {});
    types.Register<UnitParams>(
        "UnitParams", {Field("dataId", &UnitParams::dataId), Field("creepGroup", &UnitParams::creepGroup),
                       Field("aiBehavior", &UnitParams::aiBehavior)});
    types.Register<CameraLevelBounds>("CameraLevelBounds", {});
    types.Register<CameraMovement>(
        "CameraMovement",
        {Field("moveTime", &CameraMovement::moveTime), Field("rotationTime", &CameraMovement::rotationTime),
         Field("allowRotation", &CameraMovement::allowRotation),
         Field("restoreTime", &CameraMovement::restoreTime), Field("heightTime", &CameraMovement::heightTime),
         Field("maxZoom", &CameraMovement::maxZoom), Field("defaultZoom", &CameraMovement::defaultZoom),
         Field("minZoom", &CameraMovement::minZoom), Field("allowZoom", &CameraMovement::allowZoom),
         Field("scrollMul", &CameraMovement::scrollMul),
         Field("scrollBrakeMul", &CameraMovement::scrollBrakeMul)});
}

}  // namespace BrasskeepClient
