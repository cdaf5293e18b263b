#pragma once
// Weapons as the logics use them: the scene weapon of a card, its projectiles and its effects.

#include "platform/math/vector.h"

namespace Platform {
class Transform;
}

namespace BrasskeepServer::GameData {
class CardData;
}

namespace BrasskeepClient {

class IUnit;

// What a weapon's effects aim at, and its hit sound.
class IWeaponFxHolder {
  public:
    virtual ~IWeaponFxHolder() = default;

    virtual void SetTarget(IUnit* target) = 0;
    virtual IUnit* GetTarget() const = 0;
    virtual void SetUnit(IUnit* unit) = 0;
    virtual IUnit* GetUnit() const = 0;
    // Nothing for a null target or a holder without a hit sound.
    virtual void PlayHitSound(IUnit* target) = 0;

  protected:
    IWeaponFxHolder() = default;
    IWeaponFxHolder(const IWeaponFxHolder&) = default;
    IWeaponFxHolder& operator=(const IWeaponFxHolder&) = default;
};

class IWeapon {
  public:
    virtual ~IWeapon() = default;

    virtual bool HasAnimationType() const = 0;
    // Null without effects.
    virtual IWeaponFxHolder* GetWeaponFx() = 0;
    // The hit effects are part of the weapon's own animation.
    virtual bool OnHitEffectsInAnimation() const = 0;
    // Spawns the next projectile aimed at target (with alignHeight at the spawn point's height)
    // and returns its flight time in seconds; 0 and nothing spawned without projectiles.
    virtual float SpawnBullet(Platform::Vector3 target, bool alignHeight) = 0;
    // Where its projectiles leave from.
    virtual const Platform::Transform* GetSpawnBulletPoint() const = 0;

  protected:
    IWeapon() = default;
    IWeapon(const IWeapon&) = default;
    IWeapon& operator=(const IWeapon&) = default;
};

// The scene's weapon templates.
class IWeaponManager {
  public:
    virtual ~IWeaponManager() = default;

    // The weapon for the card's weapon data; null for a null card or a card without one.
    virtual IWeapon* GetWeapon(const BrasskeepServer::GameData::CardData* card) = 0;
    // The weapon view with that id, null when none.
    virtual IWeapon* GetWeaponById(int id) = 0;

  protected:
    IWeaponManager() = default;
    IWeaponManager(const IWeaponManager&) = default;
    IWeaponManager& operator=(const IWeaponManager&) = default;
};

}  // namespace BrasskeepClient
