/*
 * Describes the fields of a mission record once, as a static table that binds each member to a
 * numeric code and a column name, and wraps it in the class info handed out by reference.
 */
#include "foundation/gamedata/campaign/mission_data.h"

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& MissionData::StaticClassInfo() {
    // The codes run from 1 to 14 without a repeat, and a new field needs a code of its own. The
    // column names mostly follow the members, but lobbyDialogs goes under
    // not_available_actions_in_lobby, so a search for one name misses the other.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(MissionData, sceneName, {.code = 1, .name = "scene_name"}),
        BK_FIELD(MissionData, requiredChallenge, {.code = 2, .name = "required_challenge"}),
        BK_FIELD(MissionData, requiredChallenge2, {.code = 3, .name = "required_challenge2"}),
        BK_FIELD(MissionData, isMainMission, {.code = 4, .name = "is_main_mission"}),
        BK_FIELD(MissionData, isKeyMission, {.code = 5, .name = "is_key_mission"}),
        BK_FIELD(MissionData, forcedMateId, {.code = 6, .name = "forced_mate_id"}),
        BK_FIELD(MissionData, minCreepsLevel, {.code = 7, .name = "min_creeps_level"}),
        BK_FIELD(MissionData, maxCreepsLevel, {.code = 8, .name = "max_creeps_level"}),
        BK_FIELD(MissionData, chapter, {.code = 9, .name = "chapter"}),
        BK_FIELD(MissionData, noMates, {.code = 10, .name = "no_mates"}),
        BK_FIELD(MissionData, lobbyIndex, {.code = 11, .name = "lobby_index"}),
        BK_FIELD(MissionData, optionalNpcDataId, {.code = 12, .name = "optional_npc_data_id"}),
        BK_FIELD(MissionData, lobbyDialogs, {.code = 13, .name = "not_available_actions_in_lobby"}),
        BK_FIELD(MissionData, missionType, {.code = 14, .name = "mission_type"}),
    };
    // Static, so the returned reference stays valid after the call.
    static constexpr ClassInfo info = MakeClassInfo<MissionData, AbstractData>(
        "MissionData", "BrasskeepServer.GameData.MissionData", fields);
    return info;
}

}  // namespace BrasskeepServer::GameData
