/*
 * Describes the weapon, ammo and weapon look records to the serializer, gives names to two weapon
 * enums and links a look to its weapon rules. Each StaticClassInfo returns a reference to a static
 * constexpr description, so the reference stays valid for the whole program. The link runs from a
 * look id through dataId to a record in WeaponsDB.
 */
#include "foundation/gamedata/battle/weapon_tables.h"

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& WeaponData::StaticClassInfo() {
    // The code and name of an entry need not follow the member: ammoType goes under code 1 and the
    // name "ammo". Codes must stay distinct within one table.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(WeaponData, ammoType, {.code = 1, .name = "ammo"}),
        BK_FIELD(WeaponData, attacks, {.code = 2, .name = "attacks"}),
        BK_FIELD(WeaponData, attackRange, {.code = 3, .name = "attack_range"}),
        BK_FIELD(WeaponData, damageType, {.code = 4, .name = "damage_type"}),
        BK_FIELD(WeaponData, tags, {.code = 5, .name = "tags"}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<WeaponData, AbstractData>("WeaponData", "BrasskeepServer.GameData.WeaponData", fields);
    return info;
}

// The views point at string literals, so a caller can keep them. A new enumerator needs a case
// here, or it gets the empty result.
std::string_view EnumName(WeaponData::AttackRange v) {
    switch (v) {
        case WeaponData::AttackRange::None:
            return "None";
        case WeaponData::AttackRange::Ranged:
            return "Ranged";
        case WeaponData::AttackRange::Melee:
            return "Melee";
    }
    // Reached by a number outside the enum, such as 3 cast to AttackRange; the caller gets an
    // empty view, not an exception.
    return {};
}

std::string_view EnumName(WeaponData::DamageType v) {
    switch (v) {
        case WeaponData::DamageType::Normal:
            return "Normal";
        case WeaponData::DamageType::Fire:
            return "Fire";
    }
    return {};
}

const ClassInfo& AmmoData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AmmoData, ammo, {.code = 1, .name = "id"}),
        BK_FIELD(AmmoData, missDamagePercent, {.code = 2, .name = "miss_damage_percent"}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<AmmoData, AbstractData>("AmmoData", "BrasskeepServer.GameData.AmmoData", fields);
    return info;
}

const ClassInfo& WeaponVisualData::StaticClassInfo() {
    // The eight accessory entries have codes 5 to 12, four above the number in their name:
    // accessoryFith is "accessory_5" under code 9.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(WeaponVisualData, dataId, {.code = 1, .name = "data_id"}),
        BK_FIELD(WeaponVisualData, baseColorId, {.code = 2, .name = "base_color_id"}),
        BK_FIELD(WeaponVisualData, contourColorId, {.code = 3, .name = "contour_color_id"}),
        BK_FIELD(WeaponVisualData, metalColorId, {.code = 4, .name = "metal_color_id"}),
        BK_FIELD(WeaponVisualData, accessoryFirst, {.code = 5, .name = "accessory_1"}),
        BK_FIELD(WeaponVisualData, accessorySecond, {.code = 6, .name = "accessory_2"}),
        BK_FIELD(WeaponVisualData, accessoryThird, {.code = 7, .name = "accessory_3"}),
        BK_FIELD(WeaponVisualData, accessoryFourth, {.code = 8, .name = "accessory_4"}),
        BK_FIELD(WeaponVisualData, accessoryFith, {.code = 9, .name = "accessory_5"}),
        BK_FIELD(WeaponVisualData, accessorySixth, {.code = 10, .name = "accessory_6"}),
        BK_FIELD(WeaponVisualData, accessorySeventh, {.code = 11, .name = "accessory_7"}),
        BK_FIELD(WeaponVisualData, accessoryEighth, {.code = 12, .name = "accessory_8"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<WeaponVisualData, AbstractData>(
        "WeaponVisualData", "BrasskeepServer.GameData.WeaponVisualData", fields);
    return info;
}

bool WeaponVisualData::HasAccessory(std::int32_t accessoryId) const {
    // The fields are separate members, so this list has to name each of them; an accessory field
    // added to the class but not here would never match.
    for (const std::int32_t accessory : {accessoryFirst, accessorySecond, accessoryThird, accessoryFourth,
                                         accessoryFith, accessorySixth, accessorySeventh, accessoryEighth}) {
        if (accessory == accessoryId) {
            return true;
        }
    }
    return false;
}

// Follows two links: a look 12 whose dataId is 5 gives the WeaponsDB record 5. Both ids are tested
// with Contains before they are fetched, so a broken link at either step ends in null.
std::shared_ptr<const WeaponData> WeaponsVisualDB::GetWeaponData(std::int32_t id) {
    if (!Contains(id)) {
        return nullptr;
    }
    const std::int32_t dataId = Get(id).dataId;
    return WeaponsDB::Contains(dataId) ? WeaponsDB::GetShared(dataId) : nullptr;
}

}  // namespace BrasskeepServer::GameData
