/*
 * Gives each weapon its projectiles, hit effects and hit sounds. WeaponManager looks a weapon up
 * among its child objects by rule id, and GetWeapon builds a plain one when none is found. The
 * Awake methods ask the spawn manager for pools of the named templates, so that SpawnBullet can
 * later take bullets from it. SpawnBullet returns the flight time in seconds, starting from the
 * point chosen by the weapon's effect holder. A weapon with bullet templates fires them in
 * rotation, while one with only a speed uses a bare timed object.
 */
#include "presentation/animation/weapon.h"

#include "battle/views/i_sound_manager.h"
#include "battle/views/i_unit.h"
#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/battle/weapon_tables.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/math/vector.h"
#include "platform/scene/template_store.h"
#include "presentation/effects/bullet.h"
#include "presentation/effects/record_fields.h"
#include "presentation/effects/spawn_object_manager.h"
#include "presentation/sound/sound_manager.h"

namespace BrasskeepClient {

using BrasskeepServer::GameData::WeaponData;

void WeaponFxHolder::PlayHitSound(IUnit* target) {
    if (target == nullptr || hitSoundType == -1) {
        return;
    }
    if (auto* sound = engine().FindObjectOfType<SoundManager>()) {
        sound->PlayHitSound(target, static_cast<SoundManager::WeaponType>(hitSoundType));
    }
}

namespace {

// An empty path means that no template is set, so the store is not asked and the result is null.
const Platform::GameObject* Template(Platform::Engine& engine, const std::string& path) {
    return path.empty() ? nullptr : engine.templates().TryLoad(path);
}

void Pool(Platform::Engine& engine, const std::string& path) {
    if (SpawnObjectManager::IsExists()) {
        SpawnObjectManager::Instance()->CreateObjectsPool(Template(engine, path),
                                                          SpawnObjectManager::DEFAULT_POOL_SIZE);
    }
}

}  // namespace

void ReadJsonValue(const nlohmann::json& j, WeaponFxHolder::HitEffect& out) {
    ReadMember(j, "type", out.type);
    ReadMember(j, "effect", out.effect);
}

void WeaponFxHolder::Awake() {
    for (const HitEffect& entry : hitEffects) {
        Pool(engine(), entry.effect);
    }
    Pool(engine(), defaultHitEffect);
}

const Platform::Transform* WeaponFxHolder::GetSpawnBulletPoint() const {
    // A named point that is not found under the weapon falls through to the weapon's own
    // transform; points is tried only when point is empty.
    if (!point.empty()) {
        if (const Platform::Transform* found = transform().Find(point)) {
            return found;
        }
    } else if (!points.empty()) {
        // The index is used unchecked, so it has to stay below points.size().
        const int index = engine().random().Range(0, static_cast<int>(points.size()));
        if (const Platform::Transform* found = transform().Find(points[static_cast<std::size_t>(index)])) {
            return found;
        }
    }
    return &transform();
}

const Platform::GameObject* WeaponFxHolder::GetOnHitEffect(EffectsManager::UnitType type) const {
    for (const HitEffect& entry : hitEffects) {
        // The first entry of the type decides. If its effect path is empty, the result is null and
        // defaultHitEffect is not used instead.
        if (entry.type == type) {
            return Template(engine(), entry.effect);
        }
    }
    return Template(engine(), defaultHitEffect);
}

void Weapon::Awake() {
    for (const std::string& bullet : bullets) {
        Pool(engine(), bullet);
    }
}

const Platform::Transform* Weapon::GetSpawnBulletPoint() const {
    if (const auto* fx = GetComponent<WeaponFxHolder>()) {
        return fx->GetSpawnBulletPoint();
    }
    return &transform();
}

// Turns the list as it reads: {a, b, c} returns a and leaves {b, c, a}. An empty list gives an
// empty string, which Template turns into null.
std::string Weapon::GetNextBullet() {
    if (bullets.empty()) {
        return {};
    }
    // Has to be a copy, because the erase below destroys the front element.
    std::string next = bullets.front();
    if (bullets.size() > 1) {
        bullets.erase(bullets.begin());
        bullets.push_back(next);
    }
    return next;
}

// Returns 0 when nothing was fired. The counter rises only once a bullet exists.
float Weapon::SpawnBullet(Platform::Vector3 target, bool alignHeight) {
    if (!HasBullets()) {
        return 0.0f;
    }
    const Platform::Transform& spawnPoint = *GetSpawnBulletPoint();
    const Platform::Vector3 from = spawnPoint.position();
    if (!bullets.empty()) {
        // The turn is used up here, even if the spawn below fails and the shot returns 0.
        const Platform::GameObject* prefab = Template(engine(), GetNextBullet());
        Platform::GameObject* spawned =
            prefab != nullptr && SpawnObjectManager::IsExists()
                ? SpawnObjectManager::Instance()->Spawn(prefab, from, spawnPoint.rotation())
                : nullptr;
        Bullet* bullet = spawned != nullptr ? spawned->GetComponent<Bullet>() : nullptr;
        if (bullet == nullptr) {
            return 0.0f;
        }
        // Keeps the shot level by giving the target the height of the spawn point.
        if (alignHeight) {
            target.y = from.y;
        }
        ++bulletsSpawned_;
        return bullet->Init(target);
    }
    if (alignHeight) {
        target.y = from.y;
    }
    // HasBullets passed and there are no templates, so bulletSpeed is above 0 here and the
    // division holds. At 20 units a second, a target 10 units away gives 0.5 seconds.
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
    // The new weapon is a child of this object with its id set below, so the next call gets it
    // from Find and no second one is built.
    Platform::GameObject& holder = gameObject().AddChild("Weapon_" + std::to_string(data.id));
    Weapon& weapon = holder.AddComponent<Weapon>();
    weapon.weaponDataId = data.id;
    weapon.animationType = 0;
    // A speed of 0 together with no bullet templates makes HasBullets false, so SpawnBullet
    // returns 0 for weapons that are not ranged.
    weapon.bulletSpeed = data.attackRange == WeaponData::AttackRange::Ranged ? DEFAULT_BULLET_SPEED : 0.0f;
    holder.AddComponent<WeaponFxHolder>();
    return &weapon;
}

// Unlike GetWeapon, this builds nothing: an unknown id gives null.
IWeapon* WeaponManager::GetWeaponById(int id) {
    return Find(id);
}

}  // namespace BrasskeepClient
