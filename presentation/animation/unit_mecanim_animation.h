#pragma once
// The animator-driven animation of a unit view. Every request goes to the unit's animator through
// its named parameters; most are one-shot booleans cleared again once the animator has reached the
// requested state, so callers never clear them. Whether an animation still runs is read from the
// tags of the animator's current and next states. The unit's event player (animator_events.h)
// calls the handlers below by name at the animated moments.

#include <string>

#include "battle/views/i_unit_animation.h"
#include "platform/scene/component.h"
#include "presentation/animation/turn_rule.h"

namespace BrasskeepClient {

class AnimatorEvents;
class Disappear;
class IUnit;

// The kinds of body an animator controller is authored for; the animator's "UnitType".
enum class UnitAnimationType : int {
    Default = 0,
    Juggernaut = 1,
    FallenColossus = 2,
    RedGrasp = 3,
    Harpy = 4,
    Zealot = 5,
    Gloomcantor = 6,
    Windrake = 7,
    FallenSorcerer = 8,
    OssyanWarrior = 9
};

class UnitMecanimAnimation final : public Platform::Component, public IUnitAnimation {
  public:
    static constexpr float TAKE_DAMAGE_ANIM_WAIT_TIME = 0.1f;
    static constexpr float AFTER_DEATH_DELAY = 1.0f;

    UnitAnimationType unitType = UnitAnimationType::Default;
    // The model child carrying the animator; empty: this object's own.
    Platform::GameObject* mesh = nullptr;
    bool randomizeAnimationOnStart = true;
    float moveSpeed = DEFAULT_MOVE_SPEED;
    float jumpTime = DEFAULT_JUMP_TIME;
    float rotateTime = DEFAULT_ROTATE_TIME;
    float fullRotateTime = DEFAULT_FULL_ROTATE_TIME;
    // The template of the unit's event player; replaced by the unit's own copy on the first frame.
    const AnimatorEvents* eventsPrefab = nullptr;
    bool useParams = true;
    bool isSupportTakeDamageAnim = true;
    Disappear* onDeathDisappearEffect = nullptr;  // looks only; on the body, may be empty

    UnitMecanimAnimation();
    UnitMecanimAnimation(const UnitMecanimAnimation& other);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    UnitType GetUnitType() const override { return UnitType::Mecanim; }
    float GetMoveSpeed() const override { return moveSpeed; }
    void SetMoveSpeed(float value) override { moveSpeed = value; }
    float GetJumpTime() const override { return jumpTime; }
    void SetJumpTime(float value) override { jumpTime = value; }
    float GetRotateTime() const override { return rotateTime; }
    void SetRotateTime(float value) override { rotateTime = value; }
    float GetFullRotateTime() const override { return fullRotateTime; }
    void SetFullRotateTime(float value) override { fullRotateTime = value; }
    TurnChoice GetTurnTypeAndTime(Platform::Quaternion oldRotation, Platform::Quaternion newRotation) const {
        return BrasskeepClient::GetTurnTypeAndTime(oldRotation, newRotation, rotateTime, fullRotateTime);
    }

    // Weapons are known here by their attack animation only.
    void SetWeapon(IWeapon* weapon, IWeapon* secondaryWeapon);
    IWeapon* GetWeapon() const { return weapon_; }
    void SetDamageWeapon(IWeapon* weapon) override;
    void SetDamageSide(int side);
    int GetDamageSide() const;
    void SetHealthPercent(float healthPercent);
    void UpdateHealthPercent();

    Platform::Animator* GetAnimator() const override { return animator_; }
    AnimatorEvents* GetEvents() const { return events_; }
    bool HasAnimationController() const;

    void Walk(bool walk) override;
    bool IsWalk() const override;
    void Jump();
    bool IsJump() const override;
    void Turn(TurnType turn);
    void EndTurn();
    void SetAttackAngle(float angle) override;
    void Attack() override;
    bool IsAttack() const override;
    void TakeDamage() override;
    bool IsTakeDamage() const override;
    void Death() override;
    bool IsDeath() const override;
    bool IsAfterDeath() const;
    void Spawn() override;
    bool IsSpawn() const override;
    bool IsIdle() const;
    // Revive.
    void Reset();

    // Answered by name for the animation data.
    void OnHitSpawnBullet();
    void OnHit();
    void OnHitCollider();
    void OnJump();
    void OnDeathCardUse();
    void OnHitEffect() override;
    // Never for the main hero, whose body stays.
    void OnDeathDisappearEffect();
    void OnDisappearMeshEffect(int param);
    void OnAppearMeshEffect(int param);
    void TurnOffMesh() override { meshVisible_ = false; }
    void TurnOnMesh() override { meshVisible_ = true; }
    bool IsMeshVisible() const { return meshVisible_; }

  private:
    void AnswerMessages();
    IUnit* OwnUnit() const;
    bool BodyMayDisappear() const;
    bool Param(const char* name) const;
    void SetParam(const char* name, bool value);
    void PlayBooledAnim(const char* name);
    void ResetBoolParams();
    void SetWeaponMecanim(IWeapon* weapon, IWeapon* secondaryWeapon, bool resetIdleAnim);
    bool IsCurrentState(int tagHash, int layer) const;
    bool IsNextState(int tagHash, int layer) const;
    bool IsCurrentStateAnyLayer(int tagHash) const;

    Platform::Animator* animator_ = nullptr;  // looks only; on mesh
    AnimatorEvents* events_ = nullptr;        // looks only; a child of this object
    IWeapon* weapon_ = nullptr;               // looks only; scene weapon templates
    IWeapon* weaponsInHands_[2] = {nullptr, nullptr};
    IWeapon* damageWeapon_ = nullptr;
    float takeDamageAnimationTimer_ = 0.0f;
    float afterDeathTimer_ = -1.0f;  // counting down to "AfterDeath"; below 0: none
    bool internalCheckStates_ = false;
    bool needCheckAimSwitch_ = false;
    bool meshVisible_ = true;
};

}  // namespace BrasskeepClient
