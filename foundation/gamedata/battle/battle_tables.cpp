/*
 * Describes four small record types to the serializer and answers two lookups on their tables.
 * Each description ties members to a numeric code and a text name, and names AbstractData as the
 * base. Covers are found by record id, while AI data is found by scanning for a text id.
 */
#include "foundation/gamedata/battle/battle_tables.h"

#include "foundation/gamedata/framework/str_id_lookup.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& CoverData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CoverData, damagePercent, {.code = 1, .name = "damage_percent"}),
    };
    // The description refers to the field array, so both are static: the returned reference stays
    // valid after the call.
    static constexpr ClassInfo info =
        MakeClassInfo<CoverData, AbstractData>("CoverData", "BrasskeepServer.GameData.CoverData", fields);
    return info;
}

float CoversDB::GetDamageModifierForCover(CoverType coverType) {
    // The enum value is the record id, so None is looked up as record 0 like the other covers. A
    // damagePercent of 75 gives about 0.75.
    return static_cast<float>(Get(static_cast<std::int32_t>(coverType)).damagePercent) * 0.01f;
}

const ClassInfo& RageData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RageData, value, {.code = 1, .name = "value"}),
        BK_FIELD(RageData, minRage, {.code = 2, .name = "min_rage"}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<RageData, AbstractData>("RageData", "BrasskeepServer.GameData.RageData", fields);
    return info;
}

const ClassInfo& BuffData::StaticClassInfo() {
    // The four enum members are listed in the same way as the plain integers; the codes follow the
    // order of the list, from 1 to 7.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(BuffData, conditionType, {.code = 1, .name = "condition_type"}),
        BK_FIELD(BuffData, eventType, {.code = 2, .name = "event_type"}),
        BK_FIELD(BuffData, useType, {.code = 3, .name = "use_type"}),
        BK_FIELD(BuffData, specialType, {.code = 4, .name = "special_type"}),
        BK_FIELD(BuffData, cardId, {.code = 5, .name = "card_id"}),
        BK_FIELD(BuffData, value, {.code = 6, .name = "value"}),
        BK_FIELD(BuffData, useCount, {.code = 7, .name = "use_count"}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<BuffData, AbstractData>("BuffData", "BrasskeepServer.GameData.BuffData", fields);
    return info;
}

const ClassInfo& AIData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AIData, strId, {.code = 1, .name = "str_id"}),
        BK_FIELD(AIData, data, {.code = 2, .name = "data"}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<AIData, AbstractData>("AIData", "BrasskeepServer.GameData.AIData", fields);
    return info;
}

std::optional<std::string> AIDataDB::TryGetByStrId(std::string_view strId) {
    if (const AIData* record = FindByStrId(Iterator(), strId)) {
        // The text is copied into the result, so the caller does not depend on the record. A
        // record with empty data still gives a value, which differs from nullopt for no match.
        return record->data;
    }
    return std::nullopt;
}

}  // namespace BrasskeepServer::GameData
