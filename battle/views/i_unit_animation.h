#pragma once
// The animation driver of a unit view: the logics start animations and poll whether they still run.

#include <cstdint>

namespace Platform {
class Animator;
}

namespace BrasskeepClient {

class IWeapon;

class IUnitAnimation {
  public:
    enum class UnitType : std::int32_t { Mecanim = 0, Legacy = 1, Static = 2 };

    static constexpr float DEFAULT_MOVE_SPEED = 4.5f;
    static constexpr float DEFAULT_JUMP_TIME = 1.3f;
    static constexpr float DEFAULT_ROTATE_TIME = 0.45f;
    static constexpr float DEFAULT_FULL_ROTATE_TIME = 0.56f;

    virtual ~IUnitAnimation() = default;

    virtual UnitType GetUnitType() const = 0;
    // Per-unit timings; the computer's haste replaces and restores them.
    virtual float GetMoveSpeed() const = 0;
    virtual void SetMoveSpeed(float value) = 0;
    virtual float GetJumpTime() const = 0;
    virtual void SetJumpTime(float value) = 0;
    virtual float GetRotateTime() const = 0;
    virtual void SetRotateTime(float value) = 0;
    virtual float GetFullRotateTime() const = 0;
    virtual void SetFullRotateTime(float value) = 0;

    virtual void Walk(bool walk) = 0;
    virtual bool IsWalk() const = 0;
    virtual bool IsJump() const = 0;
    virtual bool IsDeath() const = 0;
    virtual bool IsTakeDamage() const = 0;
    virtual bool IsAttack() const = 0;
    virtual bool IsSpawn() const = 0;

    // The vertical aim in degrees of the next attack.
    virtual void SetAttackAngle(float angle) = 0;
    virtual void Attack() = 0;
    // Chooses the hit reaction for that weapon; null for none.
    virtual void SetDamageWeapon(IWeapon* weapon) = 0;
    virtual void TakeDamage() = 0;
    virtual void Death() = 0;
    virtual void Spawn() = 0;
    // The current damage weapon's on-hit effect at the chest point.
    virtual void OnHitEffect() = 0;

    // Null without one.
    virtual Platform::Animator* GetAnimator() const = 0;
    virtual void TurnOffMesh() = 0;
    virtual void TurnOnMesh() = 0;

  protected:
    IUnitAnimation() = default;
    IUnitAnimation(const IUnitAnimation&) = default;
    IUnitAnimation& operator=(const IUnitAnimation&) = default;
};

}  // namespace BrasskeepClient
