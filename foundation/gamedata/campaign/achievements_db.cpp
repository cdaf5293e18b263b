/*
 * Describes achievement rows, their per-store identifiers and the progress message to the
 * serializer, and finds rows by text key. The two row types derive from AbstractData and carry
 * file names for their fields; the progress message has neither and is marked with
 * SendableClassAttribute.
 */
#include "foundation/gamedata/campaign/achievements_db.h"

#include "foundation/gamedata/framework/str_id_lookup.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& Achievement::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(Achievement, strId, {.code = 1, .name = "str_id"}),
        BK_FIELD(Achievement, maxProgress, {.code = 2, .name = "max_progress"}),
        BK_FIELD(Achievement, description, {.code = 3, .name = "description"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<Achievement, AbstractData>(
        "Achievement", "BrasskeepServer.GameData.Achievement", fields);
    return info;
}

const ClassInfo& AchievementByStore::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AchievementByStore, strId, {.code = 1, .name = "str_id"}),
        BK_FIELD(AchievementByStore, storeId, {.code = 2, .name = "store_id"}),
        BK_FIELD(AchievementByStore, sku, {.code = 3, .name = "sku"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AchievementByStore, AbstractData>(
        "AchievementByStore", "BrasskeepServer.GameData.AchievementByStore", fields);
    return info;
}

const ClassInfo& AchievementState::StaticClassInfo() {
    // Codes start at 0 here, not at 1 as in the two row types, and the entries have no names.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AchievementState, strId, {.code = 0}),
        BK_FIELD(AchievementState, maxProgress, {.code = 1}),
        BK_FIELD(AchievementState, oldProgress, {.code = 2}),
        BK_FIELD(AchievementState, newProgress, {.code = 3}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AchievementState>(
        "AchievementState", "BrasskeepServer.GameData.AchievementState", fields, SendableClassAttribute{});
    return info;
}

const Achievement* AchievementsDB::TryGetByStrId(std::string_view strId) {
    return FindByStrId(Iterator(), strId);
}

std::optional<std::string> AchievementsByStoreDB::TryGetSku(std::string_view strId,
                                                            BrasskeepServer::Store store) {
    for (const AchievementByStore& row : Iterator()) {
        // One key can have a row for each store, so both parts must match. With rows "win"/1/"a"
        // and "win"/2/"b", asking for "WIN" in the store of value 2 gives "b".
        if (EqualsIgnoreCase(row.strId, strId) && row.storeId == static_cast<std::int32_t>(store)) {
            return row.sku;
        }
    }
    // Tells a missing row apart from a row whose sku is an empty string.
    return std::nullopt;
}

}  // namespace BrasskeepServer::GameData
