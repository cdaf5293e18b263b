#include "foundation/gamedata/campaign/missions_db.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "foundation/gamedata/campaign/challenges_db.h"

namespace BrasskeepServer::GameData {

namespace {

// Inserts a campaign mission right after the mission holding its required challenge, adding that
// one first. `visiting` holds the missions whose prerequisites are being added, so a mission that
// requires itself, directly or round about, is refused instead of walked for ever.
void AddMissionRecursively(std::vector<std::int32_t>& result, const MissionData& data,
                           std::unordered_set<std::int32_t>& visiting) {
    const auto holds = [&result](std::int32_t id) { return std::ranges::find(result, id) != result.end(); };
    if (holds(data.id)) {
        return;
    }
    if (data.requiredChallenge == 0) {
        result.push_back(data.id);
        return;
    }
    if (!visiting.insert(data.id).second) {
        throw MissionsChainException("Missions chain has a loop: mission " + std::to_string(data.id) +
                                     " requires itself");
    }
    const std::int32_t previous = ChallengesDB::Get(data.requiredChallenge).sceneId;
    if (!holds(previous)) {
        AddMissionRecursively(result, MissionsDB::Get(previous), visiting);
    }
    visiting.erase(data.id);
    const auto at = std::ranges::find(result, previous);
    result.insert(at == result.end() ? result.begin() : at + 1, data.id);
}

}  // namespace

MissionsDB::MissionIds MissionsDB::GetMissionsChain() {
    if (missionsChain_ == nullptr) {
        missionsChain_ = std::make_shared<std::vector<std::int32_t>>(CreateMissionsChain());
    }
    return missionsChain_;
}

void MissionsDB::OnClear() {
    if (missionsChain_ != nullptr) {
        missionsChain_->clear();
        missionsChain_.reset();
    }
}

std::vector<std::int32_t> MissionsDB::CreateMissionsChain() {
    std::vector<std::int32_t> result;
    std::unordered_set<std::int32_t> visiting;
    for (const MissionData& mission : Iterator()) {
        if (mission.requiredChallenge != 0 && mission.IsCampaignMission()) {
            AddMissionRecursively(result, mission, visiting);
        }
    }
    return result;
}

}  // namespace BrasskeepServer::GameData
