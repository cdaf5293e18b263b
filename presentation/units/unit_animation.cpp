/*
 * Times a unit's attack, take-damage, death and spawn animations with plain clocks and tells the
 * GameLogic when an attack lands or a death card is due. Calls from outside start a clock; Update
 * adds the frame time, sends the moment once and stops the clock at its set length. Death
 * overrules the hit reaction, stopping one in progress and refusing new ones.
 */
#include "presentation/units/unit_animation.h"

#include "battle/driver/game_logic.h"
#include "battle/views/i_effects_manager.h"
#include "battle/views/i_unit.h"
#include "foundation/core/log.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "presentation/effects/effects_manager.h"
#include "presentation/weapons/weapon.h"

namespace BrasskeepClient {

using BrasskeepServer::Log;

namespace {

void Send(GameLogic::Events id, GameLogic::EventArg arg) {
    if (GameLogic::IsExists()) {
        GameLogic::Instance()->SendEvent(id, arg);
    }
}

}  // namespace

// Searched upwards because the animation may sit on a child of the unit's object; Unit in turn
// finds it with GetComponentInChildren.
IUnit* UnitAnimation::OwnUnit() const {
    return gameObject().GetComponentInParent<IUnit>();
}

Platform::Animator* UnitAnimation::GetAnimator() const {
    return GetComponent<Platform::Animator>();
}

void UnitAnimation::Attack() {
    attack_.Begin();
}

void UnitAnimation::TakeDamage() {
    if (!death_.running && !died_) {
        takeDamage_.Begin();
    }
}

void UnitAnimation::Death() {
    // A repeated call must not restart the clock, which would put off the end of the death.
    if (death_.running || died_) {
        return;
    }
    takeDamage_.running = false;
    death_.Begin();
}

// Goes straight to the dead state: with death_ stopped, Update sends no Death event and does not
// wait for deathTime.
void UnitAnimation::ForceDeath() {
    takeDamage_.running = false;
    death_.running = false;
    died_ = true;
}

void UnitAnimation::OnHitEffect() {
    Platform::GameObject* chest = nullptr;
    gameObject().VisitDepthFirst(false, [&chest](Platform::GameObject& o) {
        if (o.name() == "ChestPoint") {
            chest = &o;
        }
        return chest == nullptr;
    });
    if (chest == nullptr) {
        Log::Warning("Missing chest point");
        return;
    }
    auto* effects = engine().FindObjectOfType<EffectsManager>();
    if (effects == nullptr) {
        Log::Warning("EffectsManager is null");
        return;
    }
    const auto* weapon = dynamic_cast<const Weapon*>(damageWeapon_);
    effects->SpawnEffect(weapon != nullptr ? weapon->onHitEffect : std::string(),
                         chest->transform().position());
}

// GetWeapon(true) falls back on the animation's damage weapon when the hand is empty. A weapon
// with bullets sends HitSpawnBullet; another kind, or none, sends Hit.
void UnitAnimation::SendAttackMoment() {
    IUnit* unit = OwnUnit();
    IWeapon* weapon = unit != nullptr ? unit->GetWeapon(true) : nullptr;
    const auto* shooter = dynamic_cast<const Weapon*>(weapon);
    Send(shooter != nullptr && shooter->HasBullets() ? GameLogic::Events::HitSpawnBullet
                                                     : GameLogic::Events::Hit,
         unit);
}

void UnitAnimation::Update() {
    const float dt = engine().time().deltaTime();
    if (attack_.running) {
        attack_.time += dt;
        // The flag is needed because the time stays past the mark: with attackHitTime 0.5 and
        // frames of 0.3 s, the moment goes out at 0.6 and not again at 0.9.
        if (!attack_.momentSent && attack_.time >= attackHitTime) {
            attack_.momentSent = true;
            SendAttackMoment();
        }
        if (attack_.time >= attackTime) {
            attack_.running = false;
        }
    }
    if (takeDamage_.running) {
        takeDamage_.time += dt;
        takeDamage_.running = takeDamage_.time < takeDamageTime;
    }
    if (death_.running) {
        death_.time += dt;
        if (!death_.momentSent && death_.time >= deathCardTime) {
            death_.momentSent = true;
            // Only a unit with a death card has a death-card moment.
            IUnit* unit = OwnUnit();
            if (unit != nullptr && unit->GetServerUnit() != nullptr &&
                unit->GetServerUnit()->deathCard != nullptr) {
                Send(GameLogic::Events::Death, unit->GetId());
            }
        }
        // Checked after the moment, so that one long frame passing both times still sends it.
        if (death_.time >= deathTime) {
            death_.running = false;
            died_ = true;
        }
    }
    if (spawn_.running) {
        spawn_.time += dt;
        spawn_.running = spawn_.time < spawnTime;
    }
}

}  // namespace BrasskeepClient
