/*
 * Picks the behaviour object that plays a unit and hands its requests on. Arming selects one entry
 * from the two tables filled in the constructor, and Think asks that entry until it answers null,
 * which disarms both it and the brain. The selected pointer survives disarming, so unit_ alone
 * tells whether the brain is armed.
 */
#include "battle/ai/brain.h"

#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepClient {

using BrasskeepServer::ServerUnit;
using BrasskeepServer::UseCardRequest;

Brain::Brain(BrasskeepServer::LevelData& level, RangeModels& models) : level_(level) {
    // Every entry is its own instance, so no two behaviours share a unit or card tables.
    _behaviors[BehaviorType::Standing] = std::make_unique<StandingBehavior>(models);
    // Arm looks up the unit's behaviour with at(), which throws on a missing key, before it turns
    // to the aggressive table, so these entries must exist although only Standing keeps its own.
    _behaviors[BehaviorType::Agressive] = std::make_unique<AgressiveBehavior>(models);
    _behaviors[BehaviorType::Defensive] = std::make_unique<AgressiveBehavior>(models);
    _agressiveBehaviors[AgressiveBehaviorType::Normal] = std::make_unique<AgressiveBehavior>(models);
}

void Brain::SetUnit(ServerUnit* unit) {
    Arm(unit, false);
}

void Brain::SetUnitForPlayer(ServerUnit* unit) {
    Arm(unit, true);
}

void Brain::Arm(ServerUnit* unit, bool forPlayer) {
    if (unit == nullptr) {
        if (_behavior != nullptr) {
            _behavior->SetUnit(nullptr);
        }
        unit_ = nullptr;
        return;
    }
    _behavior = _behaviors.at(unit->aiBehavior).get();
    // Aggro is read only while arming, so a Standing unit aggroed later keeps its choice until it
    // is armed again.
    if (forPlayer || level_.IsUnitAggred(unit) || unit->aiBehavior != BehaviorType::Standing) {
        _behavior = _agressiveBehaviors.at(unit->aiAgressiveBehavior).get();
    }
    unit_ = unit;
    _behavior->SetUnit(unit);
}

void Brain::SetCheckRulesTargeting(bool check) {
    // Both tables are covered, so the setting holds whichever behaviour Arm picks later.
    for (auto& [type, behavior] : _behaviors) {
        behavior->SetCheckRulesTargeting(check);
    }
    for (auto& [type, behavior] : _agressiveBehaviors) {
        behavior->SetCheckRulesTargeting(check);
    }
}

std::unique_ptr<UseCardRequest> Brain::Think() {
    if (unit_ == nullptr) {
        return nullptr;
    }
    std::unique_ptr<UseCardRequest> operation = _behavior->Think();
    if (operation == nullptr) {
        unit_ = nullptr;
        _behavior->SetUnit(nullptr);
    }
    return operation;
}

std::vector<ServerUnit*> Brain::GetEnemies() const {
    std::vector<ServerUnit*> enemies;
    if (unit_ == nullptr) {
        return enemies;
    }
    for (ServerUnit* other : level_.GetUnits()) {
        // The armed unit's team decides who is an enemy, so a disarmed brain reports none.
        if (other->CanInteractWithAI() && other->team != unit_->team) {
            enemies.push_back(other);
        }
    }
    return enemies;
}

}  // namespace BrasskeepClient
