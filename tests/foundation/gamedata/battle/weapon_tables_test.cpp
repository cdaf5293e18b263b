/*
 * Checks the small rules of weapons, their looks and ammo, and how their records pass through the
 * serializer. Records enter the shared tables as Serializer::GetData values, and a look reaches
 * its weapon through dataId. The fixture supplies empty tables, so a failed lookup really means
 * the record was not added.
 */
#include "foundation/gamedata/battle/weapon_tables.h"

#include <gtest/gtest.h>

#include "foundation/serializer/serializer.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/round_trip.h"

namespace BrasskeepServer::GameData {
namespace {

using BattleTablesTest::EmptyBattleTables;

class WeaponTablesTest : public EmptyBattleTables {};

TEST_F(WeaponTablesTest, WeaponTagsAreBits) {
    WeaponData weapon;
    // 257 is 256 + 1, so exactly two tag bits are set.
    weapon.tags = 257;
    EXPECT_TRUE(weapon.HasTag(WeaponData::Tags::Harrower));
    EXPECT_TRUE(weapon.HasTag(WeaponData::Tags::Pistol));
    EXPECT_FALSE(weapon.HasTag(WeaponData::Tags::Knife));
}

TEST_F(WeaponTablesTest, EmptyAccessoryFieldsMatchZero) {
    WeaponVisualData look;
    // Unset accessory fields hold 0, so asking for accessory 0 succeeds on a bare look.
    EXPECT_TRUE(look.HasAccessory(0));
    EXPECT_FALSE(look.HasAccessory(5));
    look.accessoryEighth = 5;
    EXPECT_TRUE(look.HasAccessory(5));
}

TEST_F(WeaponTablesTest, WeaponOfALookNeedsBothRecords) {
    WeaponData weapon;
    weapon.id = 3;
    WeaponsDB::Instance().AddItem(Serializer::GetData(weapon));
    WeaponVisualData look;
    look.id = 103;
    look.dataId = 3;
    WeaponsVisualDB::Instance().AddItem(Serializer::GetData(look));
    look.id = 104;
    // Look 104 exists but names weapon 4, which was not added, while 105 below has no look at all.
    // Both give null.
    look.dataId = 4;
    WeaponsVisualDB::Instance().AddItem(Serializer::GetData(look));

    ASSERT_NE(WeaponsVisualDB::GetWeaponData(103), nullptr);
    EXPECT_EQ(WeaponsVisualDB::GetWeaponData(103)->id, 3);
    EXPECT_EQ(WeaponsVisualDB::GetWeaponData(104), nullptr);
    EXPECT_EQ(WeaponsVisualDB::GetWeaponData(105), nullptr);
}

TEST_F(WeaponTablesTest, AmmoKeepsItsIdUnderOneFileName) {
    AmmoData ammo;
    ammo.id = 4;
    // Deliberately different from the id: only the id is written, and reading it back sets both
    // fields to 4.
    ammo.ammo = 9;
    ammo.missDamagePercent = 50;
    const ValuesMap values = Serializer::GetData(ammo);
    ASSERT_EQ(values.Size(), 2u);
    EXPECT_EQ(values.Entries()[0].first, "id");
    AmmoData read;
    Serializer::SetData(read, values);
    EXPECT_EQ(read.id, 4);
    EXPECT_EQ(read.ammo, 4);
    EXPECT_EQ(read.missDamagePercent, 50);
}

TEST_F(WeaponTablesTest, WeaponRecordsRoundTrip) {
    WeaponData weapon;
    weapon.id = 9;
    weapon.ammoType = 4;
    weapon.attacks = 2;
    weapon.attackRange = WeaponData::AttackRange::Ranged;
    weapon.damageType = WeaponData::DamageType::Fire;
    weapon.tags = 192;
    const WeaponData copy = BrasskeepTest::FileRoundTrip(weapon);
    EXPECT_EQ(copy.damageType, WeaponData::DamageType::Fire);
    // The id is the last entry of a weapon, though it comes first for ammo; the order of entries
    // is part of the form.
    EXPECT_EQ(Serializer::GetData(weapon).Entries().back().first, "id");
    BrasskeepTest::FileRoundTrip(WeaponVisualData{});
}

}  // namespace
}  // namespace BrasskeepServer::GameData
