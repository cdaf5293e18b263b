/*
 * Turns a unit's animation requests into animator parameters and passes animated moments on to the
 * game logic and the disappear effect. Awake finds the animator; request methods then raise
 * parameters, and Update and LateUpdate lower many of them once the matching state shows up.
 * Queries such as IsAttack also count a request that is still pending, so a caller sees it in the
 * same frame. The two update methods set internalCheckStates_ to switch that off for their own
 * checks. Two timers run beside this: one drops a damage request that was not taken up, the other
 * raises "AfterDeath".
 */
#include "presentation/animation/unit_mecanim_animation.h"

#include <algorithm>
#include <set>

#include "battle/driver/game_logic.h"
#include "battle/views/i_unit.h"
#include "foundation/core/log.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "presentation/animation/animator_events.h"
#include "presentation/animation/disappear.h"
#include "presentation/weapons/weapon.h"
#include "rules/units/server_unit.h"

namespace BrasskeepClient {

using BrasskeepServer::Log;

namespace {

// Hashes to compare with the tagHash of animator states. The walking states carry the tag "Run",
// although the parameter that requests them is "Walk".
const int TAG_ATTACK = Platform::Animator::StringToHash("Attack");
const int TAG_TAKE_DAMAGE = Platform::Animator::StringToHash("TakeDamage");
const int TAG_DEATH = Platform::Animator::StringToHash("Death");
const int TAG_AFTER_DEATH = Platform::Animator::StringToHash("AfterDeath");
const int TAG_WALK = Platform::Animator::StringToHash("Run");
const int TAG_JUMP = Platform::Animator::StringToHash("Jump");
const int TAG_IDLE = Platform::Animator::StringToHash("Idle");
const int TAG_SPAWN = Platform::Animator::StringToHash("Spawn");

// The booleans ResetBoolParams lowers. The turn parameters are not among them; EndTurn lowers
// those.
constexpr const char* REQUESTS[] = {"Walk",   "Attack", "TakeDamage", "Death",    "Jump",
                                    "Revive", "Spawn",  "Idle",       "AimSwitch"};

// Without a running GameLogic the event is dropped.
void Send(GameLogic::Events id, GameLogic::EventArg arg) {
    if (GameLogic::IsExists()) {
        GameLogic::Instance()->SendEvent(id, arg);
    }
}

// No weapon, a weapon of another class and a negative type all give 0.
int AnimationTypeOf(const IWeapon* weapon) {
    const auto* w = dynamic_cast<const Weapon*>(weapon);
    return w != nullptr ? std::max(w->animationType, 0) : 0;
}

}  // namespace

UnitMecanimAnimation::UnitMecanimAnimation() {
    AnswerMessages();
}

// A copy takes the settings only. The animator, event player, weapons and timers start from their
// defaults, and Awake and Start find the copy's own. A new setting must be added to this list, or
// copies silently get its default value.
UnitMecanimAnimation::UnitMecanimAnimation(const UnitMecanimAnimation& other)
    : Platform::Component(other),
      IUnitAnimation(other),
      unitType(other.unitType),
      mesh(other.mesh),
      randomizeAnimationOnStart(other.randomizeAnimationOnStart),
      moveSpeed(other.moveSpeed),
      jumpTime(other.jumpTime),
      rotateTime(other.rotateTime),
      fullRotateTime(other.fullRotateTime),
      eventsPrefab(other.eventsPrefab),
      useParams(other.useParams),
      isSupportTakeDamageAnim(other.isSupportTakeDamageAnim),
      onDeathDisappearEffect(other.onDeathDisappearEffect) {
    AnswerMessages();
}

// Binds message names to handlers. The names are plain strings, so renaming a method leaves them
// as they are, and a changed string no longer matches its sender. "OnHideObject" is a second name
// for TurnOffMesh.
void UnitMecanimAnimation::AnswerMessages() {
    AnswerMessage("OnHitSpawnBullet", &UnitMecanimAnimation::OnHitSpawnBullet);
    AnswerMessage("OnHit", &UnitMecanimAnimation::OnHit);
    AnswerMessage("OnHitCollider", &UnitMecanimAnimation::OnHitCollider);
    AnswerMessage("OnJump", &UnitMecanimAnimation::OnJump);
    AnswerMessage("OnDeathCardUse", &UnitMecanimAnimation::OnDeathCardUse);
    AnswerMessage("OnHitEffect", &UnitMecanimAnimation::OnHitEffect);
    AnswerMessage("TurnOffMesh", &UnitMecanimAnimation::TurnOffMesh);
    AnswerMessage("TurnOnMesh", &UnitMecanimAnimation::TurnOnMesh);
    AnswerMessage("OnHideObject", &UnitMecanimAnimation::TurnOffMesh);
    AnswerMessage("OnDeathDisappearEffect", &UnitMecanimAnimation::OnDeathDisappearEffect);
    AnswerMessage("OnDisappearMeshEffect", &UnitMecanimAnimation::OnDisappearMeshEffect);
    AnswerMessage("OnAppearMeshEffect", &UnitMecanimAnimation::OnAppearMeshEffect);
}

void UnitMecanimAnimation::Awake() {
    Platform::GameObject& body = mesh != nullptr ? *mesh : gameObject();
    animator_ = body.GetComponent<Platform::Animator>();
    // With useParams off the animator is still found, but its parameters are not initialised here.
    if (animator_ != nullptr && useParams) {
        ResetBoolParams();
        animator_->SetInteger("WeaponType", 0);
        animator_->SetInteger("FoeWeaponType", 0);
        EndTurn();
        animator_->SetInteger("UnitType", static_cast<int>(unitType));
    }
}

void UnitMecanimAnimation::OnEnable() {
    // SetWeaponMecanim would raise "Idle" here, which would compete with a spawn that is still
    // pending.
    if (animator_ != nullptr && !Param("Spawn")) {
        SetWeaponMecanim(weapon_, nullptr, true);
    }
}

void UnitMecanimAnimation::Start() {
    if (!HasAnimationController()) {
        return;
    }
    // The event player's copy becomes a child of this object and targets this object, even when
    // the animator it listens to sits on mesh.
    if (eventsPrefab != nullptr) {
        AnimatorEvents& events = engine().Instantiate(*eventsPrefab, &transform());
        events.SetAnimator(animator_);
        events.SetTarget(&transform());
        events_ = &events;
    }
    const bool spawning = Param("Spawn");
    if (!spawning) {
        SetWeaponMecanim(weapon_, nullptr, true);
    }
    // Starts the current state at a random phase so that units of one kind don't move in step. A
    // spawning unit gets only a small phase, at most 0.2, to stay near the beginning of its clip.
    if (randomizeAnimationOnStart) {
        const float phase =
            spawning ? engine().random().Range(0.01f, 0.2f) : engine().random().Range(0.0f, 10.0f);
        animator_->Play(animator_->GetCurrentAnimatorStateInfo(0).fullPathHash, 0, phase);
    }
}

bool UnitMecanimAnimation::HasAnimationController() const {
    if (animator_ != nullptr) {
        return true;
    }
    // One warning per template: a template without an animator plays nothing.
    static std::set<std::string> warned;
    // The set is shared by all units and insert reports true only for a new name. Queries come
    // through here as well, so without it the log could fill up quickly.
    if (warned.insert(gameObject().name()).second) {
        Log::Warning("Can't find animationController: " + gameObject().name());
    }
    return false;
}

// Searches this object and its parents; null when the model stands in the scene without a unit.
IUnit* UnitMecanimAnimation::OwnUnit() const {
    return gameObject().GetComponentInParent<IUnit>();
}

bool UnitMecanimAnimation::Param(const char* name) const {
    return animator_ != nullptr && animator_->GetBool(name);
}

// Silent without an animator, unlike PlayBooledAnim, which goes through HasAnimationController and
// may log a warning.
void UnitMecanimAnimation::SetParam(const char* name, bool value) {
    if (animator_ != nullptr) {
        animator_->SetBool(name, value);
    }
}

void UnitMecanimAnimation::PlayBooledAnim(const char* name) {
    if (HasAnimationController()) {
        animator_->SetBool(name, true);
    }
}

void UnitMecanimAnimation::ResetBoolParams() {
    if (!HasAnimationController()) {
        return;
    }
    for (const char* name : REQUESTS) {
        animator_->SetBool(name, false);
    }
}

// Remembers the weapons and sends the main weapon's type; the secondary one is stored but not
// sent. With useParams off or no animator it returns before storing anything, so GetWeapon keeps
// its old answer.
void UnitMecanimAnimation::SetWeaponMecanim(IWeapon* weapon, IWeapon* secondaryWeapon, bool resetIdleAnim) {
    if (!useParams || animator_ == nullptr) {
        return;
    }
    const int idleType = animator_->GetInteger("IdleType");
    weapon_ = weapon;
    weaponsInHands_[0] = weapon;
    weaponsInHands_[1] = secondaryWeapon;
    animator_->SetInteger("WeaponType", AnimationTypeOf(weapon));
    // The stand of a weapon is not authored yet: every weapon stands as none.
    const int stand = 0;
    // While stand is 0 the first half can't hold, so resetIdleAnim alone decides.
    if ((stand != idleType && stand != 0) || resetIdleAnim) {
        animator_->SetInteger("IdleType", stand);
        // A body in its death or after-death state must not be asked to stand idle again.
        if (resetIdleAnim && !IsDeath() && !IsAfterDeath()) {
            animator_->SetBool("Idle", true);
        }
    }
}

void UnitMecanimAnimation::SetWeapon(IWeapon* weapon, IWeapon* secondaryWeapon) {
    if (HasAnimationController()) {
        SetWeaponMecanim(weapon, secondaryWeapon, true);
    }
}

void UnitMecanimAnimation::SetDamageWeapon(IWeapon* weapon) {
    if (!HasAnimationController()) {
        return;
    }
    damageWeapon_ = weapon;
    if (weapon != nullptr) {
        animator_->SetInteger("FoeWeaponType", AnimationTypeOf(weapon));
        animator_->SetInteger("DamageType", 0);
    } else {
        // A hit without a weapon is told apart by "DamageType" 1; "FoeWeaponType" keeps the value
        // of the last weapon.
        animator_->SetInteger("DamageType", 1);
    }
}

void UnitMecanimAnimation::SetDamageSide(int side) {
    if (HasAnimationController()) {
        animator_->SetInteger("DamageSide", side);
    }
}

int UnitMecanimAnimation::GetDamageSide() const {
    return HasAnimationController() ? animator_->GetInteger("DamageSide") : 0;
}

void UnitMecanimAnimation::SetHealthPercent(float healthPercent) {
    if (HasAnimationController()) {
        animator_->SetFloat("Health", healthPercent);
    }
}

// Copies the current health into "PrevHealth". Warnings are muted for these calls and then put
// back to their former setting, so a controller lacking the parameters logs nothing here.
void UnitMecanimAnimation::UpdateHealthPercent() {
    if (animator_ == nullptr) {
        return;
    }
    const bool warnings = animator_->logWarnings;
    animator_->logWarnings = false;
    animator_->SetFloat("PrevHealth", animator_->GetFloat("Health"));
    animator_->logWarnings = warnings;
}

// The next state counts too, so the answer turns true as soon as a transition into the state
// begins and stays true until the transition out has ended. A layer the animator doesn't have
// gives false, which lets IsAttack and IsJump ask for layer 1 on a one-layer controller.
bool UnitMecanimAnimation::IsCurrentState(int tagHash, int layer) const {
    if (animator_ == nullptr || layer >= animator_->layerCount()) {
        return false;
    }
    return animator_->GetCurrentAnimatorStateInfo(layer).tagHash == tagHash ||
           animator_->GetNextAnimatorStateInfo(layer).tagHash == tagHash;
}

bool UnitMecanimAnimation::IsNextState(int tagHash, int layer) const {
    if (animator_ == nullptr || layer >= animator_->layerCount()) {
        return false;
    }
    return animator_->GetNextAnimatorStateInfo(layer).tagHash == tagHash;
}

bool UnitMecanimAnimation::IsCurrentStateAnyLayer(int tagHash) const {
    if (animator_ == nullptr) {
        return false;
    }
    for (int layer = 0; layer < animator_->layerCount(); ++layer) {
        if (IsCurrentState(tagHash, layer)) {
            return true;
        }
    }
    return false;
}

void UnitMecanimAnimation::Walk(bool walk) {
    if (!HasAnimationController()) {
        return;
    }
    animator_->SetBool("Walk", walk);
    if (!walk) {
        // Stopping needs its own request for idle; lowering "Walk" alone names no state to go to.
        animator_->SetBool("Idle", true);
    }
}

bool UnitMecanimAnimation::IsWalk() const {
    if (!HasAnimationController()) {
        return false;
    }
    // Right after Walk(true) the tag is not there yet, but the raised parameter already makes this
    // true. Inside Update the flag leaves only the tag; otherwise "Walk" would count as reached at
    // once and be lowered before the animator had acted on it. The other queries with this flag
    // work the same way.
    return IsCurrentState(TAG_WALK, 0) || (!internalCheckStates_ && Param("Walk"));
}

void UnitMecanimAnimation::Jump() {
    PlayBooledAnim("Jump");
}

bool UnitMecanimAnimation::IsJump() const {
    if (!HasAnimationController()) {
        return false;
    }
    return IsCurrentState(TAG_JUMP, 0) || IsCurrentState(TAG_JUMP, 1) ||
           (!internalCheckStates_ && Param("Jump"));
}

// Raises one turn parameter and leaves the other two alone. Update doesn't lower them, so the
// caller has to end each turn with EndTurn.
void UnitMecanimAnimation::Turn(TurnType turn) {
    if (!HasAnimationController()) {
        return;
    }
    switch (turn) {
        case TurnType::Back:
            animator_->SetBool("TurnBack", true);
            break;
        case TurnType::Right:
            animator_->SetBool("TurnRight", true);
            break;
        case TurnType::Left:
            animator_->SetBool("TurnLeft", true);
            break;
        case TurnType::None:
            break;
    }
}

void UnitMecanimAnimation::EndTurn() {
    SetParam("TurnLeft", false);
    SetParam("TurnRight", false);
    SetParam("TurnBack", false);
}

void UnitMecanimAnimation::SetAttackAngle(float angle) {
    if (HasAnimationController()) {
        // The angle is limited to 45 degrees either way and scaled to [-1, 1]: 22.5 gives 0.5, and
        // 90 gives 1.
        animator_->SetFloat("Aim", std::clamp(angle, -45.0f, 45.0f) / 45.0f);
    }
}

void UnitMecanimAnimation::Attack() {
    // Drops the mark left by the previous attack, so Update waits for the new attack state before
    // it judges "AimSwitch".
    needCheckAimSwitch_ = false;
    PlayBooledAnim("Attack");
    PlayBooledAnim("AimSwitch");
}

bool UnitMecanimAnimation::IsAttack() const {
    if (!HasAnimationController()) {
        return false;
    }
    return IsCurrentState(TAG_ATTACK, 0) || IsCurrentState(TAG_ATTACK, 1) ||
           (!internalCheckStates_ && Param("Attack"));
}

void UnitMecanimAnimation::TakeDamage() {
    // An attack, whether running or just requested, is not interrupted by a hit reaction, and a
    // second hit doesn't restart the first. IsDeath looks at the state alone, so a death requested
    // but not yet reached doesn't block here.
    if (IsAttack() || IsTakeDamage() || IsDeath() || !isSupportTakeDamageAnim) {
        return;
    }
    PlayBooledAnim("TakeDamage");
    // The animator has this long to enter the state; after that Update withdraws the request, so
    // the reaction can't play late.
    takeDamageAnimationTimer_ = TAKE_DAMAGE_ANIM_WAIT_TIME;
}

bool UnitMecanimAnimation::IsTakeDamage() const {
    if (!HasAnimationController()) {
        return false;
    }
    return IsCurrentStateAnyLayer(TAG_TAKE_DAMAGE) || (!internalCheckStates_ && Param("TakeDamage"));
}

void UnitMecanimAnimation::Death() {
    if (HasAnimationController()) {
        // "Death" is not lowered by Update; it stays up until ResetBoolParams. The timer then
        // leads on to "AfterDeath".
        animator_->SetBool("Death", true);
        afterDeathTimer_ = AFTER_DEATH_DELAY;
        return;
    }
    // Without animation data nothing else would play the death-card moment.
    OnDeathCardUse();
}

bool UnitMecanimAnimation::IsDeath() const {
    return HasAnimationController() && IsCurrentState(TAG_DEATH, 0);
}

bool UnitMecanimAnimation::IsAfterDeath() const {
    return HasAnimationController() && IsCurrentState(TAG_AFTER_DEATH, 0);
}

void UnitMecanimAnimation::Spawn() {
    if (!HasAnimationController()) {
        return;
    }
    // Passing false keeps "Idle" from being raised, and the next line lowers one that is already
    // pending, so that the spawn request stands alone.
    SetWeaponMecanim(weapon_, weaponsInHands_[1], false);
    animator_->SetBool("Idle", false);
    animator_->SetBool("Spawn", true);
}

bool UnitMecanimAnimation::IsSpawn() const {
    if (!HasAnimationController()) {
        return false;
    }
    return IsCurrentState(TAG_SPAWN, 0) || (!internalCheckStates_ && Param("Spawn"));
}

bool UnitMecanimAnimation::IsIdle() const {
    return HasAnimationController() && IsCurrentState(TAG_IDLE, 0);
}

// The order matters: "Revive" and "Idle" are themselves among the parameters lowered by
// ResetBoolParams, so they are raised after it. Stopping the timer keeps a pending "AfterDeath"
// from reaching the revived body.
void UnitMecanimAnimation::Reset() {
    ResetBoolParams();
    afterDeathTimer_ = -1.0f;
    SetParam("Revive", true);
    SetParam("Idle", true);
}

void UnitMecanimAnimation::Update() {
    // Placed before the useParams check, so the countdown also runs for units with useParams off.
    // Setting the timer to -1 matters when it lands on exactly 0, which would otherwise pass this
    // test again.
    if (afterDeathTimer_ >= 0.0f && animator_ != nullptr) {
        afterDeathTimer_ -= engine().time().deltaTime();
        if (afterDeathTimer_ <= 0.0f) {
            afterDeathTimer_ = -1.0f;
            animator_->SetBool("AfterDeath", true);
        }
    }
    if (!useParams || animator_ == nullptr) {
        return;
    }
    // From here on the queries look at states only, so each test below means that the animator has
    // really taken the request up.
    internalCheckStates_ = true;
    if (Param("AimSwitch")) {
        // "AimSwitch" stays up while the attack is awaited and until 0.9 of its length: at 0.3 it
        // is kept, at 0.95 it is lowered. needCheckAimSwitch_ remembers that the attack was seen,
        // so if it ends between two updates, t falls back to 1 and the parameter is still lowered.
        if (IsAttack() || needCheckAimSwitch_) {
            const auto current = animator_->GetCurrentAnimatorStateInfo(0);
            const auto next = animator_->GetNextAnimatorStateInfo(0);
            const float t = current.tagHash == TAG_ATTACK ? current.normalizedTime
                            : next.tagHash == TAG_ATTACK  ? next.normalizedTime
                                                          : 1.0f;
            needCheckAimSwitch_ = true;
            animator_->SetBool("AimSwitch", t <= 0.9f);
        } else {
            animator_->SetBool("AimSwitch", true);
        }
    }
    if (Param("Attack") && IsAttack()) {
        animator_->SetBool("Attack", false);
    }
    if (Param("TakeDamage")) {
        if (IsTakeDamage()) {
            animator_->SetBool("TakeDamage", false);
            takeDamageAnimationTimer_ = 0.0f;
        } else {
            // Not reached yet: the request is given up when the wait runs out.
            takeDamageAnimationTimer_ -= engine().time().deltaTime();
            if (takeDamageAnimationTimer_ <= 0.0f) {
                animator_->SetBool("TakeDamage", false);
            }
        }
    }
    if (Param("Revive") && IsCurrentState(TAG_IDLE, 0)) {
        animator_->SetBool("Revive", false);
    }
    // Tests the next state alone, so "Idle" is lowered during a transition into idle. A unit
    // already standing idle keeps the request up until such a transition.
    if (Param("Idle") && IsNextState(TAG_IDLE, 0)) {
        animator_->SetBool("Idle", false);
    }
    if (Param("Spawn") && IsSpawn()) {
        animator_->SetBool("Spawn", false);
    }
    if (Param("Walk") && IsWalk()) {
        animator_->SetBool("Walk", false);
    }
    // Has to be reset before leaving, or callers outside would no longer see pending requests.
    internalCheckStates_ = false;
}

// A second look later in the frame. "Jump" is lowered only here, while "TakeDamage" is also
// handled in Update and is left alone here while "Death" is up.
void UnitMecanimAnimation::LateUpdate() {
    if (!useParams || animator_ == nullptr) {
        return;
    }
    internalCheckStates_ = true;
    if (Param("TakeDamage") && !Param("Death") && IsTakeDamage()) {
        animator_->SetBool("TakeDamage", false);
        takeDamageAnimationTimer_ = 0.0f;
    }
    if (Param("Jump") && IsJump()) {
        animator_->SetBool("Jump", false);
    }
    internalCheckStates_ = false;
}

void UnitMecanimAnimation::OnHitSpawnBullet() {
    if (!GameLogic::IsExists()) {
        return;
    }
    // While the logic processor isn't working, the weapon fires from here, towards a point 10
    // units ahead of the unit. The event is sent in both cases.
    if (!GameLogic::Instance()->LogicProcessorIsWorking() && weapon_ != nullptr) {
        weapon_->SpawnBullet(transform().position() + transform().forward() * 10.0f, true);
    }
    Send(GameLogic::Events::HitSpawnBullet, OwnUnit());
}

void UnitMecanimAnimation::OnHit() {
    Send(GameLogic::Events::Hit, OwnUnit());
}

void UnitMecanimAnimation::OnHitCollider() {
    Send(GameLogic::Events::HitCollider, OwnUnit());
}

void UnitMecanimAnimation::OnJump() {
    Send(GameLogic::Events::Jump, GameLogic::EventArg{});
}

// Sent only for a unit whose server unit holds a death card, and with the unit's id as argument,
// where the hit events carry the unit itself.
void UnitMecanimAnimation::OnDeathCardUse() {
    IUnit* unit = OwnUnit();
    if (unit != nullptr && unit->GetServerUnit() != nullptr && unit->GetServerUnit()->deathCard != nullptr) {
        Send(GameLogic::Events::Death, unit->GetId());
    }
}

bool UnitMecanimAnimation::BodyMayDisappear() const {
    if (onDeathDisappearEffect == nullptr) {
        return false;
    }
    const IUnit* unit = OwnUnit();
    // A body without a unit or without a server unit may disappear; only a known main hero is
    // refused.
    return unit == nullptr || unit->GetServerUnit() == nullptr || !unit->GetServerUnit()->IsMainHero();
}

void UnitMecanimAnimation::OnDeathDisappearEffect() {
    if (BodyMayDisappear()) {
        onDeathDisappearEffect->StartDisappear();
    }
}

void UnitMecanimAnimation::OnDisappearMeshEffect(int param) {
    if (BodyMayDisappear()) {
        onDeathDisappearEffect->StartDisappearByIndex(param);
    }
    // Runs even when the effect was refused, so "PrevHealth" catches up with "Health" either way.
    UpdateHealthPercent();
}

void UnitMecanimAnimation::OnAppearMeshEffect(int param) {
    if (BodyMayDisappear()) {
        onDeathDisappearEffect->RestoreByIndex(param);
    }
    UpdateHealthPercent();
}

void UnitMecanimAnimation::OnHitEffect() {
    // Hit effects are placed by the card-use effects controller through the view for now.
}

}  // namespace BrasskeepClient
