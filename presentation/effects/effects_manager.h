#pragma once
// The scene's catalogue of battle effects: the hit effect for a kind of body and weapon, the
// effects that card actions play on units (by the card's effect id, else by the action's type) and
// the marker on the enemy main hero. Every effect comes from the scene's pool and follows the unit
// it is attached to. Effect templates are named by their path in the packaged resources.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "battle/views/i_effects_manager.h"
#include "foundation/client/singleton.h"
#include "foundation/gamedata/battle/card_data.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

// Gives an effect template the id by which cards name it.
class Effect final : public Platform::Component {
  public:
    int prefabId = 0;
};

// The kind of on-hit effect a weapon makes a target show.
enum class WeaponHitEffectType : int {
    None_0 = 0,
    Bullets_1 = 1,
    Plasma_2 = 2,
    MeleeCut_3 = 3,
    MeleeSmash_4 = 4
};

class EffectsManager final : public SingletonOneScene<EffectsManager>, public IEffectsManager {
  public:
    // The kind of body that is hit.
    enum class UnitType : int { Human = 0, Alien = 1, Machine = 2 };
    struct HitEffect {
        WeaponHitEffectType weaponType = WeaponHitEffectType::None_0;
        std::string effect;
    };
    struct UnitHitEffect {
        UnitType type = UnitType::Human;
        // Used when no entry of effects matches; not pooled.
        std::string defaultEffect;
        std::vector<HitEffect> effects;
    };
    struct ActionEffect {
        BrasskeepServer::GameData::CardData::ActionType action{};
        std::string effect;
    };

    std::vector<UnitHitEffect> onHitEffects;
    std::string defaultOnHitEffect;
    std::vector<ActionEffect> defaultActionEffects;
    std::vector<std::string> effects;
    std::string mainTargetEffect;

    // Fills the pool once every object of the scene exists.
    void Start() override;

    // Pools the weapon-specific hit effects of one kind of body.
    void CreatePoolForUnit(UnitType type);
    // Null only when nothing matches and defaultOnHitEffect is unset.
    const Platform::GameObject* GetOnHitEffect(UnitType type, WeaponHitEffectType weaponType);
    void PlayEffectOnObject(int effectPrefabId, Platform::GameObject* obj);
    void PlayDefaultActionEffectOnObject(BrasskeepServer::GameData::CardData::ActionType actionType,
                                         Platform::GameObject* obj);
    // The rule for an action's effect: its card's effect id when above 0, else its type's effect.
    void PlayActionEffectOnObject(int effectId, BrasskeepServer::GameData::CardData::ActionType actionType,
                                  Platform::GameObject* obj);

    Platform::GameObject* CreateAndParentMainTargetEffect(Platform::GameObject& object) override;
    void PlayRageEffectOnObject(Platform::GameObject* /*obj*/) {}
    void PlayPrepareQteEffectOnObject(Platform::GameObject& /*object*/) override {}
    void StopPrepareQteEffectOnObject() override {}

    // A one-shot effect template at a world position, from the pool; nothing for an unknown path.
    Platform::GameObject* SpawnEffect(const std::string& path, Platform::Vector3 position);

  private:
    const Platform::GameObject* Template(const std::string& path) const;
    // Spawns at the object's pose and attaches with zero local offset.
    Platform::GameObject* PlayOn(const Platform::GameObject* effect, Platform::GameObject& obj);
};

void ReadJsonValue(const nlohmann::json& j, EffectsManager::HitEffect& out);
void ReadJsonValue(const nlohmann::json& j, EffectsManager::UnitHitEffect& out);
void ReadJsonValue(const nlohmann::json& j, EffectsManager::ActionEffect& out);

}  // namespace BrasskeepClient
