/*
 * Holds one mission as plain fields and answers which mode it belongs to by comparing the stored
 * number with MissionType. The missions chain relies on these answers and on requiredChallenge to
 * pick and order its missions.
 */
#pragma once
// A mission of the campaign, PvP or survival modes: its scene, the challenges that unlock it and
// the band of its enemies' levels.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/gamedata/framework/abstract_data.h"

namespace BrasskeepServer::GameData {

class MissionData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    enum class MissionType : std::int32_t {
        Udefined = 0,
        PveCampaign = 1,
        Pvp = 2,
        PveSurvival = 3,
        PveStories = 4
    };

    std::string sceneName;
    // 0 means no prerequisite: the missions chain then looks up no challenge.
    std::int32_t requiredChallenge = 0;
    std::int32_t requiredChallenge2 = 0;
    bool isMainMission = false;
    bool isKeyMission = false;
    std::int32_t forcedMateId = 0;
    std::int32_t minCreepsLevel = 0;
    std::int32_t maxCreepsLevel = 0;
    std::int32_t chapter = 0;
    bool noMates = false;
    std::int32_t lobbyIndex = 0;
    std::int32_t optionalNpcDataId = 0;
    std::string lobbyDialogs;
    // Kept as a plain number, so a value outside MissionType can be held; every mode query then
    // answers false.
    std::int32_t missionType = 0;

    bool IsRandomMission() const { return false; }
    // True for 1 and 4, false for survival and PvP.
    bool IsSingleUseChallengesMission() const {
        return Is(MissionType::PveCampaign) || Is(MissionType::PveStories);
    }
    bool IsSurvivalMission() const { return Is(MissionType::PveSurvival); }
    bool IsCampaignMission() const { return Is(MissionType::PveCampaign); }

  private:
    bool Is(MissionType type) const { return missionType == static_cast<std::int32_t>(type); }
};

}  // namespace BrasskeepServer::GameData
