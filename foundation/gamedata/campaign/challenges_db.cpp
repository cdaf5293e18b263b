#include "foundation/gamedata/campaign/challenges_db.h"

#include <vector>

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

ChallengesDB::ChallengeIds ChallengesDB::GetChallenges(std::int32_t missionId) {
    return ListOf(missionId);
}

void ChallengesDB::ItemAdded(const Record& item) {
    ListOf(item->sceneId)->push_back(item->id);
}

// A repeated id keeps the challenge once: in place when it stays in its mission, else it leaves the
// old mission's list and joins the end of the new one's.
void ChallengesDB::ItemReplaced(const Record& earlier, const Record& item) {
    if (earlier->sceneId == item->sceneId) {
        return;
    }
    std::erase(*ListOf(earlier->sceneId), earlier->id);
    ItemAdded(item);
}

void ChallengesDB::OnClear() {
    for (auto& [mission, list] : challengesByMission_) {
        list->clear();
    }
    challengesByMission_.clear();
}

const std::shared_ptr<std::vector<std::int32_t>>& ChallengesDB::ListOf(std::int32_t missionId) {
    std::shared_ptr<std::vector<std::int32_t>>& list = challengesByMission_[missionId];
    if (list == nullptr) {
        list = std::make_shared<std::vector<std::int32_t>>();
    }
    return list;
}

}  // namespace BrasskeepServer::GameData
