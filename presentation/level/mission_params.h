#pragma once
// The mission settings the offline local server reads when it creates the battle, on the battle
// driver's object.

#include "battle/views/i_mission_params.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class MissionParams final : public Platform::Component, public IMissionParams {
  public:
    int sceneIdReadOnly = 0;
    int minCreepsLevel = 0;
    int maxCreepsLevel = 0;
    int forcedMateId = 0;
    int testMate1 = 0;
    int testMate2 = 0;
    int testHeroArmor = 0;

    BrasskeepServer::LocalMissionParams GetMissionParams() const override;
};

}  // namespace BrasskeepClient
