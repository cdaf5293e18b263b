#pragma once
// Enumerations of the battle rules that the game-data records already store: the kind of a unit
// (ServerUnit::UnitType), the cover of a cell, and the trigger conditions of a card
// (Trigger::Condition::Type and CheckWhenType). The rules' classes name these as their own
// (`using UnitType = BrasskeepServer::UnitType;`), so tables and rules share one definition.

#include <array>
#include <cstdint>
#include <string_view>

namespace BrasskeepServer {

enum class UnitType : std::int32_t {
    Unit = 0,
    Barrel = 1,
    Chest = 2,
    Mine = 3,
    Grenade = 4,
    StaticUnit = 5,
    Pet = 6,
    UnitWithAI = 7,
    SemiStatic = 8,
    PowerUp = 9,
    UnitOneTurn = 10,
    Ooze = 11,
    Turret = 12,
    TurretAI = 13,
    Pet_2 = 14,
    None = 15,
};

// The member's name; empty for a number without one.
constexpr std::string_view EnumName(UnitType type) {
    constexpr std::array<std::string_view, 16> names = {
        "Unit",       "Barrel",  "Chest",       "Mine", "Grenade", "StaticUnit", "Pet",   "UnitWithAI",
        "SemiStatic", "PowerUp", "UnitOneTurn", "Ooze", "Turret",  "TurretAI",   "Pet_2", "None",
    };
    const auto index = static_cast<std::size_t>(type);
    return index < names.size() ? names[index] : std::string_view{};
}

// A cover record's id is one of these.
enum class CoverType : std::int32_t { None = 0, Low = 1, High = 2, Full = 3 };

namespace TriggerConditions {

enum class Type : std::int32_t {
    None = 0,
    AttackOnLesserDistance = 1,
    AttackOnGreaterDistance = 2,
    AttackOnRangeDistance = 3,
    AlwaysTrue = 4,
    WeaponType = 5,
    Chance = 6,
    HealthPercentLessEqual = 7,
    HealthPercentGreaterEqual = 8,
    HasDefence = 9,
    WeaponHandType = 10,
    IsMelee = 11,
    IsAttack = 12,
    IsOverwatch = 13,
    UnitsNumLessEqual = 14,
    UnitsNumGreaterEqual = 15,
    CheckWeaponTag = 16,
    IsRageFull = 17,
    ForEachUnitNear = 18,
    WeaponAmmoType = 19,
    ForEachDefencePoint = 20,
    HasEquipment = 21,
    ExcludeWeaponTag = 22,
};

enum class CheckWhenType : std::int32_t { WhenWeUse = 0, WhenUseOnUs = 1, WhenWeUseThis = 2 };

}  // namespace TriggerConditions

}  // namespace BrasskeepServer
