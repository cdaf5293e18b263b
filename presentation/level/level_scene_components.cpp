/*
 * Tells the engine which names in a level scene stand for which component classes, and which named
 * values go into which members. RegisterLevelSceneTypes names the two picking layers, adds the
 * cell types, then registers the components with their lists of field bindings; BulletFields
 * supplies the list shared by the projectile classes. The strings are the scene's side of the
 * contract and the member pointers the C++ side. No object is created here: that happens later, in
 * scene loading or in AddBattleDriver.
 */
#include "presentation/level/level_scene_components.h"

#include "battle/cells/cell_map.h"
#include "platform/core/engine.h"
#include "platform/scene/component_types.h"
#include "presentation/animation/weapon.h"
#include "presentation/effects/bullet.h"
#include "presentation/effects/damage_text.h"
#include "presentation/effects/effects_manager.h"
#include "presentation/effects/spawn_object_manager.h"
#include "presentation/level/game_events_handler.h"
#include "presentation/level/quest_object.h"
#include "presentation/sound/sound_manager.h"
#include "presentation/units/health.h"
#include "presentation/units/unit_animation.h"
#include "presentation/units/units_blood_manager.h"
#include "presentation/units/units_manager.h"

namespace BrasskeepClient {

namespace {

// T is given to Field explicitly because &Bullet::speed is a pointer to a member of Bullet: left
// to deduction, the binding would be for Bullet and would not fit a list for BulletLaser or
// another derived class. A pointer to a base member converts to one of the derived class, so one
// template serves all four projectile types.
template <class T>
std::vector<Platform::FieldBinding<T>> BulletFields() {
    using Platform::Field;
    return {Field<T>("speed", &Bullet::speed), Field<T>("lifeTime", &Bullet::lifeTime),
            Field<T>("useLifeTime", &Bullet::useLifeTime), Field<T>("onSpawnEffect", &Bullet::onSpawnEffect),
            Field<T>("onDestroyEffect", &Bullet::onDestroyEffect)};
}

}  // namespace

// The compiler checks the member pointers but not the strings. A renamed member is caught at build
// time, while a string that no longer matches the scene data is not, so keep each string as the
// scenes write it even when its member gets a new name.
void RegisterLevelSceneTypes(Platform::Engine& engine) {
    using Platform::Field;
    // The numbers come from the constants in the header, so code that uses a layer by number and a
    // scene that uses it by name mean the same layer.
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
    // These values belong to the placed view itself; the unit's data ID, creep group and AI
    // behavior are held by UnitParams, registered further down.
    types.Register<Unit>("Unit", {Field("questObjectId", &Unit::questObjectId), Field("team", &Unit::team),
                                  Field("autoTakeDamage", &Unit::autoTakeDamage),
                                  Field("dontDestroyModelAfterDeath", &Unit::dontDestroyModelAfterDeath)});
    types.Register<Health>("Health", {Field("showNumbers", &Health::showNumbers)});
    types.Register<UnitAnimation>("UnitAnimation", {Field("moveSpeed", &UnitAnimation::moveSpeed),
                                                    Field("jumpTime", &UnitAnimation::jumpTime),
                                                    Field("rotateTime", &UnitAnimation::rotateTime),
                                                    Field("fullRotateTime", &UnitAnimation::fullRotateTime)});
    // GameEventsHandler compares this ID with the one in an event to choose which objects to
    // switch.
    types.Register<QuestObject>("QuestObject", {Field("questObjectId", &QuestObject::questObjectId)});
    // An empty list still matters: it makes the name known, so a scene can hold the component
    // though there are no values to set. AddBattleDriver adds a SoundManager only when the driver
    // object has none.
    types.Register<SoundManager>("SoundManager", {});
    // Pools are not described in the scene; they are made at run time through CreateObjectsPool.
    types.Register<SpawnObjectManager>("SpawnObjectManager", {});
    types.Register<Bullet>("Bullet", BulletFields<Bullet>());
    types.Register<BulletGrenade>("BulletGrenade", BulletFields<BulletGrenade>());
    types.Register<BulletLaser>("BulletLaser", BulletFields<BulletLaser>());
    // The missile starts from the five common bindings and adds three of its own, eight in total.
    // The additions need no explicit type, since these members are declared in BulletMissile
    // itself.
    std::vector<Platform::FieldBinding<BulletMissile>> missile = BulletFields<BulletMissile>();
    missile.push_back(Field("minTrajectoryOffset", &BulletMissile::minTrajectoryOffset));
    missile.push_back(Field("maxTrajectoryOffset", &BulletMissile::maxTrajectoryOffset));
    missile.push_back(Field("hitAreaSize", &BulletMissile::hitAreaSize));
    types.Register<BulletMissile>("BulletMissile", std::move(missile));
    types.Register<DamageTextSpawner>("DamageTextSpawner", {Field("settings", &DamageTextSpawner::settings)});
    types.Register<RisingText>(
        "RisingText", {Field("speed", &RisingText::speed), Field("lifeTime", &RisingText::lifeTime)});
    types.Register<Effect>("Effect", {Field("prefabId", &Effect::prefabId)});
    types.Register<EffectsManager>("EffectsManager",
                                   {Field("onHitEffects", &EffectsManager::onHitEffects),
                                    Field("defaultOnHitEffect", &EffectsManager::defaultOnHitEffect),
                                    Field("defaultActionEffects", &EffectsManager::defaultActionEffects),
                                    Field("effects", &EffectsManager::effects),
                                    Field("mainTargetEffect", &EffectsManager::mainTargetEffect)});
    types.Register<WeaponManager>("WeaponManager", {});
    types.Register<Weapon>("Weapon", {Field("weaponDataId", &Weapon::weaponDataId),
                                      Field("animationType", &Weapon::animationType),
                                      Field("hitEffectType", &Weapon::hitEffectType),
                                      Field("onHitEffectsInAnimation", &Weapon::onHitEffectsInAnimation),
                                      Field("bullets", &Weapon::bullets)});
    types.Register<WeaponFxHolder>(
        "WeaponFxHolder", {Field("point", &WeaponFxHolder::point), Field("points", &WeaponFxHolder::points),
                           Field("hitEffects", &WeaponFxHolder::hitEffects),
                           Field("defaultHitEffect", &WeaponFxHolder::defaultHitEffect),
                           Field("hitSoundType", &WeaponFxHolder::hitSoundType)});
    types.Register<UnitsManager>("UnitsManager", {});
    // An empty levelName is filled in by AddBattleDriver with the name of the driver's scene; a
    // name the scene sets is kept.
    types.Register<UnitsBloodManager>("UnitsBloodManager",
                                      {Field("levelName", &UnitsBloodManager::levelName)});
    // Needs no scene values: it collects the quest objects itself in Awake.
    types.Register<GameEventsHandler>("GameEventsHandler", {});
    // The three members start at 0, so 0 is what code sees on a component that was given no
    // values.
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
