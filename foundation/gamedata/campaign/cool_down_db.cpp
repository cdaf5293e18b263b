/*
 * Describes a cooldown row to the serializer and looks one up by its text key among the rows of
 * the table.
 */
#include "foundation/gamedata/campaign/cool_down_db.h"

#include "foundation/gamedata/framework/str_id_lookup.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& CoolDownData::StaticClassInfo() {
    // The duration is a whole number of seconds, stored under "timeout_sec" while the member is
    // timeoutSeconds.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CoolDownData, strId, {.code = 1, .name = "str_id"}),
        BK_FIELD(CoolDownData, timeoutSeconds, {.code = 2, .name = "timeout_sec"}),
        BK_FIELD(CoolDownData, price, {.code = 3, .name = "price"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<CoolDownData, AbstractData>(
        "CoolDownData", "BrasskeepServer.GameData.CoolDownData", fields);
    return info;
}

const CoolDownData* CoolDownDB::TryGetByStrId(std::string_view strId) {
    return FindByStrId(Iterator(), strId);
}

}  // namespace BrasskeepServer::GameData
