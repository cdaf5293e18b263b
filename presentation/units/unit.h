#pragma once
// Unit: the client view of one battle unit, bound to one rules unit of the client's level copy.
// Design note.
//
// - The rules unit decides and reports; the view listens to it (ServerUnit::IUnitEventsListener)
//   and follows: health display and damage numbers, the take-damage and death animations, the
//   cell it stands on. The driver's few writes (cell, facing, a used card, an equip, a reload)
//   go to the rules unit through the view.
// - The view looks at its rules unit, which its level owns and keeps alive for as long as the
//   level lives; it stops listening when it is unbound or destroyed. Its scene cell is looked at
//   through an ObjectRef.
// - Placed views carry their scene fields (questObjectId, team) until they are bound; binding
//   takes the rules unit's values.

#include <array>
#include <cstdint>
#include <string>

#include "battle/views/i_unit.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace BrasskeepClient {

class Health;
class CellMap;
class UnitAnimation;

// The level's cell map: the battle driver's while there is one, the scene's first otherwise, so
// the views need not search the whole scene for it each time.
CellMap* SceneMap(const Platform::Engine& engine);

class Unit final : public Platform::Component,
                   public IUnit,
                   public BrasskeepServer::ServerUnit::IUnitEventsListener {
  public:
    static constexpr const char* WEAPON_HOLDER = "WeaponHolder";
    static constexpr const char* HIT_POINT = "HitPoint";
    static constexpr const char* NO_AMMO_TEXT = "unit_popup_no_ammo";
    static constexpr const char* FULL_AMMO_TEXT = "unit_popup_full_ammo";

    int questObjectId = 0;
    int team = 0;
    bool autoTakeDamage = true;
    bool dontDestroyModelAfterDeath = false;

    Unit();
    Unit(const Unit& other);
    Unit& operator=(const Unit&) = delete;
    ~Unit() override;
    void OnDestroy() override;
    void Update() override;

    // IUnit
    std::int32_t GetId() const override { return unit_ != nullptr ? unit_->id : 0; }
    Cell* GetCell() const override { return cell_.Get(); }
    std::int32_t GetTeam() const override { return team; }
    std::int32_t GetQuestObjectId() const override { return questObjectId; }
    std::int32_t GetSize() const override { return unit_ != nullptr ? unit_->size : 1; }
    bool GetAutoTakeDamage() const override { return autoTakeDamage; }
    void SetAutoTakeDamage(bool value) override { autoTakeDamage = value; }
    void SetUnit(ServerUnit* unit) override;
    ServerUnit* GetServerUnit() const override { return unit_; }
    void SetCell(Cell* cell) override;
    void SetIsCurrentUnit(bool value) override { isCurrent_ = value; }
    bool IsCurrentUnit() const override { return isCurrent_; }
    void PrepareForTurn() override;
    void EndTurn() override {}
    bool CanPerformAction() const override { return unit_ != nullptr && unit_->CanPerformAction(); }
    std::int32_t GetActionPoints() const override { return unit_ != nullptr ? unit_->GetActionPoints() : 0; }
    bool IsDead() const override { return unit_ != nullptr && unit_->IsDead(); }
    bool IsAfterDeath() const override;
    bool IsMainHero() const override { return unit_ != nullptr && unit_->IsMainHero(); }
    bool IsControllerByAi() const override { return unit_ != nullptr && unit_->IsControllerByAi(); }
    bool IsEnemy() const override;
    bool IsMovable() const override { return unit_ != nullptr && unit_->IsMovable(); }
    void CardUsed(int cardIndex, std::uint8_t action, int actionPoints) override;
    void RemoveStatus(int statusId) override;
    void SetDirection(Direction direction) override;
    Direction GetDirection() const override { return unit_ != nullptr ? unit_->direction : Direction::Up; }
    void RotateByCurrentDirection() override;
    void Rotate(const Platform::Transform* target, bool withAnim, bool force) override;
    bool IsRotate() const override { return rotating_; }
    Platform::Transform& GetTransform() override { return transform(); }
    // The model's "HitPoint" object.
    Platform::Transform* GetHitPoint() override;
    IHealth* GetHealth() override;
    IUnitAnimation* GetAnimation() override;
    float GetRagePercent() const override { return unit_ != nullptr ? unit_->GetRagePercent() : 0.0f; }
    CardRecord GetCardFromHand(int index) const override;
    CardRecord GetCardFromEquipment(int slot) const override;
    const std::array<ServerUnit::EquipmentSlot, ServerUnit::EQUIPMENT_SIZE>* GetEquipment() const override;
    int GetCurrentWeaponSlot() const override { return currentWeaponSlot_; }
    void SetCurrentWeaponSlot(int slotIndex) override;
    bool CanUseEquipment(int slotIndex) const override;
    bool CanReload(int equipSlotId) const override;
    bool CanReloadMainWeapon() const override { return CanReload(1); }
    void Equip(CardRecord card, int equipSlotId) override;
    void Reload(int equipSlotId) override;
    void NoAmmoMessage() override { ShowPopup(NO_AMMO_TEXT); }
    void FullAmmoMessage() override { ShowPopup(FULL_AMMO_TEXT); }
    bool IsUsingWeapon() const override { return unit_ != nullptr && unit_->IsUsingWeapon(); }
    void UseWeapon(const BrasskeepServer::GameData::CardData* card) override;
    void EndUseWeapon() override;
    IWeapon* GetWeapon(bool useAnimation) override;
    void SetCurrentLogic(AbstractLogic* logic) override { currentLogic_ = logic; }
    AbstractLogic* GetCurrentLogic() const override { return currentLogic_; }
    void ShowHUD(bool visible) override { hudVisible_ = visible; }
    void SetHighlightVisible(bool visible) override { highlightVisible_ = visible; }
    bool IsHighlightVisible() const override { return highlightVisible_; }
    void ShowReadyToAttack(bool /*value*/) override {}
    void ShowIsTarget(bool value) override { isTarget_ = value; }
    void ShowTargetDamage(bool value, int minDamage, int maxDamage) override;
    bool DontDestroyModelAfterDeath() const override { return dontDestroyModelAfterDeath; }
    void SetMainTargetEffect(Platform::GameObject* marker) override { mainTargetEffect_ = marker; }

    // Plays the death pose at once; the engine calls it by name (IUnit::FORCE_DEATH_ANIM).
    void ForceDeathAnim();

    // What the view shows, for whoever draws it.
    bool IsHUDVisible() const { return hudVisible_; }
    bool IsShownAsTarget() const { return isTarget_; }
    bool IsTargetDamageShown() const { return targetDamageShown_; }
    const std::string& LastPopup() const { return lastPopup_; }
    Platform::GameObject* MainTargetEffect() const { return mainTargetEffect_.Get(); }
    IWeapon* WeaponInHand() const { return weaponInHand_; }

    // ServerUnit::IUnitEventsListener
    void OnDamageReceived(int damage, ServerUnit* user, const BrasskeepServer::GameData::CardData* card,
                          int missDamagePercent) override;
    void OnHealReceived(int damage, ServerUnit* user,
                        const BrasskeepServer::GameData::CardData* card) override;
    void OnDeath() override;
    void OnActionPointsChanged(int /*value*/) override {}
    void AccessoryAdded(int /*accesoryIndex*/) override {}
    void OnDefenceChange(int /*defencePonits*/) override {}
    void OnRevived() override;
    void OnSetStats() override { RefreshHealth(); }
    void OnEquipmentDestroyed() override {}
    void OnStatusAdd(const BrasskeepServer::Status& /*status*/) override {}
    void OnStatusRemove(const BrasskeepServer::Status* /*status*/) override {}
    void OnSetCell() override;

  private:
    void Unbind();
    void RefreshHealth();
    void Place();
    void ShowPopup(const std::string& key);
    Platform::GameObject* FindWeaponHolder() const;

    ServerUnit* unit_ = nullptr;  // the level's; looks only
    Platform::ObjectRef<Cell> cell_;
    AbstractLogic* currentLogic_ = nullptr;  // the processor's; cleared by the logic itself
    IWeapon* weaponInHand_ = nullptr;        // a scene weapon template; looks only
    Platform::ObjectRef<Platform::GameObject> mainTargetEffect_;
    int currentWeaponSlot_ = 1;
    bool isCurrent_ = false;
    bool hudVisible_ = true;
    bool highlightVisible_ = true;
    bool isTarget_ = false;
    // The attack preview's damage, apart from the range view's target mark.
    bool targetDamageShown_ = false;
    std::string lastPopup_;
    // A turn in progress: from and to (yaw degrees) over rotateTime.
    bool rotating_ = false;
    float rotateFrom_ = 0.0f;
    float rotateTo_ = 0.0f;
    float rotateTime_ = 0.0f;
    float rotateElapsed_ = 0.0f;
};

// A new unit view for a unit template, as a root of the active scene: the view, its health
// display, its animation, a collider on the "Units" layer, a chest point, a hit point and a weapon
// holder.
// Null when the units table has no such template.
Unit* CreateUnitView(Platform::Engine& engine, std::int32_t unitDataId, const std::string& name);
// Gives a view the parts it lacks of the above (a placed view carries only its scene fields).
void CompleteUnitView(Unit& view);

}  // namespace BrasskeepClient
