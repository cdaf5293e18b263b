/*
 * Looks up battle effect templates by body and weapon, by id or by action type, and plays them
 * through the shared object pool. Start pools the general effects, while the weapon-specific hit
 * effects are pooled per kind of body by CreatePoolForUnit. The play methods find a template and
 * pass it to PlayOn, which spawns a copy at the unit's pose and parents it there. GetOnHitEffect
 * only returns the template and leaves the spawning to its caller.
 */
#include "presentation/effects/effects_manager.h"

#include <nlohmann/json.hpp>

#include "foundation/client/hierarchy_utils.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/scene/component_types.h"
#include "platform/scene/template_store.h"
#include "presentation/effects/record_fields.h"
#include "presentation/effects/spawn_object_manager.h"

namespace BrasskeepClient {

using BrasskeepServer::Log;
using BrasskeepServer::GameData::CardData;
using Platform::GameObject;

namespace {

// Uses the pool without checking for it, so callers test SpawnObjectManager::IsExists() first.
void RequirePool(const GameObject* effect) {
    SpawnObjectManager::Instance()->CreateObjectsPool(effect, SpawnObjectManager::DEFAULT_POOL_SIZE);
}

}  // namespace

void ReadJsonValue(const nlohmann::json& j, EffectsManager::HitEffect& out) {
    ReadMember(j, "weaponType", out.weaponType);
    ReadMember(j, "effect", out.effect);
}

void ReadJsonValue(const nlohmann::json& j, EffectsManager::UnitHitEffect& out) {
    ReadMember(j, "type", out.type);
    ReadMember(j, "defaultEffect", out.defaultEffect);
    // The list is optional: without the key, out.effects keeps what it held.
    if (const auto found = j.find("effects"); found != j.end()) {
        Platform::ReadJsonValue(*found, out.effects);
    }
}

void ReadJsonValue(const nlohmann::json& j, EffectsManager::ActionEffect& out) {
    ReadMember(j, "action", out.action);
    ReadMember(j, "effect", out.effect);
}

// An empty path means no effect and gives null without asking the template store. Callers must
// also expect null for a path that does not load.
const GameObject* EffectsManager::Template(const std::string& path) const {
    return path.empty() ? nullptr : engine().templates().TryLoad(path);
}

void EffectsManager::Start() {
    if (!SpawnObjectManager::IsExists()) {
        SpawnObjectManager::Instance();  // logs the missing pool
        return;
    }
    RequirePool(Template(defaultOnHitEffect));
    for (const ActionEffect& entry : defaultActionEffects) {
        RequirePool(Template(entry.effect));
    }
    // These are the effects that PlayEffectOnObject searches by id.
    for (const std::string& effect : effects) {
        RequirePool(Template(effect));
    }
    RequirePool(Template(mainTargetEffect));
}

// Kept apart from Start so that only the kinds of body asked for are pooled. The first entry of
// the kind is used and later duplicates are ignored.
void EffectsManager::CreatePoolForUnit(UnitType type) {
    if (!SpawnObjectManager::IsExists()) {
        SpawnObjectManager::Instance();
        return;
    }
    for (const UnitHitEffect& entry : onHitEffects) {
        if (entry.type == type) {
            for (const HitEffect& effect : entry.effects) {
                RequirePool(Template(effect.effect));
            }
            return;
        }
    }
}

// Goes from the specific to the general: the weapon's effect, then the body's defaultEffect, then
// defaultOnHitEffect. For a Machine hit by Plasma_2 with no plasma entry, the Machine entry's
// defaultEffect is tried next. Only the first entry of a kind of body is considered.
const GameObject* EffectsManager::GetOnHitEffect(UnitType type, WeaponHitEffectType weaponType) {
    for (const UnitHitEffect& entry : onHitEffects) {
        if (entry.type != type) {
            continue;
        }
        for (const HitEffect& effect : entry.effects) {
            if (effect.weaponType == weaponType) {
                if (const GameObject* found = Template(effect.effect)) {
                    return found;
                }
                // Leaves only the inner loop, so a matching effect that fails to load still
                // reaches the fallbacks below.
                break;
            }
        }
        if (const GameObject* fallback = Template(entry.defaultEffect)) {
            return fallback;
        }
        return Template(defaultOnHitEffect);
    }
    return Template(defaultOnHitEffect);
}

GameObject* EffectsManager::PlayOn(const GameObject* effect, GameObject& obj) {
    if (effect == nullptr || !SpawnObjectManager::IsExists()) {
        return nullptr;
    }
    // Spawned at the unit's pose first and parented afterwards, so the copy then moves with the
    // unit.
    GameObject* instance =
        SpawnObjectManager::Instance()->Spawn(effect, obj.transform().position(), obj.transform().rotation());
    Utils::ParentTo(instance, &obj.transform());
    return instance;
}

// Walks the catalogue in order and plays the first template whose Effect component carries the id.
// Templates without that component are skipped, and with duplicate ids the earlier one wins. A
// null object ends the call silently, without the warning.
void EffectsManager::PlayEffectOnObject(int effectPrefabId, GameObject* obj) {
    if (obj == nullptr) {
        return;
    }
    for (const std::string& path : effects) {
        const GameObject* effect = Template(path);
        const auto* id = effect != nullptr ? effect->GetComponent<Effect>() : nullptr;
        if (id != nullptr && id->prefabId == effectPrefabId) {
            PlayOn(effect, *obj);
            return;
        }
    }
    Log::Warning("EffectsManager: Can't find effect with prefab id : " + std::to_string(effectPrefabId));
}

void EffectsManager::PlayDefaultActionEffectOnObject(CardData::ActionType actionType, GameObject* obj) {
    if (obj == nullptr) {
        return;
    }
    for (const ActionEffect& entry : defaultActionEffects) {
        if (entry.action == actionType) {
            if (const GameObject* effect = Template(entry.effect)) {
                PlayOn(effect, *obj);
                return;
            }
            // Only the first entry for the action is tried. If its template does not load, the
            // search stops and the warning is logged.
            break;
        }
    }
    Log::Warning("EffectsManager: Can't find effect for action with type : " +
                 std::string(BrasskeepServer::GameData::EnumName(actionType)));
}

void EffectsManager::PlayActionEffectOnObject(int effectId, CardData::ActionType actionType,
                                              GameObject* obj) {
    // An id above 0 that is not in the catalogue ends in a warning; it does not fall back to the
    // effect of the action's type.
    if (effectId > 0) {
        PlayEffectOnObject(effectId, obj);
    } else {
        PlayDefaultActionEffectOnObject(actionType, obj);
    }
}

GameObject* EffectsManager::CreateAndParentMainTargetEffect(GameObject& object) {
    return PlayOn(Template(mainTargetEffect), object);
}

// Unlike PlayOn, this leaves the copy unparented and unrotated, so it stays at the given position
// when units move. The result is null when the template or the pool is missing, so callers must
// check it.
GameObject* EffectsManager::SpawnEffect(const std::string& path, Platform::Vector3 position) {
    const GameObject* effect = Template(path);
    if (effect == nullptr || !SpawnObjectManager::IsExists()) {
        return nullptr;
    }
    return SpawnObjectManager::Instance()->Spawn(effect, position, Platform::Quaternion::identity());
}

}  // namespace BrasskeepClient
