#pragma once
// Brain: the computer player of one client level. The battle driver makes one per battle, arms it
// with SetUnit when a unit it does not let a player drive gets the turn, then calls Think each time
// its action queue is idle and no AI operation awaits its answer. Each answer is one request to
// send as a player's would be (move, attack or reload); null means the unit's turn is over and the
// driver ends it. Its decision is a plain request, so the brain needs nothing of the driver.

#include <map>
#include <memory>
#include <vector>

#include "battle/ai/abstract_behavior.h"
#include "foundation/gamedata/battle/brain_types.h"

namespace BrasskeepClient {

class Brain {
  public:
    using BehaviorType = BrasskeepServer::BrainTypes::BehaviorType;
    using AgressiveBehaviorType = BrasskeepServer::BrainTypes::AgressiveBehaviorType;

    // Both are the client's and outlive the brain.
    Brain(BrasskeepServer::LevelData& level, RangeModels& models);

    // A Standing unit stands until it is aggroed; every other one, and an aggroed one, plays its
    // aggressive behaviour. Null disarms the brain.
    void SetUnit(BrasskeepServer::ServerUnit* unit);
    // A brain standing in for a player (a headless battle) plays the unit's aggressive behaviour
    // whatever its standing orders: a player does not wait to be aggroed.
    void SetUnitForPlayer(BrasskeepServer::ServerUnit* unit);
    // See AbstractBehavior::SetCheckRulesTargeting; for every behaviour.
    void SetCheckRulesTargeting(bool check);
    BrasskeepServer::ServerUnit* GetUnit() const { return unit_; }
    // Null (and disarmed) when the unit's turn is over.
    std::unique_ptr<BrasskeepServer::UseCardRequest> Think();
    std::vector<BrasskeepServer::ServerUnit*> GetEnemies() const;

  private:
    void Arm(BrasskeepServer::ServerUnit* unit, bool forPlayer);

    BrasskeepServer::LevelData& level_;
    BrasskeepServer::ServerUnit* unit_ = nullptr;
    std::map<BehaviorType, std::unique_ptr<AbstractBehavior>> _behaviors;
    std::map<AgressiveBehaviorType, std::unique_ptr<AbstractBehavior>> _agressiveBehaviors;
    AbstractBehavior* _behavior = nullptr;
};

}  // namespace BrasskeepClient
