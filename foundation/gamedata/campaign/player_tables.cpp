/*
 * Gives the PvP group and language records their field tables, and finds a language by its name.
 * Each table is static and pairs a member with a code and a column name; the lookup walks the
 * language records in table order.
 */
#include "foundation/gamedata/campaign/player_tables.h"

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& PvpGroupData::StaticClassInfo() {
    // Codes are unique within one class only: LanguageData starts again at 1.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(PvpGroupData, groupIndex, {.code = 1, .name = "group_index"}),
        BK_FIELD(PvpGroupData, subgroupIndex, {.code = 2, .name = "subgroup_index"}),
        BK_FIELD(PvpGroupData, requiredRating, {.code = 3, .name = "required_rating"}),
        BK_FIELD(PvpGroupData, maxHeroLevel, {.code = 4, .name = "max_hero_level"}),
        BK_FIELD(PvpGroupData, victoryCreditsReward, {.code = 5, .name = "victory_credits_reward"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<PvpGroupData, AbstractData>(
        "PvpGroupData", "BrasskeepServer.GameData.PvpGroupData", fields);
    return info;
}

const ClassInfo& LanguageData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(LanguageData, name, {.code = 1, .name = "name"}),
        BK_FIELD(LanguageData, localizedName, {.code = 2, .name = "localized_name"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<LanguageData, AbstractData>(
        "LanguageData", "BrasskeepServer.GameData.LanguageData", fields);
    return info;
}

LanguagesDB::Record LanguagesDB::GetLanguageData(std::string_view langName) {
    for (const LanguageData& language : Iterator()) {
        if (language.name == langName) {
            // The loop sees plain references, so the shared record to hand out is fetched by the
            // id of the match. The search stops here, and later records with the same name are not
            // reached.
            return GetShared(language.id);
        }
    }
    return nullptr;
}

}  // namespace BrasskeepServer::GameData
