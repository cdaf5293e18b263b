#pragma once
// Weapons of the scene: a Weapon template per weapon of the rules (WeaponsDB), kept by the scene's
// WeaponManager; its WeaponFxHolder aims the weapon's effects and plays its hit sound.

#include <string>

#include "battle/views/i_unit.h"
#include "battle/views/i_weapon.h"
#include "battle/views/view_ref.h"
#include "platform/scene/component.h"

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
    // World units a second; 0: the weapon fires no projectiles.
    float bulletSpeed = 0.0f;
    std::string onHitEffect = "hit";

    bool HasAnimationType() const override { return animationType >= 0; }
    IWeaponFxHolder* GetWeaponFx() override { return GetComponent<WeaponFxHolder>(); }
    bool OnHitEffectsInAnimation() const override { return onHitEffectsInAnimation; }
    bool HasBullets() const { return bulletSpeed > 0.0f; }
    float SpawnBullet(Platform::Vector3 target, bool alignHeight) override;
    // The weapon's own place: the effect holder's spawn points are not part of it yet.
    const Platform::Transform* GetSpawnBulletPoint() const override { return &transform(); }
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

}  // namespace BrasskeepClient
