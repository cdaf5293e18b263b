/*
 * Finds or creates weapon objects under the manager's own object, times their shots and plays
 * their hit sounds. A lookup goes by weapon data id among the child objects. When it misses and
 * card data is at hand, a new child is built with both a Weapon and a WeaponFxHolder, and later
 * lookups find that one. The bullet speed set there is the divisor SpawnBullet uses.
 */
#include "presentation/weapons/weapon.h"

#include "battle/views/i_unit.h"
#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/battle/weapon_tables.h"
#include "platform/core/engine.h"
#include "platform/math/vector.h"
#include "presentation/sound/sound_manager.h"

namespace BrasskeepClient {

using BrasskeepServer::GameData::WeaponData;

void WeaponFxHolder::PlayHitSound(IUnit* target) {
    // A hitSoundType of -1 stands for no hit sound.
    if (target == nullptr || hitSoundType == -1) {
        return;
    }
    if (auto* sound = engine().FindObjectOfType<SoundManager>()) {
        sound->PlayHitSound(target, static_cast<SoundManager::WeaponType>(hitSoundType));
    }
}

float Weapon::SpawnBullet(Platform::Vector3 target, bool alignHeight) {
    if (!HasBullets()) {
        return 0.0f;
    }
    const Platform::Vector3 from = GetSpawnBulletPoint()->position();
    if (alignHeight) {
        // Levels the path with the spawn point, so height adds nothing to the distance or the
        // time.
        target.y = from.y;
    }
    // A distance of 10 at speed 20 gives 0.5, used both as the bullet's lifetime and as the
    // returned time.
    const float time = Platform::Vector3::Distance(from, target) / bulletSpeed;
    Platform::GameObject& bullet = engine().CreateObject("Bullet");
    bullet.transform().SetPosition(target);
    engine().Destroy(bullet, time);
    ++bulletsSpawned_;
    return time;
}

Weapon* WeaponManager::Find(int weaponDataId) const {
    for (Weapon* weapon : gameObject().GetComponentsInChildren<Weapon>(true)) {
        if (weapon->weaponDataId == weaponDataId) {
            return weapon;
        }
    }
    return nullptr;
}

IWeapon* WeaponManager::GetWeapon(const BrasskeepServer::GameData::CardData* card) {
    if (card == nullptr || card->weapon == nullptr) {
        return nullptr;
    }
    const WeaponData& data = *card->weapon;
    if (Weapon* weapon = Find(data.id)) {
        return weapon;
    }
    Platform::GameObject& holder = gameObject().AddChild("Weapon_" + std::to_string(data.id));
    Weapon& weapon = holder.AddComponent<Weapon>();
    weapon.weaponDataId = data.id;
    weapon.animationType = 0;
    weapon.bulletSpeed = data.attackRange == WeaponData::AttackRange::Ranged ? DEFAULT_BULLET_SPEED : 0.0f;
    holder.AddComponent<WeaponFxHolder>();
    return &weapon;
}

IWeapon* WeaponManager::GetWeaponById(int id) {
    return Find(id);
}

}  // namespace BrasskeepClient
