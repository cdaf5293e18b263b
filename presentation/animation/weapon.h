#pragma once
// Weapons of the scene: a Weapon template per weapon of the rules (WeaponsDB), kept by the scene's
// WeaponManager; its WeaponFxHolder holds where its bullets leave, its own hit effects and its hit
// sound. Bullet and effect templates are named by their packaged path; spawn points by their path
// under the weapon's object, so every copy of a weapon finds its own.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "battle/views/i_unit.h"
#include "battle/views/i_weapon.h"
#include "battle/views/view_ref.h"
#include "platform/scene/component.h"
#include "presentation/effects/effects_manager.h"

namespace BrasskeepClient {

class WeaponFxHolder final : public Platform::Component, public IWeaponFxHolder {
  public:
    // -1: no hit sound.
    int hitSoundType = 0;

    void SetTarget(IUnit* target) override { target_ = target; }
    IUnit* GetTarget() const override { return target_.Get(); }
    void SetUnit(IUnit* unit) override { unit_ = unit; }
    IUnit* GetUnit() const override { return unit_.Get(); }
    void PlayHitSound(IUnit* target) override;

    // The bullet spawn point; when empty, one of points is drawn.
    std::string point;
    std::vector<std::string> points;
    struct HitEffect {
        EffectsManager::UnitType type = EffectsManager::UnitType::Human;
        std::string effect;
    };
    std::vector<HitEffect> hitEffects;
    std::string defaultHitEffect;

    // Pools the weapon's own hit effects.
    void Awake() override;
    // point, else a random entry of points, else (no point found) the weapon's own transform.
    const Platform::Transform* GetSpawnBulletPoint() const;
    // The weapon's own hit effect for that kind of body; null when it has none.
    const Platform::GameObject* GetOnHitEffect(EffectsManager::UnitType type) const;

  private:
    ViewRef<IUnit> target_;
    ViewRef<IUnit> unit_;
};

class Weapon final : public Platform::Component, public IWeapon {
  public:
    int weaponDataId = 0;
    // -1: the weapon has no attack animation of its own.
    int animationType = -1;
    bool onHitEffectsInAnimation = false;
    WeaponHitEffectType hitEffectType = WeaponHitEffectType::None_0;
    // Bullet templates, fired in turn.
    std::vector<std::string> bullets;
    // A weapon made in code without bullet templates: world units a second; 0 fires no projectiles.
    float bulletSpeed = 0.0f;
    std::string onHitEffect = "hit";

    // Pools the bullet templates.
    void Awake() override;

    bool HasAnimationType() const override { return animationType >= 0; }
    IWeaponFxHolder* GetWeaponFx() override { return GetComponent<WeaponFxHolder>(); }
    bool OnHitEffectsInAnimation() const override { return onHitEffectsInAnimation; }
    bool HasBullets() const { return !bullets.empty() || bulletSpeed > 0.0f; }
    float SpawnBullet(Platform::Vector3 target, bool alignHeight) override;
    // The effect holder's spawn point, or the weapon's own place without a holder.
    const Platform::Transform* GetSpawnBulletPoint() const override;
    // The first bullet template; with more than one it moves to the end, so they take turns.
    std::string GetNextBullet();
    int BulletsSpawned() const { return bulletsSpawned_; }

  private:
    int bulletsSpawned_ = 0;
};

// The scene's weapon templates, children of its object. A weapon of the rules without a template
// gets a plain one on first use: ranged weapons fire projectiles, every weapon has an attack.
class WeaponManager final : public Platform::Component, public IWeaponManager {
  public:
    static constexpr float DEFAULT_BULLET_SPEED = 20.0f;

    IWeapon* GetWeapon(const BrasskeepServer::GameData::CardData* card) override;
    IWeapon* GetWeaponById(int id) override;

  private:
    Weapon* Find(int weaponDataId) const;
};

void ReadJsonValue(const nlohmann::json& j, WeaponFxHolder::HitEffect& out);

}  // namespace BrasskeepClient
