#pragma once
// CardData: the definition of one card. Design note.
//
// - Plain public fields in the cards file's terms; records are built by the two constructors
//   (an export row, or one record of the cards file), both of which validate, and are immutable
//   once the cards table has linked them (CardsDB::Link sets `weapon` and the chain cache).
// - The row, the file reader and the file writer follow one description of the record, with the
//   row's column beside each field (Transfer in card_data.cpp, see foundation/io/record_io.h).
// - The upgrade-chain queries (level, maxLevel, IsOneOfLevelUpgrade, IsAvailableToPlayer) walk the
//   chain through the cards table. The rules and the AI ask them in loops, so Link, which runs
//   after the cycle check, stores their answers on every card; before Link they walk.
// - The target queries are templates over the battle unit and cell (which live with the rules and
//   include this header, not the other way round); see CardTargetUnit and CardTargetCell.

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data/values_map.h"
#include "foundation/gamedata/battle/account_types.h"
#include "foundation/gamedata/battle/battle_types.h"
#include "foundation/gamedata/battle/weapon_tables.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"

namespace BrasskeepServer::GameData {

// An invalid card, or a broken upgrade chain.
class CardDataException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the target queries read of a battle unit: `team`, `movePoints`, `health`, `maxHealth`,
// `defencePoints`, IsTargetable() and GetCell() (its anchor cell, a pointer that may be null).
template <class U>
concept CardTargetUnit = requires(const U& u) {
    { u.team } -> std::convertible_to<std::int32_t>;
    { u.IsTargetable() } -> std::convertible_to<bool>;
};
// What they read of a cell: GetOccupant() (a pointer to the unit standing there, or null),
// IsBusy() and IsShootable().
template <class C>
concept CardTargetCell = requires(const C& c) {
    {c.GetOccupant()};
    { c.IsBusy() } -> std::convertible_to<bool>;
    { c.IsShootable() } -> std::convertible_to<bool>;
};

class CardData {
  public:
    enum class Type : std::int32_t {
        Move = 0,
        Use = 1,
        Equip = 2,
        ActiveEquip = 3,
        UseNoMove = 4,
        EquipOnWeapon = 5
    };
    enum class SelectionType : std::int32_t { Self = 0, Unit = 1, Cell = 2 };
    enum class TargetType : std::int32_t { Everyone = 0, Ally = 1, Enemy = 2, EmptyCell = 3 };
    enum class TargetsNum : std::int32_t { One = 0, All = 1 };
    enum class AreaType : std::int32_t {
        Round = 0,
        Sector = 1,
        Flamer = 2,
        Line = 3,
        RangedLine = 4,
        Square = 5
    };
    enum class AdditionActionTargetType : std::int32_t {
        Self = 0,
        Targets = 1,
        SelfAndTargets = 2,
        AllyPets = 3
    };
    enum class HandType : std::int32_t {
        None = 0,
        OneHanded = 1,
        TwoHanded = 2,
        LeftHanded = 3,
        RightHanded = 4
    };
    enum class Rarity : std::int32_t { Common = 0, Uncommon = 1, Rare = 2, Epic = 3, Legendary = 4 };
    // Declared for completeness; nothing uses it.
    enum class DefenceInteraction : std::int32_t { Normal = 0, Ignore = 1, Destroy = 2 };
    enum class ActionType : std::int32_t {
        None = -1,
        Damage = 0,
        Effort = 1,
        Jump = 2,
        Heal = 3,
        ModifyParam = 4,
        DropCardsFromHand = 5,
        DrawCards = 6,
        DestroyEquipment = 7,
        StatusUnitStartTurn = 8,
        StatusUnitUseCard = 9,
        SpawnUnit = 10,
        ChanceDamage = 11,
        ChangeRage = 12,
        AddActionPoints = 13,
        Defence = 14,
        AddHealthForEffort = 15,
        EffortForDefence = 16,
        DecreaseDefenceReceiveHealth = 17,
        AddDefenceIfLessCards = 18,
        AddDefenceIfMoreCards = 19,
        AddDefenceIfLessHealthPercent = 20,
        AddDefenceIfMoreHealthPercent = 21,
        DrawCardsIfLessHealthPercent = 22,
        DrawCardsIfMoreHealthPercent = 23,
        DrawCardsIfLessEffort = 24,
        DrawCardsIfMoreEffort = 25,
        Reward = 26,
        KillUnitsOfType = 27,
        StatusUnitClearAll = 28,
        AddHealthForDamage = 29,
    };
    using TriggerConditionType = TriggerConditions::Type;
    using TriggerCheckWhenType = TriggerConditions::CheckWhenType;

    // An empty card (id 0, no armour flags): a value to fill by hand, e.g. in tests. It is not
    // valid until amountRestriction and armorCompatibility are set; Validate() tells.
    CardData() = default;
    // The export side: one row of the source table. A missing or mistyped column throws.
    explicit CardData(const ValuesMap& map);
    // One record of the cards file; counts are checked against the bytes left.
    explicit CardData(BinaryReader& reader);

    // Validates, then writes one record in the cards file's layout.
    void WriteData(BinaryWriter& writer) const;
    // Throws CardDataException with the card's message when the card is not valid.
    void Validate() const;

    std::string ToString() const;

    // Fields, in declaration order.
    std::string name;
    std::int32_t secondNameId = 0;
    std::int32_t descriptionTemplateId = 0;
    std::int32_t backsideTextId = 0;
    std::string imageName;
    std::int32_t id = 0;
    std::int32_t effort = 0;
    Type type = Type::Move;
    SelectionType selectionType = SelectionType::Self;
    TargetType targetType = TargetType::Everyone;
    TargetsNum targetsNum = TargetsNum::One;
    AreaType areaType = AreaType::Round;
    ActionType actionType = ActionType::Damage;
    std::array<std::int32_t, 3> actionParameters{};
    std::int32_t actionVisualEffect = 0;
    ActionType additionalActionType = ActionType::Damage;
    std::array<std::int32_t, 3> additionalActionParameters{};
    std::int32_t additionalActionVisualEffect = 0;
    AdditionActionTargetType additionalActionTargetType = AdditionActionTargetType::Self;
    HandType handType = HandType::None;
    std::int32_t accuracy = 0;
    std::int32_t range = 0;   // tenths of a cell
    std::int32_t radius = 0;  // whole cells
    std::int32_t movePoints = 0;
    std::int32_t ammoCapacity = 0;  // 0: unlimited
    std::int32_t weaponId = 0;
    // Set by CardsDB::Link; null when the weapon look or its weapon is missing.
    std::shared_ptr<const WeaponData> weapon;
    std::int32_t lesserCardId = 0;
    std::int32_t greaterCardId = 0;
    Rarity rarity = Rarity::Common;
    std::int32_t craftGroup = 0;
    std::int32_t amountRestriction = 0;
    std::vector<bool> armorCompatibility;
    bool isTrigger = false;
    bool isNotDroppableTrigger = false;
    TriggerConditionType firstTriggerCondition = TriggerConditionType::None;
    TriggerCheckWhenType firstTriggerCheckType = TriggerCheckWhenType::WhenWeUse;
    TriggerConditionType secondTriggerCondition = TriggerConditionType::None;
    TriggerCheckWhenType secondTriggerCheckType = TriggerCheckWhenType::WhenWeUse;
    std::optional<std::array<std::int32_t, 4>> triggerParameters;  // absent on a card without trigger
    ActionType triggerAction = ActionType::Damage;
    std::optional<std::array<std::int32_t, 3>> triggerActionParameters;  // absent on a card without trigger
    std::int32_t triggerActionVisualEffect = 0;
    AdditionActionTargetType triggerActionTargetType = AdditionActionTargetType::Self;
    bool isIndestructibleEquipment = false;

    // Kind.
    bool IsMove() const { return type == Type::Move; }
    bool IsUse() const { return type == Type::Use || type == Type::UseNoMove; }
    bool IsEquip() const {
        return type == Type::Equip || type == Type::ActiveEquip || type == Type::EquipOnWeapon;
    }
    bool IsOnlyEquip() const { return type == Type::Equip; }
    bool IsActiveEquip() const { return type == Type::ActiveEquip; }
    bool IsEquipOnWeapon() const { return type == Type::EquipOnWeapon; }
    bool CanBeUsedAsMove() const { return type != Type::UseNoMove; }
    bool IsUseOnSelf() const { return selectionType == SelectionType::Self; }
    bool IsUnitTargeted() const {
        return selectionType == SelectionType::Self || selectionType == SelectionType::Unit;
    }
    bool AffectAllTargets() const { return targetsNum == TargetsNum::All; }

    // Actions.
    bool HasDamage() const { return actionType == ActionType::Damage; }
    bool IsWeapon() const { return actionType == ActionType::Damage; }
    bool HasAction() const { return actionType != ActionType::None; }
    bool HasAdditionalAction() const { return additionalActionType != ActionType::None; }
    bool IsJump() const { return actionType == ActionType::Jump; }
    bool IsTeleport() const { return IsJump() && IsCompatibleArmorType(AccountTypes::ArmorType::Juggernaut); }
    bool IsSpawnUnit() const { return actionType == ActionType::SpawnUnit; }
    std::int32_t GetSpawnUnitDataId() const { return IsSpawnUnit() ? actionParameters[0] : 0; }
    // The spawned template's type; None when the card spawns nothing or the units table lacks the
    // template (the table logs that).
    UnitType GetSpawnUnitType() const;
    bool IsSpawnCompanion() const { return GetSpawnUnitType() == UnitType::Pet; }
    bool IsSpawnTurret() const { return GetSpawnUnitType() == UnitType::Turret; }
    bool IsThrowGrenade() const { return GetSpawnUnitType() == UnitType::Grenade; }
    bool IsGiveDefence() const;
    std::int32_t GetDefencePoints() const { return IsGiveDefence() ? actionParameters[1] : 0; }
    bool IsApplyStatus() const;
    std::int32_t GetStatusDuration() const;
    std::int32_t GetMinDamage() const { return HasDamage() ? actionParameters[0] : 0; }
    std::int32_t GetMaxDamage() const { return HasDamage() ? actionParameters[1] : 0; }
    std::int32_t GetAverageDamage() const { return (GetMinDamage() + GetMaxDamage()) / 2; }
    float GetRange() const { return static_cast<float>(range) * 0.1f; }
    float GetRadius() const { return static_cast<float>(radius) * 0.1f; }
    template <class U>
    std::int32_t GetMovePointsOrJumpRange(const U& unit) const {
        if (actionType == ActionType::Jump) {
            return range;
        }
        if (type == Type::UseNoMove) {
            return 0;
        }
        return unit.movePoints + movePoints;
    }
    std::int32_t GetOverwatchPercent() const { return 0; }
    bool IsIgnoreDefence() const { return false; }
    bool NeedCheckShootable() const { return HasDamage() && selectionType == SelectionType::Unit; }

    // Triggers.
    bool TriggerCanBeUsedFromHand() const {
        return isTrigger && !IsEquip() && firstTriggerCheckType != TriggerCheckWhenType::WhenWeUseThis;
    }
    bool TriggerCanBeUsedFromEquipment() const {
        return isTrigger && firstTriggerCheckType != TriggerCheckWhenType::WhenWeUseThis;
    }

    // Upgrade chain.
    bool IsUpgradable() const { return greaterCardId != 0; }
    // Links from this card down to the base of its chain (the base is 0).
    int level() const;
    // level() of the top card of this card's chain.
    int maxLevel() const;
    bool IsOneOfLevelUpgrade(std::int32_t cardId) const;
    bool IsOneOfLevelUpgrade(const CardData& card) const { return IsOneOfLevelUpgrade(card.id); }
    bool IsAvailableToPlayer() const;

    bool IsCompatibleArmorType(AccountTypes::ArmorType armorType) const;

    // Equipment and weapon.
    WeaponData::AttackRange GetAttackRange() const {
        return weapon ? weapon->attackRange : WeaponData::AttackRange::None;
    }
    int GetHandsCount() const;
    bool InfiniteAmmo() const { return ammoCapacity == 0; }
    // -1 without a weapon; an ammo id the ammo table lacks throws there.
    std::int32_t GetMissDamagePercent() const;

    // Targets.
    template <CardTargetUnit U, CardTargetCell C>
    bool IsValidTarget(const U* cardUser, const C* cell) const;
    template <CardTargetUnit U>
    requires requires(const U& u) { u.GetCell(); }
    bool IsValidTarget(const U* cardUser, const U* target) const {
        return target != nullptr && IsValidTarget(cardUser, target->GetCell());
    }
    template <CardTargetUnit U, CardTargetCell C>
    bool IsValidRadiusTarget(const U* cardUser, const C* cell) const;
    template <CardTargetUnit U>
    bool IsUsefulForTarget(const U* cardUser, const U& target) const;

  private:
    friend class CardsDB;

    // The chain queries' answers, stored by CardsDB::Link once the chains are known to be sound.
    struct ChainCache {
        int level = 0;
        int maxLevel = 0;
        bool availableToPlayer = false;
        std::vector<std::int32_t> chainIds;  // sorted
    };
    ChainCache WalkChain() const;
    void CheckByteFields() const;

    std::optional<ChainCache> chain_;
};

std::string_view EnumName(CardData::Type v);
std::string_view EnumName(CardData::Rarity v);
std::string_view EnumName(CardData::ActionType v);

template <CardTargetUnit U, CardTargetCell C>
bool CardData::IsValidTarget(const U* cardUser, const C* cell) const {
    if (cardUser == nullptr || cell == nullptr) {
        return false;
    }
    const auto* occupant = cell->GetOccupant();
    if (IsUnitTargeted()) {
        if (occupant == nullptr || !occupant->IsTargetable()) {
            return false;
        }
        switch (targetType) {
            case TargetType::Everyone:
                return true;
            case TargetType::Ally:
                return occupant->team == cardUser->team;
            case TargetType::Enemy:
                return occupant->team != cardUser->team;
            case TargetType::EmptyCell:
                return false;
        }
        return false;
    }
    if (selectionType != SelectionType::Cell) {
        return false;
    }
    if (targetType == TargetType::EmptyCell) {
        return !cell->IsBusy() && occupant == nullptr;
    }
    return occupant != nullptr || (!cell->IsBusy() && cell->IsShootable());
}

template <CardTargetUnit U, CardTargetCell C>
bool CardData::IsValidRadiusTarget(const U* cardUser, const C* cell) const {
    if (radius < 1 || IsValidTarget(cardUser, cell)) {
        return true;
    }
    if (cell == nullptr || actionType != ActionType::Damage) {
        return false;
    }
    const auto* occupant = cell->GetOccupant();
    return occupant != nullptr && occupant->IsTargetable();
}

template <CardTargetUnit U>
bool CardData::IsUsefulForTarget(const U* /*cardUser*/, const U& target) const {
    if (actionType == ActionType::Defence) {
        if (actionParameters[0] < 0 && targetType == TargetType::Enemy && target.defencePoints <= 0) {
            return false;
        }
        if (actionParameters[0] > 0 && targetType == TargetType::Ally && target.defencePoints > 0) {
            return false;
        }
    }
    if (actionType == ActionType::Heal) {
        return static_cast<float>(target.health) < 0.75f * static_cast<float>(target.maxHealth);
    }
    return true;
}

}  // namespace BrasskeepServer::GameData
