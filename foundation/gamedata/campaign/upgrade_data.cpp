/*
 * Holds the enum names, the field table and the two non-inline rules of an upgrade record. The
 * field table ties each member to a code and an outer name, IsValidFor decides whether the upgrade
 * reaches a unit in one target's pass, and GetSlotRequiredLevel asks the slots table for a level.
 * The slots header is included here rather than in upgrade_data.h because it includes
 * upgrade_data.h itself.
 */
#include "foundation/gamedata/campaign/upgrade_data.h"

#include "foundation/gamedata/campaign/upgrade_slots_db.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

// The switch has no default, so a number outside 0 to 9, which a cast can produce, ends in the
// empty view.
std::string_view EnumName(UpgradeData::TargetType v) {
    switch (v) {
        case UpgradeData::TargetType::HeroPowerArmor:
            return "HeroPowerArmor";
        case UpgradeData::TargetType::HeroJuggernaut:
            return "HeroJuggernaut";
        case UpgradeData::TargetType::HeroScout:
            return "HeroScout";
        case UpgradeData::TargetType::HeroGenetic:
            return "HeroGenetic";
        case UpgradeData::TargetType::Mate1:
            return "Mate1";
        case UpgradeData::TargetType::Mate2:
            return "Mate2";
        case UpgradeData::TargetType::Mate3:
            return "Mate3";
        case UpgradeData::TargetType::Mate4:
            return "Mate4";
        case UpgradeData::TargetType::Mate5:
            return "Mate5";
        case UpgradeData::TargetType::Mate6:
            return "Mate6";
    }
    return {};
}

std::string_view EnumName(UpgradeData::SlotType v) {
    switch (v) {
        case UpgradeData::SlotType::Armor:
            return "Armor";
        case UpgradeData::SlotType::Genes:
            return "Genes";
        case UpgradeData::SlotType::Mates:
            return "Mates";
    }
    return {};
}

std::string_view EnumName(UpgradeData::BonusTypes v) {
    switch (v) {
        case UpgradeData::BonusTypes::DeckInsert:
            return "DeckInsert";
        case UpgradeData::BonusTypes::AddBuff:
            return "AddBuff";
        case UpgradeData::BonusTypes::AddHeroBuffOnMates:
            return "AddHeroBuffOnMates";
        case UpgradeData::BonusTypes::AddCards:
            return "AddCards";
    }
    return {};
}

// Outer names need not match the members: value is bonus_value and value2 is bonus_value2.
const ClassInfo& UpgradeData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UpgradeData, targetType, {.code = 1, .name = "target_type"}),
        BK_FIELD(UpgradeData, slotType, {.code = 2, .name = "slot_type"}),
        BK_FIELD(UpgradeData, slotIndex, {.code = 3, .name = "slot_index"}),
        BK_FIELD(UpgradeData, bonusType, {.code = 4, .name = "bonus_type"}),
        BK_FIELD(UpgradeData, value, {.code = 5, .name = "bonus_value"}),
        BK_FIELD(UpgradeData, visualBonus, {.code = 6, .name = "visual_bonus"}),
        BK_FIELD(UpgradeData, imageName, {.code = 7, .name = "image_name"}),
        BK_FIELD(UpgradeData, value2, {.code = 8, .name = "bonus_value2"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UpgradeData, AbstractData>(
        "UpgradeData", "BrasskeepServer.GameData.UpgradeData", fields);
    return info;
}

bool UpgradeData::IsValidFor(bool unitIsMainHero, TargetType upgradeType) const {
    if (targetType != upgradeType) {
        return false;
    }
    // For a mate target the unit itself is not examined, so the caller must pair the unit with the
    // right mate pass.
    if (!IsHeroTargetType(upgradeType)) {
        return true;
    }
    // A HeroScout upgrade with DeckInsert reaches only the main hero; with AddHeroBuffOnMates it
    // reaches the main hero and the other units alike.
    return unitIsMainHero || bonusType == BonusTypes::AddHeroBuffOnMates;
}

// Searches by slotIndex and slotType, not by targetType, and repeats the search on every call.
std::int32_t UpgradeData::GetSlotRequiredLevel() const {
    return UpgradeSlotsDB::GetRequired(*this).level;
}

}  // namespace BrasskeepServer::GameData
