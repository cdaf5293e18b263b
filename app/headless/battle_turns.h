#pragma once
// The two halves of the frameless headless battle: the client's copy of the level, and the turns
// the computer player plays on it. The authority is reached through BattleAuthority, the driver in
// process (headless_battle.cpp); online battles run the phone's client instead (online_link.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "account/account_data.h"
#include "app/headless/headless_battle.h"
#include "battle/headless/headless_game_logic.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "protocol/core/abstract_operation.h"
#include "protocol/core/abstract_response.h"
#include "rules/level/level_data.h"

namespace BrasskeepApp {

struct BattleAuthority {
    // Starts the battle, as the client's ready request does.
    std::function<void()> start;
    // One request as the authority receives it, and its answer; the server events it raised have
    // reached the copy when it returns. Null when the request failed.
    std::function<std::unique_ptr<BrasskeepServer::AbstractResponse>(
        const BrasskeepServer::AbstractGameOperation&)>
        send;
    // The authority's level, for the moments; null when it cannot be seen.
    std::function<const BrasskeepServer::LevelData*()> level;
};

// A server event as the copy takes it: heard, then played inside the options' client side.
void DeliverToCopy(BrasskeepClient::HeadlessGameLogic& copy,
                   const std::shared_ptr<BrasskeepServer::AbstractEvent>& e, const BattleOptions& options);

std::unique_ptr<BrasskeepClient::HeadlessGameLogic> MakeClientCopy(
    const BrasskeepServer::GameData::MissionData& mission, const std::vector<std::uint8_t>& levelBytes,
    const std::vector<std::uint8_t>& questBytes, const BrasskeepServer::AccountData& clientAccount,
    std::shared_ptr<const BrasskeepServer::TeamsHumanity> humanity);

// Plays the battle out on the copy, printing it when the options ask.
BattleOutcome PlayTurns(BrasskeepClient::HeadlessGameLogic& game,
                        const BrasskeepServer::GameData::MissionData& mission, const BattleOptions& options,
                        const BattleAuthority& authority);

}  // namespace BrasskeepApp
