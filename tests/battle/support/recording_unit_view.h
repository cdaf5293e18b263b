/*
 * Stands in for a unit on the battlefield: tests set its public fields, hand it to battle code
 * through the unit interface and then read back what was shown. The setters for the rules unit,
 * the cell and the weapon slot write the same fields the getters read. Target, damage, ready and
 * ammo calls are appended to one list, so their order can be compared across kinds. The remaining
 * members give fixed answers or do nothing.
 */
#pragma once
// A unit view that only records what the overlays and the turn controller show on it, for tests of
// the battle client without the presentation's views. Its rules unit, cell, team and action points
// are whatever the test sets.

#include <string>
#include <vector>

#include "battle/views/i_unit.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace BrasskeepTest {

// It is a scene component as well as a unit, so it has to sit on a game object for its transform
// to exist.
class RecordingUnitView : public Platform::Component, public BrasskeepClient::IUnit {
  public:
    // Plain pointers that the view does not own; the test keeps the unit and the cell alive while
    // they are set here.
    ServerUnit* unit = nullptr;
    BrasskeepClient::Cell* cell = nullptr;
    std::int32_t team = 0;
    // Independent of team: a test that needs an enemy sets this flag, as a different team number
    // does not change IsEnemy.
    bool enemy = false;
    int actionPoints = 2;
    int weaponSlot = 1;
    // Every show call, in order: "target on", "damage 3..5", "damage off", "ready on"...
    std::vector<std::string> shown;

    // Without a rules unit the id is 0, so two views left unset share the same id.
    std::int32_t GetId() const override { return unit != nullptr ? unit->id : 0; }
    BrasskeepClient::Cell* GetCell() const override { return cell; }
    std::int32_t GetTeam() const override { return team; }
    std::int32_t GetQuestObjectId() const override { return 0; }
    std::int32_t GetSize() const override { return 1; }
    bool GetAutoTakeDamage() const override { return false; }
    void SetAutoTakeDamage(bool) override {}
    void SetUnit(ServerUnit* u) override { unit = u; }
    ServerUnit* GetServerUnit() const override { return unit; }
    void SetCell(BrasskeepClient::Cell* c) override { cell = c; }
    void SetIsCurrentUnit(bool) override {}
    bool IsCurrentUnit() const override { return false; }
    void PrepareForTurn() override {}
    void EndTurn() override {}
    // Follows the field: the default of 2 allows an action, and a test sets 0 to forbid it.
    // Nothing in the view spends points.
    bool CanPerformAction() const override { return actionPoints > 0; }
    std::int32_t GetActionPoints() const override { return actionPoints; }
    // Fixed, whatever the state of the rules unit, so a test cannot make this view dead through
    // its unit.
    bool IsDead() const override { return false; }
    bool IsAfterDeath() const override { return false; }
    bool IsMainHero() const override { return false; }
    bool IsControllerByAi() const override { return false; }
    bool IsEnemy() const override { return enemy; }
    bool IsMovable() const override { return true; }
    void CardUsed(int, std::uint8_t, int) override {}
    void RemoveStatus(int) override {}
    void SetDirection(Direction) override {}
    Direction GetDirection() const override { return Direction::Up; }
    void RotateByCurrentDirection() override {}
    void Rotate(const Platform::Transform*, bool, bool) override {}
    bool IsRotate() const override { return false; }
    // Joins the two bases: the interface's transform is that of the game object the component sits
    // on.
    Platform::Transform& GetTransform() override { return transform(); }
    // No hit point, health, animation or weapon is offered, so code under test has to manage with
    // null for each of them.
    Platform::Transform* GetHitPoint() override { return nullptr; }
    BrasskeepClient::IHealth* GetHealth() override { return nullptr; }
    BrasskeepClient::IUnitAnimation* GetAnimation() override { return nullptr; }
    float GetRagePercent() const override { return 0.0f; }
    CardRecord GetCardFromHand(int) const override { return nullptr; }
    CardRecord GetCardFromEquipment(int) const override { return nullptr; }
    // Null stands for no equipment list at all, although CanUseEquipment below agrees to each
    // slot.
    const std::array<ServerUnit::EquipmentSlot, ServerUnit::EQUIPMENT_SIZE>* GetEquipment() const override {
        return nullptr;
    }
    int GetCurrentWeaponSlot() const override { return weaponSlot; }
    void SetCurrentWeaponSlot(int slotIndex) override { weaponSlot = slotIndex; }
    bool CanUseEquipment(int) const override { return true; }
    bool CanReload(int) const override { return false; }
    bool CanReloadMainWeapon() const override { return false; }
    void Equip(CardRecord, int) override {}
    void Reload(int) override {}
    // The ammo messages go into the same list as the overlay calls, so a test can see that a
    // refused shot showed nothing else.
    void NoAmmoMessage() override { shown.push_back("no ammo"); }
    void FullAmmoMessage() override { shown.push_back("full ammo"); }
    bool IsUsingWeapon() const override { return false; }
    void UseWeapon(const BrasskeepServer::GameData::CardData*) override {}
    void EndUseWeapon() override {}
    BrasskeepClient::IWeapon* GetWeapon(bool) override { return nullptr; }
    void SetCurrentLogic(BrasskeepClient::AbstractLogic*) override {}
    BrasskeepClient::AbstractLogic* GetCurrentLogic() const override { return nullptr; }
    void ShowHUD(bool) override {}
    // The highlight is kept as a state and adds no entry to the list; a test reads its latest
    // value through IsHighlightVisible.
    void SetHighlightVisible(bool visible) override { highlight_ = visible; }
    bool IsHighlightVisible() const override { return highlight_; }
    void ShowReadyToAttack(bool value) override { shown.push_back(value ? "ready on" : "ready off"); }
    void ShowIsTarget(bool value) override { shown.push_back(value ? "target on" : "target off"); }
    // The numbers are written only when the damage is switched on: (false, 3, 5) records just
    // "damage off".
    void ShowTargetDamage(bool value, int minDamage, int maxDamage) override {
        shown.push_back(value ? "damage " + std::to_string(minDamage) + ".." + std::to_string(maxDamage)
                              : "damage off");
    }
    bool DontDestroyModelAfterDeath() const override { return false; }
    void SetMainTargetEffect(Platform::GameObject*) override {}

  private:
    bool highlight_ = false;
};

}  // namespace BrasskeepTest
