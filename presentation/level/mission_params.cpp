/*
 * Copies the mission settings field by field into a fresh struct returned by value; the armour,
 * kept as an int on the component, is cast to the server's ArmorType by number.
 */
#include "presentation/level/mission_params.h"

namespace BrasskeepClient {

BrasskeepServer::LocalMissionParams MissionParams::GetMissionParams() const {
    BrasskeepServer::LocalMissionParams params;
    params.sceneIdReadOnly = sceneIdReadOnly;
    params.forcedMateId = forcedMateId;
    params.minCreepsLevel = minCreepsLevel;
    params.maxCreepsLevel = maxCreepsLevel;
    params.testHeroArmor = static_cast<BrasskeepServer::AccountData::ArmorType>(testHeroArmor);
    params.testMate1 = testMate1;
    params.testMate2 = testMate2;
    return params;
}

}  // namespace BrasskeepClient
