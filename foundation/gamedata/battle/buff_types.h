#pragma once
// The buff enumerations (Buff::ConditionType, EventType, UseType, SpecialType) that the buffs
// table stores. They live here where the table can use them; the buff rules, above the tables,
// name them as their own.

#include <cstdint>

namespace BrasskeepServer::BuffTypes {

enum class ConditionType : std::int32_t {
    None = 0,
    UnitIsEnraged = 1,
    CheckTrigger = 2,
    RageEmpty = 3,
    NoMoveAndNoDefence = 4,
    IsMoveCard = 5,
    IsReload = 6,
    IsSummonCompanion = 7,
    KillEnemy = 8,
    KillEnemWithRage = 9,
    NoKillEnemyWithRage = 10,
    KillEnemyWithOverwatch = 11,
    KillEnemyWithSniperRifle = 12,
    IsThrowGrenade = 13,
    IsEquippedSniperRifle = 14,
    IsTwoHandedRangedWeapon = 15,
    IsShield = 16,
    DefenceIsFull = 17,
};

enum class EventType : std::int32_t {
    None = 0,
    UnitUseCard = 1,
    GainDefence = 2,
    LoseDefence = 3,
    UnitTurn = 4,
    TakeDamage = 5,
    RageChanged = 6,
    HandChanged = 7,
    UnitEndTurn = 8,
    DropCards = 9,
    CardUsed = 10,
    KillUnits = 11,
    TriggersUsed = 12,
    UnitSpawned = 13,
    RageAttack = 14,
    TriggersUsedOnlyMove = 15,
};

enum class UseType : std::int32_t {
    None = 0,
    UseCardOnSelf = 1,
    UseCardOnMainHero = 2,
    DecreaseCardEffort = 3,
    FreeCardUse = 4,
    UseCardOnSelfAndCompanion = 5,
    KillSpawnedUnit = 6,
    UseCardOnMatesInRadius = 7,
};

enum class SpecialType : std::int32_t {
    Normal = 0,
    IncreaseOverwatchPercent = 1,
    IncreaseQteDuration = 2,
    CantUseRageQte = 3,
};

}  // namespace BrasskeepServer::BuffTypes
