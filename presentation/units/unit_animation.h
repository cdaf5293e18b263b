#pragma once
// The animation driver of a unit view. Without clips of its own it plays each animation for a
// fixed length and sends the battle driver the moments the logics wait for: an attack's hit (or
// its projectile's departure), a death's death-card moment. So a battle on the engine stand-in
// plays out frame by frame as it would with animated models.

#include "battle/views/i_unit_animation.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class IUnit;

class UnitAnimation final : public Platform::Component, public IUnitAnimation {
  public:
    UnitType unitType = UnitType::Mecanim;
    float moveSpeed = DEFAULT_MOVE_SPEED;
    float jumpTime = DEFAULT_JUMP_TIME;
    float rotateTime = DEFAULT_ROTATE_TIME;
    float fullRotateTime = DEFAULT_FULL_ROTATE_TIME;
    // Lengths of the fixed animations and the moments inside them, in seconds.
    float attackTime = 0.6f;
    float attackHitTime = 0.3f;
    float takeDamageTime = 0.4f;
    float deathTime = 0.8f;
    float deathCardTime = 0.4f;
    float spawnTime = 0.5f;

    UnitType GetUnitType() const override { return unitType; }
    float GetMoveSpeed() const override { return moveSpeed; }
    void SetMoveSpeed(float value) override { moveSpeed = value; }
    float GetJumpTime() const override { return jumpTime; }
    void SetJumpTime(float value) override { jumpTime = value; }
    float GetRotateTime() const override { return rotateTime; }
    void SetRotateTime(float value) override { rotateTime = value; }
    float GetFullRotateTime() const override { return fullRotateTime; }
    void SetFullRotateTime(float value) override { fullRotateTime = value; }

    void Walk(bool walk) override { walking_ = walk; }
    bool IsWalk() const override { return walking_; }
    // A jump plays as a walk of its own length in this view.
    bool IsJump() const override { return false; }
    bool IsDeath() const override { return death_.running; }
    bool IsTakeDamage() const override { return takeDamage_.running; }
    bool IsAttack() const override { return attack_.running; }
    bool IsSpawn() const override { return spawn_.running; }

    void SetAttackAngle(float angle) override { attackAngle_ = angle; }
    float GetAttackAngle() const { return attackAngle_; }
    void Attack() override;
    void SetDamageWeapon(IWeapon* weapon) override { damageWeapon_ = weapon; }
    IWeapon* GetDamageWeapon() const { return damageWeapon_; }
    void TakeDamage() override;
    void Death() override;
    void Spawn() override { spawn_.Begin(); }
    void OnHitEffect() override;
    // The death pose at once, without its moments.
    void ForceDeath();
    bool HasDied() const { return died_; }

    Platform::Animator* GetAnimator() const override;
    void TurnOffMesh() override { meshVisible_ = false; }
    void TurnOnMesh() override { meshVisible_ = true; }
    // Back from the dead: the death pose is left.
    void Revive() {
        died_ = false;
        death_.running = false;
    }
    bool IsMeshVisible() const { return meshVisible_; }

    void Update() override;

  private:
    struct Clip {
        bool running = false;
        float time = 0.0f;
        bool momentSent = false;
        void Begin() {
            running = true;
            time = 0.0f;
            momentSent = false;
        }
    };
    IUnit* OwnUnit() const;
    void SendAttackMoment();

    Clip attack_;
    Clip takeDamage_;
    Clip death_;
    Clip spawn_;
    bool walking_ = false;
    bool died_ = false;
    bool meshVisible_ = true;
    float attackAngle_ = 0.0f;
    IWeapon* damageWeapon_ = nullptr;  // looks only; a scene weapon template
};

}  // namespace BrasskeepClient
