#pragma once
// The client view of one battle unit, bound to one rules unit of the client's level copy. The
// rules unit decides; the view shows it and forwards the driver's few writes (cell, facing, a used
// card, an equip) to it.

#include <array>
#include <cstdint>

#include "rules/units/server_unit.h"

namespace Platform {
class GameObject;
class Transform;
}  // namespace Platform

namespace BrasskeepClient {

class AbstractLogic;
class Cell;
class IHealth;
class IUnitAnimation;
class IWeapon;

class IUnit {
  public:
    using ServerUnit = BrasskeepServer::ServerUnit;
    using Direction = BrasskeepServer::ServerUnit::Direction;
    using CardRecord = BrasskeepServer::ServerUnit::CardRecord;

    // The name the engine calls after a delay: plays the death pose at once.
    static constexpr const char* FORCE_DEATH_ANIM = "ForceDeathAnim";

    virtual ~IUnit() = default;

    // Its rules unit's id; 0 before binding.
    virtual std::int32_t GetId() const = 0;
    virtual Cell* GetCell() const = 0;
    virtual std::int32_t GetTeam() const = 0;
    virtual std::int32_t GetQuestObjectId() const = 0;
    // Its rules unit's size, 1 without one.
    virtual std::int32_t GetSize() const = 0;
    // The view plays its take-damage animation by itself when damaged.
    virtual bool GetAutoTakeDamage() const = 0;
    virtual void SetAutoTakeDamage(bool value) = 0;

    // Binds the view: listens to the rules unit and takes over its health, team, quest object id,
    // cell and facing. Null unbinds.
    virtual void SetUnit(ServerUnit* unit) = 0;
    virtual ServerUnit* GetServerUnit() const = 0;
    // Also moves the rules unit; null takes both off the grid.
    virtual void SetCell(Cell* cell) = 0;
    virtual void SetIsCurrentUnit(bool value) = 0;
    virtual bool IsCurrentUnit() const = 0;
    virtual void PrepareForTurn() = 0;
    virtual void EndTurn() = 0;
    virtual bool CanPerformAction() const = 0;
    virtual std::int32_t GetActionPoints() const = 0;

    virtual bool IsDead() const = 0;
    // Dead, and the death animation is over.
    virtual bool IsAfterDeath() const = 0;
    virtual bool IsMainHero() const = 0;
    virtual bool IsControllerByAi() const = 0;
    // Not of the local player's team; false without a battle driver.
    virtual bool IsEnemy() const = 0;
    virtual bool IsMovable() const = 0;

    // The rules unit pays the points and gives up the card.
    virtual void CardUsed(int cardIndex, std::uint8_t action, int actionPoints) = 0;
    virtual void RemoveStatus(int statusId) = 0;

    virtual void SetDirection(Direction direction) = 0;
    virtual Direction GetDirection() const = 0;
    // Turns the model to the rules unit's facing at once.
    virtual void RotateByCurrentDirection() = 0;
    // Turns toward the transform's position; nothing for null.
    virtual void Rotate(const Platform::Transform* target, bool withAnim, bool force) = 0;
    virtual bool IsRotate() const = 0;
    virtual Platform::Transform& GetTransform() = 0;
    // The point shots at this unit aim at; null when the model has none.
    virtual Platform::Transform* GetHitPoint() = 0;

    // Null without one.
    virtual IHealth* GetHealth() = 0;
    virtual IUnitAnimation* GetAnimation() = 0;
    virtual float GetRagePercent() const = 0;

    // Null for an empty or missing slot.
    virtual CardRecord GetCardFromHand(int index) const = 0;
    virtual CardRecord GetCardFromEquipment(int slot) const = 0;
    virtual const std::array<ServerUnit::EquipmentSlot, ServerUnit::EQUIPMENT_SIZE>* GetEquipment() const = 0;
    virtual int GetCurrentWeaponSlot() const = 0;
    // A slot outside the unit's equipment is ignored.
    virtual void SetCurrentWeaponSlot(int slotIndex) = 0;
    virtual bool CanUseEquipment(int slotIndex) const = 0;
    virtual bool CanReload(int equipSlotId) const = 0;
    virtual bool CanReloadMainWeapon() const = 0;
    virtual void Equip(CardRecord card, int equipSlotId) = 0;
    virtual void Reload(int equipSlotId) = 0;
    virtual void NoAmmoMessage() = 0;
    virtual void FullAmmoMessage() = 0;

    virtual bool IsUsingWeapon() const = 0;
    virtual void UseWeapon(const BrasskeepServer::GameData::CardData* card) = 0;
    virtual void EndUseWeapon() = 0;
    // With useAnimation the weapon its animation holds, else (or without one) the one in hand.
    virtual IWeapon* GetWeapon(bool useAnimation) = 0;

    // The client logic now driving the view; null clears.
    virtual void SetCurrentLogic(AbstractLogic* logic) = 0;
    virtual AbstractLogic* GetCurrentLogic() const = 0;

    virtual void ShowHUD(bool visible) = 0;
    virtual void SetHighlightVisible(bool visible) = 0;
    virtual bool IsHighlightVisible() const = 0;
    virtual void ShowReadyToAttack(bool value) = 0;
    virtual void ShowIsTarget(bool value) = 0;
    virtual void ShowTargetDamage(bool value, int minDamage, int maxDamage) = 0;

    virtual bool DontDestroyModelAfterDeath() const = 0;
    virtual void SetMainTargetEffect(Platform::GameObject* marker) = 0;

  protected:
    IUnit() = default;
    IUnit(const IUnit&) = default;
    IUnit& operator=(const IUnit&) = default;
};

}  // namespace BrasskeepClient
