#include "foundation/gamedata/campaign/challenges_db.h"

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& ChallengeData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ChallengeData, sceneId, {.code = 1, .name = "scene_id"}),
        BK_FIELD(ChallengeData, name, {.code = 2, .name = "name"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<ChallengeData, AbstractData>(
        "ChallengeData", "BrasskeepServer.GameData.ChallengeData", fields);
    return info;
}

const std::vector<std::int32_t>& ChallengesDB::GetChallenges(std::int32_t missionId) {
    return challengesByMission_[missionId];
}

void ChallengesDB::ItemAdded(const Record& item) {
    challengesByMission_[item->sceneId].push_back(item->id);
}

}  // namespace BrasskeepServer::GameData
