/*
 * Connects rules units to the client's view interfaces without real models or clips. A unit view
 * subscribes to its rules unit, and a damage report passes from there into the health queue, the
 * hurt clip and a TakeDamage event. Time passes only through the animation's Tick, which also
 * sends the Hit events of an attack. A test has to give the view an animation before damage or
 * death is looked at, since the pointer starts null.
 */
#pragma once
// Unit views for the logic tests: a unit view bound to a rules unit of the client copy, with an
// animation whose clips last as long as a test says and send their moments on time, and a health
// display that queues one number per damage the rules unit reports.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "battle/cells/cell.h"
#include "battle/cells/cell_map.h"
#include "battle/logic/game_logic_events.h"
#include "battle/views/i_health.h"
#include "battle/views/i_unit.h"
#include "battle/views/i_unit_animation.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "rules/level/level_data.h"

namespace BrasskeepTest {

using SendLogicEvent =
    std::function<void(BrasskeepClient::GameLogicEvents, BrasskeepClient::GameLogicEventArgs)>;

// Damage waits in queue until ManualDamageSpawn moves the oldest number to shown. With 5 and 3
// queued, one call shows 5 and leaves 3. The displayed health does not depend on this queue.
class FakeHealth final : public BrasskeepClient::IHealth {
  public:
    int GetDisplayedHealth() const override { return displayed; }
    void SetHealth(int /*maxHealth*/, int currentHealth) override { displayed = currentHealth; }
    // Only recorded: a held display still releases a number when ManualDamageSpawn is called.
    void SetDamageManualSpawn(bool value, int /*unitId*/) override { held = value; }
    void ManualDamageSpawn(int /*unitId*/) override {
        // A call with nothing waiting is ignored, so shown never holds more numbers than were
        // queued.
        if (!queue.empty()) {
            shown.push_back(queue.front());
            queue.erase(queue.begin());
        }
    }
    int GetDamageQueueCount() const override { return static_cast<int>(queue.size()); }
    // Waiting numbers are dropped without reaching shown.
    void ClearDamageQueue() override { queue.clear(); }

    int displayed = 0;
    bool held = false;
    std::vector<int> queue;  // numbers waiting to be shown
    std::vector<int> shown;
};

// Clips run on frame time: Tick moves them on and sends the attack's moments as they pass.
class FakeAnimation final : public Platform::Component, public BrasskeepClient::IUnitAnimation {
  public:
    UnitType GetUnitType() const override { return UnitType::Mecanim; }
    float GetMoveSpeed() const override { return moveSpeed; }
    void SetMoveSpeed(float value) override { moveSpeed = value; }
    float GetJumpTime() const override { return jumpTime; }
    void SetJumpTime(float value) override { jumpTime = value; }
    float GetRotateTime() const override { return rotateTime; }
    void SetRotateTime(float value) override { rotateTime = value; }
    float GetFullRotateTime() const override { return fullRotateTime; }
    void SetFullRotateTime(float value) override { fullRotateTime = value; }

    void Walk(bool walk) override { walking = walk; }
    bool IsWalk() const override { return walking; }
    bool IsJump() const override { return false; }
    bool IsDeath() const override { return deathLeft > 0.0f; }
    bool IsTakeDamage() const override { return takeDamageLeft > 0.0f; }
    // Zero counts as running, so an attack is active from the call to Attack, before the first
    // Tick.
    bool IsAttack() const override { return attackTime >= 0.0f; }
    bool IsSpawn() const override { return false; }

    void SetAttackAngle(float /*angle*/) override {}
    void Attack() override {
        // Calling this during an attack restarts the clip from zero, and its hit moments can be
        // sent again.
        attackTime = 0.0f;
        ++attacks;
    }
    void SetDamageWeapon(BrasskeepClient::IWeapon* /*weapon*/) override {}
    void TakeDamage() override {
        // Sets the full length rather than adding to it, so a second blow during the clip restarts
        // it.
        takeDamageLeft = takeDamageLength;
        ++takeDamages;
    }
    void Death() override { deathLeft = deathLength; }
    void Spawn() override {}
    void OnHitEffect() override {}
    Platform::Animator* GetAnimator() const override { return nullptr; }
    void TurnOffMesh() override {}
    void TurnOnMesh() override {}

    // One frame of dt seconds; an attack's hit moments reach the logics through send.
    void Tick(float dt, BrasskeepClient::IUnit* self, const SendLogicEvent& send) {
        // Both countdowns come before the early return below, because they must run on when no
        // attack does.
        takeDamageLeft = std::max(0.0f, takeDamageLeft - dt);
        deathLeft = std::max(0.0f, deathLeft - dt);
        if (attackTime < 0.0f) {
            return;
        }
        const float before = attackTime;
        attackTime += dt;
        attackElapsed = attackTime;
        for (const float hit : hitsAt) {
            // A moment is sent on the frame that passes or reaches it, so once per attack. With
            // frames of 0.1 and a hit at 0.25, the step from 0.2 to 0.3 sends it. A long frame
            // sends several, in list order. A hit at 0 is not sent, since the first frame already
            // starts at 0.
            if (before < hit && attackTime >= hit) {
                send(BrasskeepClient::GameLogicEvents::Hit, self);
            }
        }
        // Checked after the hits, so a moment at the very end of the clip is still sent. The clock
        // then goes below zero, while attackElapsed keeps the time reached, which can exceed
        // attackLength by part of a frame.
        if (attackTime >= attackLength) {
            attackTime = -1.0f;
        }
    }

    float moveSpeed = DEFAULT_MOVE_SPEED;
    float jumpTime = DEFAULT_JUMP_TIME;
    float rotateTime = DEFAULT_ROTATE_TIME;
    float fullRotateTime = DEFAULT_FULL_ROTATE_TIME;
    bool walking = false;
    float attackLength = 1.0f;
    // Seconds from the start of the attack; an empty list means an attack without Hit events.
    std::vector<float> hitsAt;
    float takeDamageLength = 0.3f;
    float deathLength = 0.5f;
    float attackTime = -1.0f;    // below 0: no attack runs
    float attackElapsed = 0.0f;  // of the last attack, kept after it ended
    float takeDamageLeft = 0.0f;
    float deathLeft = 0.0f;
    int attacks = 0;
    int takeDamages = 0;
};

// Reads its state from the bound rules unit and falls back to neutral answers, such as id 0 and
// team 0, when there is none. The rules unit is not owned.
class FakeUnit final : public Platform::Component,
                       public BrasskeepClient::IUnit,
                       public BrasskeepServer::ServerUnit::IUnitEventsListener {
  public:
    ~FakeUnit() override {
        // The rules unit holds a pointer to this view, which must be withdrawn before the view
        // goes. It therefore has to be alive still, or detached earlier with SetUnit(nullptr).
        if (unit_ != nullptr) {
            unit_->Unsubscribe(this);
        }
    }

    // Binds to the rules unit, standing on its cell of the map.
    void Bind(ServerUnit& unit, BrasskeepClient::CellMap& map, SendLogicEvent send) {
        map_ = &map;
        send_ = std::move(send);
        SetUnit(&unit);
        if (unit.GetCell() != nullptr) {
            // Set directly and not through SetCell, so binding leaves cellChanges at 0 and does
            // not place the rules unit again on the cell it already has. A rules unit without a
            // cell leaves the view's cell and position as they were.
            cell_ = map.GetCell(unit.GetCell()->i, unit.GetCell()->j);
            if (cell_ != nullptr) {
                transform().SetPosition(cell_->position);
            }
        }
    }

    std::int32_t GetId() const override { return unit_ != nullptr ? unit_->id : 0; }
    BrasskeepClient::Cell* GetCell() const override { return cell_; }
    std::int32_t GetTeam() const override { return unit_ != nullptr ? unit_->team : 0; }
    std::int32_t GetQuestObjectId() const override { return 0; }
    std::int32_t GetSize() const override { return 1; }
    bool GetAutoTakeDamage() const override { return autoTakeDamage; }
    void SetAutoTakeDamage(bool value) override { autoTakeDamage = value; }

    void SetUnit(ServerUnit* unit) override {
        // The old subscription goes first, so a replaced unit no longer reports here and binding
        // the same unit twice leaves one subscription.
        if (unit_ != nullptr) {
            unit_->Unsubscribe(this);
        }
        unit_ = unit;
        if (unit_ != nullptr) {
            unit_->Subscribe(this);
            // Starts from the unit's current health; otherwise 0 would be displayed until the
            // first damage.
            health.displayed = unit_->health;
        }
    }
    ServerUnit* GetServerUnit() const override { return unit_; }
    void SetCell(BrasskeepClient::Cell* cell) override {
        cell_ = cell;
        ++cellChanges;
        if (unit_ != nullptr) {
            // Client and rules cells are different objects, matched by the same i and j. A null
            // cell takes the rules unit off its cell too, while the view's position stays where it
            // was.
            unit_->SetCell(cell != nullptr ? unit_->GetLevelData().GetCell(cell->i, cell->j) : nullptr);
        }
        if (cell != nullptr) {
            transform().SetPosition(cell->position);
        }
    }
    void SetIsCurrentUnit(bool /*value*/) override {}
    bool IsCurrentUnit() const override { return false; }
    void PrepareForTurn() override {}
    void EndTurn() override {}
    bool CanPerformAction() const override { return true; }
    std::int32_t GetActionPoints() const override { return unit_ != nullptr ? unit_->GetActionPoints() : 0; }

    bool IsDead() const override { return unit_ != nullptr && unit_->IsDead(); }
    // True once the rules unit is dead and no death clip runs. OnDeath below starts no clip, so
    // until something calls Death on the animation this is true as soon as the unit dies.
    bool IsAfterDeath() const override { return IsDead() && !animation->IsDeath(); }
    bool IsMainHero() const override { return unit_ != nullptr && unit_->IsMainHero(); }
    bool IsControllerByAi() const override { return false; }
    // Team 0 is the friendly side, so an unbound view is not an enemy.
    bool IsEnemy() const override { return GetTeam() != 0; }
    bool IsMovable() const override { return unit_ != nullptr && unit_->IsMovable(); }

    void CardUsed(int /*cardIndex*/, std::uint8_t /*action*/, int /*actionPoints*/) override {}
    void RemoveStatus(int /*statusId*/) override {}

    void SetDirection(Direction direction) override {
        if (unit_ != nullptr) {
            unit_->SetDirection(direction);
        }
    }
    Direction GetDirection() const override { return unit_ != nullptr ? unit_->direction : Direction::Up; }
    void RotateByCurrentDirection() override {}
    void Rotate(const Platform::Transform* target, bool /*withAnim*/, bool /*force*/) override {
        if (target != nullptr) {
            // Counts requests that name a target. Nothing turns, and IsRotate stays false, so no
            // logic has to wait for a rotation.
            ++rotations;
        }
    }
    bool IsRotate() const override { return false; }
    Platform::Transform& GetTransform() override { return transform(); }
    Platform::Transform* GetHitPoint() override { return hitPoint; }

    BrasskeepClient::IHealth* GetHealth() override { return &health; }
    BrasskeepClient::IUnitAnimation* GetAnimation() override { return animation; }
    float GetRagePercent() const override { return 0.0f; }

    CardRecord GetCardFromHand(int /*index*/) const override { return nullptr; }
    CardRecord GetCardFromEquipment(int /*slot*/) const override { return nullptr; }
    const std::array<ServerUnit::EquipmentSlot, ServerUnit::EQUIPMENT_SIZE>* GetEquipment() const override {
        // Points at the rules unit's own equipment, so it must not be kept beyond that unit's
        // life.
        return unit_ != nullptr ? &unit_->GetEquipment() : nullptr;
    }
    int GetCurrentWeaponSlot() const override { return 0; }
    void SetCurrentWeaponSlot(int /*slotIndex*/) override {}
    bool CanUseEquipment(int /*slotIndex*/) const override { return true; }
    bool CanReload(int /*equipSlotId*/) const override { return true; }
    bool CanReloadMainWeapon() const override { return true; }
    void Equip(CardRecord card, int equipSlotId) override {
        if (unit_ != nullptr) {
            unit_->Equip(card, equipSlotId);
        }
    }
    void Reload(int equipSlotId) override {
        if (unit_ != nullptr) {
            unit_->Reload(equipSlotId);
        }
    }
    void NoAmmoMessage() override {}
    void FullAmmoMessage() override {}

    bool IsUsingWeapon() const override { return weapon != nullptr; }
    void UseWeapon(const BrasskeepServer::GameData::CardData* /*card*/) override {}
    void EndUseWeapon() override {}
    BrasskeepClient::IWeapon* GetWeapon(bool /*useAnimation*/) override { return weapon; }

    void SetCurrentLogic(BrasskeepClient::AbstractLogic* logic) override { logic_ = logic; }
    BrasskeepClient::AbstractLogic* GetCurrentLogic() const override { return logic_; }

    void ShowHUD(bool /*visible*/) override {}
    void SetHighlightVisible(bool visible) override { highlight = visible; }
    bool IsHighlightVisible() const override { return highlight; }
    void ShowReadyToAttack(bool /*value*/) override {}
    void ShowIsTarget(bool /*value*/) override {}
    void ShowTargetDamage(bool /*value*/, int /*minDamage*/, int /*maxDamage*/) override {}
    bool DontDestroyModelAfterDeath() const override { return false; }
    void SetMainTargetEffect(Platform::GameObject* /*marker*/) override {}

    // The rules unit's reports.
    void OnDamageReceived(int damage, ServerUnit* /*user*/,
                          const BrasskeepServer::GameData::CardData* /*card*/,
                          int /*missDamagePercent*/) override {
        // The queue and displayed health are updated before the event goes out, so a handler of
        // TakeDamage already sees this number waiting.
        health.queue.push_back(damage);
        health.displayed = unit_->health;
        // When this is off, the damage is still queued and reported, but the hurt clip waits for
        // someone to call TakeDamage.
        if (autoTakeDamage) {
            animation->TakeDamage();
        }
        // Empty if the unit was attached with SetUnit alone; calling an empty std::function would
        // throw.
        if (send_) {
            send_(BrasskeepClient::GameLogicEvents::TakeDamage, this);
        }
    }
    void OnHealReceived(int /*damage*/, ServerUnit* /*user*/,
                        const BrasskeepServer::GameData::CardData* /*card*/) override {}
    void OnDeath() override {}
    void OnActionPointsChanged(int /*value*/) override {}
    void AccessoryAdded(int /*accesoryIndex*/) override {}
    void OnDefenceChange(int /*defencePonits*/) override {}
    void OnRevived() override {}
    void OnSetStats() override {}
    void OnEquipmentDestroyed() override {}
    void OnStatusAdd(const BrasskeepServer::Status& /*status*/) override {}
    void OnStatusRemove(const BrasskeepServer::Status* /*status*/) override {}
    void OnSetCell() override {}

    FakeHealth health;
    // Not owned, and used unchecked by IsAfterDeath for a dead unit and by OnDamageReceived while
    // autoTakeDamage is on.
    FakeAnimation* animation = nullptr;
    BrasskeepClient::IWeapon* weapon = nullptr;
    Platform::Transform* hitPoint = nullptr;
    bool autoTakeDamage = true;
    bool highlight = true;
    int rotations = 0;
    // Counts every SetCell call, including those with null or with the cell already held.
    int cellChanges = 0;

  private:
    ServerUnit* unit_ = nullptr;
    BrasskeepClient::Cell* cell_ = nullptr;
    BrasskeepClient::CellMap* map_ = nullptr;
    SendLogicEvent send_;
    BrasskeepClient::AbstractLogic* logic_ = nullptr;
};

}  // namespace BrasskeepTest
