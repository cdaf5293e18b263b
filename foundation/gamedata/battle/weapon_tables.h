#pragma once
// The weapon tables: a weapon's rules (WeaponsDB), its ammo (AmmoDB) and its looks as cards name
// them (WeaponsVisualDB, whose dataId leads to the rules record).

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class WeaponData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    enum class AttackRange : std::int32_t { None = 0, Ranged = 1, Melee = 2 };
    enum class DamageType : std::int32_t { Normal = 0, Fire = 1 };
    // Bits of `tags`.
    enum class Tags : std::int32_t {
        Harrower = 1,
        Flamer = 2,
        Sword = 4,
        SniperRifle = 8,
        Grenade = 16,
        Mine = 32,
        Missile = 64,
        HeavyRange = 128,
        Pistol = 256,
        Knife = 512,
    };

    std::int32_t ammoType = 0;  // an AmmoDB id
    std::int32_t attacks = 0;   // shots of one attack
    AttackRange attackRange = AttackRange::None;
    DamageType damageType = DamageType::Normal;
    std::int32_t tags = 0;  // sum of Tags bits

    bool HasTag(Tags tag) const { return (tags & static_cast<std::int32_t>(tag)) != 0; }
};

std::string_view EnumName(WeaponData::AttackRange v);
std::string_view EnumName(WeaponData::DamageType v);

class WeaponsDB final : public AbstractDB<WeaponsDB, WeaponData> {
  public:
    static constexpr std::string_view FILE_NAME = "WeaponsDB";
    static constexpr std::uint8_t VERSION = 1;
};

class AmmoData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    // Stored under the file name "id" like the record id, so it reads back as the id; nothing reads it.
    std::int32_t ammo = 0;
    std::int32_t missDamagePercent = 0;  // share of damage a missed shot still deals
};

class AmmoDB final : public AbstractDB<AmmoDB, AmmoData> {
  public:
    static constexpr std::string_view FILE_NAME = "AmmoDB";
};

class WeaponVisualData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t dataId = 0;  // the WeaponsDB id of the weapon's rules
    std::int32_t baseColorId = 0;
    std::int32_t contourColorId = 0;
    std::int32_t metalColorId = 0;
    std::int32_t accessoryFirst = 0;
    std::int32_t accessorySecond = 0;
    std::int32_t accessoryThird = 0;
    std::int32_t accessoryFourth = 0;
    std::int32_t accessoryFith = 0;
    std::int32_t accessorySixth = 0;
    std::int32_t accessorySeventh = 0;
    std::int32_t accessoryEighth = 0;

    // 0 matches any empty accessory field.
    bool HasAccessory(std::int32_t accessoryId) const;
};

class WeaponsVisualDB final : public AbstractDB<WeaponsVisualDB, WeaponVisualData> {
  public:
    static constexpr std::string_view FILE_NAME = "WeaponsVisualDB";

    // The weapon rules of look `id`; null when the look or its weapon is missing. Never throws.
    static std::shared_ptr<const WeaponData> GetWeaponData(std::int32_t id);
};

}  // namespace BrasskeepServer::GameData
