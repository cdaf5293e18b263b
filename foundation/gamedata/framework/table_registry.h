#pragma once
// The tables built on AbstractDB: file name (the table class's short name), record class,
// file version and the source table the export tool reads. A table class names its entry by
// FILE_NAME; its version and source table come from here.

#include <array>
#include <string_view>

namespace BrasskeepServer::GameData {

struct GenericTableInfo {
    std::string_view fileName;
    std::string_view record;
    int version;
    std::string_view sourceTable;
};

inline constexpr std::array<GenericTableInfo, 30> GENERIC_TABLES = {{
    {"AchievementsDB", "Achievement", 1, "achievements"},
    {"AchievementsByStoreDB", "AchievementByStore", 1, "achievements_by_store"},
    {"AIDataDB", "AIData", 1, "ai_data"},
    {"AmmoDB", "AmmoData", 1, "ammo"},
    {"BuffsDB", "BuffData", 1, "buffs"},
    {"ChallengesDB", "ChallengeData", 1, "challenges"},
    {"CharactersDB", "CharacterData", 1, "characters_view"},
    {"ColorsDB", "ColorData", 1, "colors"},
    {"CoolDownDB", "CoolDownData", 1, "cooldown"},
    {"CoversDB", "CoverData", 1, "covers"},
    {"CraftChancesDB", "CraftChanceData", 1, "craft_chances"},
    {"CraftGroupsDB", "CraftGroupData", 1, "craft_groups"},
    {"DailyRewardsDB", "DailyRewardData", 1, "progressive_rewards"},
    {"InappsDB", "InappData", 1, "inapps"},
    {"LanguagesDB", "LanguageData", 1, "languages"},
    {"LevelExperienceDB", "LevelExperienceData", 1, "level_experience"},
    {"MissionsDB", "MissionData", 2, "missions_view"},
    {"PayingUserGroupsDB", "PayingUserData", 1, "paying_user_groups"},
    {"PvpGroupsDB", "PvpGroupData", 1, "pvp_groups"},
    {"RageDB", "RageData", 1, "rage"},
    {"RevolverSuggestionsDB", "RevolverSuggestion", 1, "revolver_suggestions"},
    {"RevolverSuggestionsCountDB", "RevolverSuggestionsCount", 1, "revolver_suggestions_count"},
    {"RewardsDB", "RewardItemData", 1, "rewards_view"},
    {"ShopItemsTestDB", "ShopItemsTestData", 1, "shop_items_test"},
    {"SkullsBoxesDB", "SkullsBoxData", 1, "skulls_boxes"},
    {"SuggestionsDB", "Suggestion", 1, "suggestions"},
    {"UpgradesDB", "UpgradeData", 1, "upgrades"},
    {"UpgradeSlotsDB", "UpgradeSlotData", 1, "upgrades_slots"},
    {"WeaponsDB", "WeaponData", 1, "weapons"},
    {"WeaponsVisualDB", "WeaponVisualData", 1, "weapons_visual"},
}};

// Nullptr when no generic table has that file name.
constexpr const GenericTableInfo* FindGenericTable(std::string_view fileName) {
    for (const GenericTableInfo& table : GENERIC_TABLES) {
        if (table.fileName == fileName) {
            return &table;
        }
    }
    return nullptr;
}

// Not FindGenericTable() != nullptr: GCC does not take a pointer into the array compared with
// nullptr as a constant expression, and the table's static_assert needs one.
constexpr bool HasGenericTable(std::string_view fileName) {
    for (const GenericTableInfo& table : GENERIC_TABLES) {
        if (table.fileName == fileName) {
            return true;
        }
    }
    return false;
}

}  // namespace BrasskeepServer::GameData
