/*
 * Turns the hit moments of an attack into damage reactions on its targets. Init stores the targets
 * and a callback, and OnHitEvent lets through only the events that fit the stored type; the first
 * real hit runs the callback, and hits then play damage on the targets until their queues are
 * empty. For bullets the shot only starts a timer, and its expiry in Update is the hit. Clear
 * gives the targets their own damage handling back and makes the controller ready for another
 * Init.
 */
#include "battle/logic/use_effects_controller.h"

#include <algorithm>
#include <utility>

#include "battle/cells/cell.h"
#include "battle/logic/logic_host.h"
#include "battle/views/i_health.h"
#include "battle/views/i_unit.h"
#include "battle/views/i_unit_animation.h"
#include "battle/views/i_weapon.h"
#include "foundation/client/unit_geometry.h"
#include "platform/animation/animator.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

namespace {

// A unit view as the shot geometry reads one.
struct AimedView {
    IUnit& unit;
    const Platform::Transform* GetTransform() const { return &unit.GetTransform(); }
    const Platform::Transform* GetHitPoint() const { return unit.GetHitPoint(); }
    const IWeapon* GetWeapon(bool useAnimation) const { return unit.GetWeapon(useAnimation); }
};

}  // namespace

void UseEffectsController::Prepare(Type type, IUnit* unit, std::function<void()> useActionFunction,
                                   bool xRay) {
    _type = type;
    _unit = unit;
    _useActionFunction = std::move(useActionFunction);
    _xRay = xRay;
    isPrepared_ = true;
    // Comes after Init has stored the target units, because it walks that list: user and targets
    // must keep animating even when out of view.
    SetAnimationCulling(false);
}

void UseEffectsController::Init(Type type, IUnit* unit, const std::vector<IUnit*>& targets,
                                std::function<void()> useActionFunction, bool xRay) {
    // While prepared, a further Init is ignored, so the first type, targets and callback stay in
    // force until Clear.
    if (isPrepared_ || unit == nullptr || useActionFunction == nullptr || targets.empty()) {
        return;
    }
    _targets.insert(_targets.end(), targets.begin(), targets.end());
    Prepare(type, unit, std::move(useActionFunction), xRay);
}

void UseEffectsController::Init(Type type, IUnit* unit, const std::vector<Cell*>& targetCells,
                                std::function<void()> useActionFunction, bool xRay) {
    if (isPrepared_ || unit == nullptr || useActionFunction == nullptr || targetCells.empty()) {
        return;
    }
    // _targets stays empty in this form: a hit still runs the callback, but HitAll finds nobody to
    // play a reaction on.
    _targetCells.insert(_targetCells.end(), targetCells.begin(), targetCells.end());
    Prepare(type, unit, std::move(useActionFunction), xRay);
}

void UseEffectsController::OnHitEvent(GameLogicEvents eventId, IUnit* target) {
    if (!isPrepared_) {
        return;
    }
    switch (_type) {
        case Type::BulletsHit:
            if (eventId == GameLogicEvents::HitSpawnBullet) {
                SpawnBullet();  // the use is replayed when the projectile arrives, not at the shot
            }
            break;
        case Type::Hit:
            if (eventId == GameLogicEvents::Hit) {
                // The action runs before the hits because its replay is what can queue the damage.
                // In the other order Hit could find a target's queue empty and mark it finished
                // too early.
                CheckAndUseActionIfNeed();
                HitAll();
            }
            break;
        case Type::ColliderHit:
            if (eventId == GameLogicEvents::HitCollider || eventId == GameLogicEvents::HitColliderInUnit) {
                CheckAndUseActionIfNeed();
                // A collider hit without a unit still triggers the action; a reaction needs a
                // struck unit that is among the targets.
                if (target != nullptr && std::ranges::find(_targets, target) != _targets.end()) {
                    Hit(target);
                }
            }
            break;
    }
}

void UseEffectsController::SpawnBullet() {
    IWeapon* weapon = _unit->GetWeapon(true);
    if (weapon == nullptr) {
        return;
    }
    // The shot aims at the first target's hit point, or at the first cell's position when there is
    // no target unit.
    IUnit* first = _targets.empty() ? nullptr : _targets.front();
    Platform::Vector3 aim;
    if (first != nullptr) {
        const AimedView user{*_unit};
        const AimedView target{*first};
        aim = Utils::GetHitPointPosition(&user, &target);
    } else if (!_targetCells.empty() && _targetCells.front() != nullptr) {
        aim = _targetCells.front()->position;
    }
    // The value SpawnBullet returns is the countdown to the hit, reduced by the frame time in
    // Update.
    _bulletTimers.push_back({weapon->SpawnBullet(aim, false), first});
}

void UseEffectsController::Update() {
    if (_type != Type::BulletsHit || _bulletTimers.empty()) {
        return;
    }
    const float dt = host_.DeltaTime();
    // Every expiring timer is a hit of its own: of three bullets the first runs the action and
    // hits, the other two only hit. Walking by index and erasing afterwards keeps the loop valid
    // if a hit adds a timer.
    for (std::size_t k = 0; k < _bulletTimers.size(); ++k) {
        _bulletTimers[k].timer -= dt;
        if (_bulletTimers[k].timer <= 0.0f) {
            CheckAndUseActionIfNeed();
            HitAll();
        }
    }
    std::erase_if(_bulletTimers, [](const BulletTimer& b) { return b.timer <= 0.0f; });
}

void UseEffectsController::CheckAndUseActionIfNeed() {
    if (_useActionFunction == nullptr) {
        return;
    }
    // Automatic reactions are off while the action runs, so the damage it deals is not shown at
    // once but waits for Hit to play it.
    for (IUnit* target : _targets) {
        target->SetAutoTakeDamage(false);
    }
    // The callback is moved out before it is called, so it runs once even if the call leads back
    // here. A moved-from std::function has no guaranteed state, hence the explicit null.
    const std::function<void()> use = std::move(_useActionFunction);
    _useActionFunction = nullptr;
    use();
    for (IUnit* target : _targets) {
        if (IHealth* health = target->GetHealth()) {
            // Set before automatic reactions return, so damage from this user is already shown by
            // hand when they do.
            health->SetDamageManualSpawn(true, _unit->GetId());
        }
        target->SetAutoTakeDamage(true);
    }
}

void UseEffectsController::HitAll() {
    // A copy: a hit may finish a target.
    const std::vector<IUnit*> targets = _targets;
    for (IUnit* target : targets) {
        Hit(target);
    }
}

void UseEffectsController::Hit(IUnit* target) {
    if (target == nullptr || std::ranges::find(_finishedTargets, target) != _finishedTargets.end()) {
        return;
    }
    IHealth* health = target->GetHealth();
    // A target without health reacts to every hit and is never finished. One with health reacts
    // while damage is queued; the first hit on an empty queue ends its manual mode, and later hits
    // skip it.
    if (health == nullptr || health->GetDamageQueueCount() > 0) {
        PlayTakeDamageAnim(*target);
        PlayOnHitEffect(*target);
        // With _xRay set the reaction, effect and sound still play, but no damage is spawned from
        // here.
        if (!_xRay && health != nullptr) {
            health->ManualDamageSpawn(_unit->GetId());
        }
        if (IWeapon* weapon = _unit->GetWeapon(false)) {
            if (IWeaponFxHolder* fx = weapon->GetWeaponFx()) {
                fx->PlayHitSound(target);
            }
        }
        return;
    }
    _finishedTargets.push_back(target);
    health->SetDamageManualSpawn(false, _unit->GetId());
}

void UseEffectsController::PlayTakeDamageAnim(IUnit& unit) {
    IUnitAnimation* animation = unit.GetAnimation();
    if (animation == nullptr) {
        return;
    }
    if (IWeapon* weapon = _unit->GetWeapon(false)) {
        animation->SetDamageWeapon(weapon);
    }
    const IHealth* health = unit.GetHealth();
    // Judged by the displayed health, since the copy's own value may already be ahead of what is
    // shown. Death is requested after the damage animation.
    const bool dying = health != nullptr && health->GetDisplayedHealth() <= 0;
    animation->TakeDamage();
    if (dying) {
        animation->Death();
    }
    // Sent after the animation calls, so that a logic which starts tracking the unit does not find
    // it idle and drop it again.
    host_.SendEvent(GameLogicEvents::TakeDamage, &unit);
}

void UseEffectsController::PlayOnHitEffect(IUnit& target) {
    IUnitAnimation* animation = target.GetAnimation();
    const IWeapon* weapon = _unit->GetWeapon(false);
    // Left out when the weapon reports that its hit effects are part of the animation, as they
    // would otherwise play twice.
    if (animation != nullptr && weapon != nullptr && !weapon->OnHitEffectsInAnimation()) {
        animation->OnHitEffect();
    }
}

void UseEffectsController::SetAnimationCulling(bool cull) {
    const auto mode = cull ? Platform::AnimatorCullingMode::CullUpdateTransforms
                           : Platform::AnimatorCullingMode::AlwaysAnimate;
    auto apply = [mode](IUnit* unit) {
        if (unit == nullptr || unit->GetAnimation() == nullptr) {
            return;
        }
        if (Platform::Animator* animator = unit->GetAnimation()->GetAnimator()) {
            animator->cullingMode = mode;
        }
    };
    apply(_unit);
    std::ranges::for_each(_targets, apply);
}

void UseEffectsController::Clear() {
    // Culling and the target flags are restored while _targets still lists the units; emptied
    // first, the list would leave them always animating and in manual damage mode.
    SetAnimationCulling(true);
    for (IUnit* target : _targets) {
        target->SetAutoTakeDamage(true);
        if (IHealth* health = target->GetHealth(); health != nullptr && _unit != nullptr) {
            health->SetDamageManualSpawn(false, _unit->GetId());
        }
    }
    _targets.clear();
    _targetCells.clear();
    _finishedTargets.clear();
    _xRay = false;
    _useActionFunction = nullptr;
    isPrepared_ = false;
}

void UseEffectsController::SetAutoTakeDamageAnim(bool val) {
    for (IUnit* target : _targets) {
        target->SetAutoTakeDamage(val);
    }
}

}  // namespace BrasskeepClient
