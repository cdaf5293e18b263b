/*
 * Reads the revive flag anew on each call, so the answer can change during a battle.
 */
#include "battle/logic/logic_host.h"

#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepClient {

bool KeepsDeadHero(ILogicHost& host, const BrasskeepServer::ServerUnit& unit) {
    return unit.IsMainHero() && host.MainHeroCanRevive() && host.GetLevel().IsHuman(unit.team);
}

}  // namespace BrasskeepClient
