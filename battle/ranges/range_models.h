#pragma once
// The range and path models of one client level. Design note.
//
// - A client level has one set of models: the battle driver makes it beside its level and hands it
//   to the turn controller, the action overlays and the AI. They share it, so a result is whatever
//   the last of them computed (the AI's range replaces the player's until the turn controller
//   builds again), and it stays until the next computation by anyone.
// - One set per level instead of process-wide state: the results point at the level's cells and
//   units. Bound to one level, they die with it and cannot dangle into a level that is gone; a new
//   battle starts with empty models instead of the last battle's leftovers.
// - The move models read the level they are bound to (its map and link graph); the attack model is
//   given a level with each computation, as its callers have it at hand.
// - Results are the models' own live lists: a caller reads them right after computing.

#include "battle/ranges/unit_attack_range_model.h"
#include "battle/ranges/unit_move_path_model.h"
#include "battle/ranges/unit_move_range_model.h"

namespace BrasskeepClient {

struct RangeModels {
    explicit RangeModels(const BrasskeepServer::LevelData& level) : moveRange(level), movePath(level) {}

    UnitMoveRangeModel moveRange;
    UnitMovePathModel movePath;
    UnitAttackRangeModel attackRange;
};

}  // namespace BrasskeepClient
