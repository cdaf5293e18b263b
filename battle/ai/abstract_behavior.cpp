#include "battle/ai/abstract_behavior.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>
#include <string>

#include "battle/ranges/range_models.h"
#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/gamedata/battle/card_data.h"
#include "rules/areas/area.h"
#include "rules/areas/area_factory.h"
#include "rules/cards/use_card_processor.h"
#include "rules/cells/bullet_tracer.h"
#include "rules/cells/cell_data.h"
#include "rules/cells/grid_utils.h"
#include "rules/level/level_data.h"
#include "rules/pathfind/cell_path.h"
#include "rules/pathfind/path_finder.h"
#include "rules/units/server_unit.h"

namespace BrasskeepClient {

using BrasskeepServer::BulletTracer;
using BrasskeepServer::CellData;
using BrasskeepServer::CellMapData;
using BrasskeepServer::GridUtils;
using BrasskeepServer::ServerUnit;
using BrasskeepServer::UseCardRequest;
using BrasskeepServer::GameData::CardData;
using BrasskeepServer::PathFind::CellPath;
using BrasskeepServer::PathFind::PathFinder;

namespace {

constexpr unsigned COVER_TYPES = static_cast<unsigned>(BrasskeepServer::CoverType::Full) + 1;

// Picks what a unit's turn goes on with: the first decision, then only a strictly heavier one.
std::unique_ptr<UseCardRequest> Heaviest(std::vector<AbstractBehavior::Decision>& decisions) {
    AbstractBehavior::Decision* best = nullptr;
    for (AbstractBehavior::Decision& decision : decisions) {
        if (best == nullptr || decision.weight > best->weight) {
            best = &decision;
        }
    }
    return best != nullptr ? std::move(best->operation) : nullptr;
}

void Append(std::vector<AbstractBehavior::Decision>& to, std::vector<AbstractBehavior::Decision>&& from) {
    for (AbstractBehavior::Decision& decision : from) {
        to.push_back(std::move(decision));
    }
}

}  // namespace

AbstractBehavior::AbstractBehavior(RangeModels& models) : models_(models) {}

AbstractBehavior::~AbstractBehavior() = default;

void AbstractBehavior::SetUnit(ServerUnit* unit) {
    _unit = unit;
    if (unit != nullptr) {
        _level = &unit->GetLevelData();
    }
}

std::unique_ptr<UseCardRequest> AbstractBehavior::Think() {
    if (_unit == nullptr || !_unit->CanPerformAction()) {
        return nullptr;
    }
    const std::uint8_t actions[] = {UseCardRequest::ACTION_MOVE, UseCardRequest::ACTION_USE,
                                    UseCardRequest::ACTION_RELOAD};
    static_assert(std::size(actions) == std::tuple_size_v<decltype(_cardsForAction)>);
    for (std::size_t k = 0; k < std::size(actions); ++k) {
        _cardsForAction[k].action = actions[k];
    }
    CollectCards(_cardsForAction);
    _cardsCollected = true;
    // Nothing changes the level while the decision is made: the occupied cells and the covers
    // are listed once.
    occupiedCells_.clear();
    unsigned coverTypes = 0;
    bool unknownCover = false;
    // The grid's slots run by i, then j: the scan order.
    for (CellData* cell : _unit->GetLevelData().map.Slots()) {
        if (cell == nullptr) {
            continue;
        }
        if (cell->GetOccupant() != nullptr) {
            occupiedCells_.push_back(cell);
        }
        const auto cover = static_cast<unsigned>(cell->GetCoverType());
        if (cover < COVER_TYPES) {
            coverTypes |= 1u << cover;
        } else {
            unknownCover = true;
        }
    }
    // A shot's modifier is 1 without a cover cell, else the modifier of the cover cell's type.
    static_assert(std::tuple_size_v<decltype(modifiers_)> == COVER_TYPES + 1);
    modifiersKnown_ = !unknownCover;
    modifierCount_ = 1;
    for (unsigned type = 0; type < COVER_TYPES && modifiersKnown_; ++type) {
        if ((coverTypes & (1u << type)) == 0) {
            continue;
        }
        try {
            modifiers_[modifierCount_++] = BrasskeepServer::GameData::CoversDB::GetDamageModifierForCover(
                static_cast<BrasskeepServer::CoverType>(type));
        } catch (const std::exception&) {
            modifiersKnown_ = false;  // the weighing will throw: nothing may be left out before it
        }
    }
    struct Deciding {
        AbstractBehavior& behavior;
        ~Deciding() {
            behavior.models_.attackRange.SetOccupiedCells(nullptr);
            behavior.deciding_ = false;
        }
    } scope{*this};
    models_.attackRange.SetOccupiedCells(&occupiedCells_);
    deciding_ = true;
    std::vector<Decision> decisions = CalculateDecisions();
    return Heaviest(decisions);
}

void AbstractBehavior::UnitNullCheck(const ServerUnit* unit) {
    if (unit == nullptr) {
        throw std::runtime_error("AbstractBehavior : Unit is null");
    }
}

std::vector<ServerUnit*> AbstractBehavior::GetEnemies(const ServerUnit* unit) {
    UnitNullCheck(unit);
    std::vector<ServerUnit*> enemies;
    for (ServerUnit* other : unit->GetLevelData().GetUnits()) {
        if (other->CanInteractWithAI() && other->team != unit->team) {
            enemies.push_back(other);
        }
    }
    return enemies;
}

AbstractBehavior::CardsTable AbstractBehavior::CollectCardsForAction(std::uint8_t actionType) const {
    ActionCards collected{actionType, {}};
    CollectCards({&collected, 1});
    return std::move(collected.cards);
}

void AbstractBehavior::CollectCards(std::span<ActionCards> tables) const {
    for (ActionCards& table : tables) {
        table.cards.clear();
    }
    // Each slot is asked once, for every table.
    for (int slot = 0; slot < ServerUnit::EQUIPMENT_SIZE; ++slot) {
        const std::uint8_t offered = _unit->GetCardActionsForEquipmentSlot(slot);
        for (ActionCards& table : tables) {
            if ((table.action & offered) != 0) {
                table.cards.emplace_back(slot,
                                         _unit->GetEquipment()[static_cast<std::size_t>(slot)].card.get());
            }
        }
    }
}

const AbstractBehavior::CardsTable* AbstractBehavior::GetCardsForAction(std::uint8_t actionType) const {
    if (!_cardsCollected) {
        return nullptr;
    }
    for (const ActionCards& collected : _cardsForAction) {
        if (collected.action == actionType) {
            return &collected.cards;
        }
    }
    return nullptr;
}

const AbstractBehavior::CardsTable* AbstractBehavior::GetCardsForMove() const {
    return GetCardsForAction(UseCardRequest::ACTION_MOVE);
}

const AbstractBehavior::CardsTable* AbstractBehavior::GetCardsForAttack() const {
    return GetCardsForAction(UseCardRequest::ACTION_USE);
}

const AbstractBehavior::CardsTable* AbstractBehavior::GetCardsForReload() const {
    return GetCardsForAction(UseCardRequest::ACTION_RELOAD);
}

float AbstractBehavior::GetFatalWoundPercent(const CardData& card, const ServerUnit* target,
                                             float damageModifier) const {
    return CanWound(card, target) ? WoundShare(card, *target, damageModifier) : 0.0f;
}

bool AbstractBehavior::CanWound(const CardData& card, const ServerUnit* target) const {
    return card.actionType == CardData::ActionType::Damage && card.IsValidTarget<ServerUnit>(_unit, target) &&
           !target->IsDead();
}

float AbstractBehavior::WoundShare(const CardData& card, const ServerUnit& target, float damageModifier) {
    const int averageDamage = (card.GetMinDamage() + card.GetMaxDamage()) / 2;
    return static_cast<float>(averageDamage) * damageModifier * (static_cast<float>(card.accuracy) / 100.0f) /
           static_cast<float>(target.health);
}

float AbstractBehavior::CalculateCellWeightForAttack(CellData* startCell, const CardData& card,
                                                     ServerUnit*& bestEnemy) {
    bestEnemy = nullptr;
    if (card.actionType != CardData::ActionType::Damage) {
        throw std::runtime_error("Card " + card.ToString() + " not for attack!");
    }
    float best = 0.0f;
    for (const auto& [cell, modifier] :
         models_.attackRange.CalculateForCell(_level, _unit, startCell, &card)) {
        ServerUnit* target = _level->GetUnitByCell(cell);
        const float weight = GetFatalWoundPercent(card, target, modifier);
        // A target scores only when it is worth more than the best so far: 0 stands for null.
        if (weight > best && (!checkRulesTargeting_ || InRulesReach(card, *startCell, *target))) {
            best = weight;
            bestEnemy = target;
        }
    }
    return best;
}

AbstractBehavior::Decision AbstractBehavior::CreateUseDecision(float weight, int cardIndex, int cardId,
                                                               const CellData& targetCell,
                                                               std::uint8_t useType, int actionPoints) const {
    auto request = std::make_unique<UseCardRequest>();
    request->cardIndex = cardIndex;
    request->equipSlot = cardIndex;
    request->action = useType;
    request->cardId = cardId;
    request->targetCellI = targetCell.i;
    request->targetCellJ = targetCell.j;
    request->unitId = _unit->id;
    request->actionPoints = actionPoints;
    return Decision{std::move(request), weight};
}

template <class OnTarget>
void AbstractBehavior::ForEachAttackFromCell(CellData* cell, OnTarget&& onTarget) {
    const CardsTable* cards = GetCardsForAttack();
    if (cards == nullptr) {
        return;
    }
    for (const auto& [slot, card] : *cards) {
        // A usable card that does no damage (a heal in a weapon slot) is not an attack: skipped
        // rather than ending the whole evaluation.
        if (!card->HasDamage()) {
            continue;
        }
        ServerUnit* bestEnemy = nullptr;
        const float weight = CalculateCellWeightForAttack(cell, *card, bestEnemy);
        if (bestEnemy != nullptr) {
            onTarget(slot, *card, weight, *bestEnemy);
        }
    }
}

bool AbstractBehavior::InRulesReach(const CardData& card, const CellData& from, const ServerUnit& target) {
    using BrasskeepServer::Areas::Area;
    const auto type = static_cast<std::size_t>(card.areaType);
    if (type >= areas_.size()) {
        return false;  // no shape: the targeting reaches nothing with it either
    }
    if (areas_[type] == nullptr) {
        areas_[type] = BrasskeepServer::Areas::AreaFactory::Create(card.areaType);
    }
    Area& area = *areas_[type];
    const CellData* targetCell = target.GetCell();
    const auto takesIn = [&] {
        return (targetCell != nullptr && area.IsInside(targetCell->i, targetCell->j)) ||
               std::ranges::any_of(target.GetOccupiedCells(), [&](const CellData* c) {
                   return c != nullptr && area.IsInside(c->i, c->j);
               });
    };
    const int maxRange = static_cast<int>(card.GetRange());
    if (_unit->size == 1) {
        area.Init(from.i, from.j, _unit->direction, 0, maxRange, false);  // its front is its cell
        return takesIn();
    }
    for (const CellData* front : _unit->GetFrontCells(&from)) {
        if (front != nullptr) {
            area.Init(front->i, front->j, _unit->direction, 0, maxRange, false);
            if (takesIn()) {
                return true;
            }
        }
    }
    return false;
}

bool AbstractBehavior::RulesAccept(const CardData& card, CellData& target) const {
    using BrasskeepServer::UseCardProcessor;
    std::vector<CellData*> targets;
    return UseCardProcessor::FindTargets(_unit, &card, &target, &_unit->GetLevelData(), targets) ==
               UseCardProcessor::TargetsRefusal::None &&
           UseCardProcessor::HasValidTargets(card, targets);
}

std::vector<AbstractBehavior::Decision> AbstractBehavior::AttackSomeoneFromCell(CellData* cellData) {
    std::vector<Decision> decisions;
    ForEachAttackFromCell(cellData, [&](int slot, const CardData& card, float weight,
                                        const ServerUnit& enemy) {
        if (checkRulesTargeting_ && cellData == _unit->GetCell() && !RulesAccept(card, *enemy.GetCell())) {
            return;
        }
        // An attack spends every point left.
        decisions.push_back(CreateUseDecision(weight, slot, card.id, *enemy.GetCell(),
                                              UseCardRequest::ACTION_USE, _unit->GetActionPoints()));
    });
    return decisions;
}

float AbstractBehavior::BestAttackWeightFromCell(CellData* cell) {
    float best = 0.0f;
    ForEachAttackFromCell(cell, [&best](int, const CardData&, float weight, const ServerUnit&) {
        if (weight > best) {
            best = weight;
        }
    });
    return best;
}

std::vector<AbstractBehavior::Decision> AbstractBehavior::RunSomewhereToAttack() {
    return FiringMoves(false, 0.0f, 0.0f);
}

bool AbstractBehavior::BoundShots() {
    shotBounds_.clear();
    const CardsTable* cards = GetCardsForAttack();
    if (cards == nullptr) {
        return true;  // no weapon: nothing scores
    }
    if (!deciding_ || !modifiersKnown_) {
        return false;
    }
    for (const auto& [slot, card] : *cards) {
        if (!card->HasDamage()) {
            continue;
        }
        if (card->actionType != CardData::ActionType::Damage) {
            return false;  // the weighing throws for it
        }
        for (CellData* cell : occupiedCells_) {
            const float weight = BestWound(*card, _level->GetUnitByCell(cell));
            if (weight > 0.0f) {
                shotBounds_.push_back({CellMapData::RangeTest(_level->map, *cell, card->GetRange()), weight});
            }
        }
    }
    std::ranges::stable_sort(shotBounds_,
                             [](const ShotBound& a, const ShotBound& b) { return a.weight > b.weight; });
    return true;
}

float AbstractBehavior::ShotBoundFrom(const CellData& cell) const {
    // The range is symmetric: the shooter is in range of the target as the target is of it.
    for (const ShotBound& bound : shotBounds_) {
        if (bound.inRange(cell)) {
            return bound.weight;
        }
    }
    return 0.0f;
}

std::vector<AbstractBehavior::Decision> AbstractBehavior::RunSomewhereToAttack(float heaviest,
                                                                               float nextWeight) {
    // Without a move card nothing is listed, and nothing need be bounded.
    const CardsTable* moves = GetCardsForMove();
    if (moves == nullptr || moves->empty()) {
        return {};
    }
    return FiringMoves(BoundShots(), heaviest, nextWeight);
}

std::vector<AbstractBehavior::Decision> AbstractBehavior::FiringMoves(bool leaveOut, float heaviest,
                                                                      float nextWeight) {
    const auto mayBeChosen = [&](float bound) {
        return !leaveOut || (bound > heaviest && bound > 0.0f && !(bound < nextWeight));
    };
    std::vector<Decision> decisions;
    const CardsTable* cards = GetCardsForMove();
    if (cards == nullptr || (leaveOut && (shotBounds_.empty() || !mayBeChosen(shotBounds_.front().weight)))) {
        return decisions;
    }
    for (const auto& [slot, card] : *cards) {
        const int range = card->GetMovePointsOrJumpRange(*_unit);
        const std::vector<CellData*>* reachable = models_.moveRange.BuildRange(_unit, range, range);
        if (reachable == nullptr) {
            continue;
        }
        for (CellData* cell : *reachable) {
            if (cell == _unit->GetCell() || (leaveOut && !mayBeChosen(ShotBoundFrom(*cell)))) {
                continue;
            }
            const float weight = BestAttackWeightFromCell(cell);
            if (weight > 0.0f) {
                decisions.push_back(
                    CreateUseDecision(weight, slot, card->id, *cell, UseCardRequest::ACTION_MOVE, 1));
                heaviest = std::max(heaviest, weight);
            }
        }
    }
    return decisions;
}

std::vector<AbstractBehavior::Decision> AbstractBehavior::ReloadSomething(float reloadWeight) const {
    std::vector<Decision> decisions;
    const CardsTable* cards = GetCardsForReload();
    if (cards == nullptr || _unit->GetCell() == nullptr) {
        return decisions;
    }
    for (const auto& [slot, card] : *cards) {
        decisions.push_back(CreateUseDecision(reloadWeight, slot, card->id, *_unit->GetCell(),
                                              UseCardRequest::ACTION_RELOAD, 1));
    }
    return decisions;
}

std::vector<AbstractBehavior::Decision> AbstractBehavior::RunSomewhere(bool onlyContenders) {
    std::vector<Decision> decisions;
    const CardsTable* cards = GetCardsForMove();
    if (cards == nullptr) {
        return decisions;
    }
    if (onlyContenders) {
        // Without a move card nothing is listed: no firing cell is worth looking for.
        return cards->empty() ? std::vector<Decision>() : ClosingInChoice(*cards);
    }
    const std::vector<ServerUnit*> enemies = GetEnemies(_unit);
    for (const auto& [slot, card] : *cards) {
        for (const ServerUnit* enemy : enemies) {
            Append(decisions, RunToEnemy(*enemy, slot, *card));
        }
    }
    return decisions;
}

std::vector<AbstractBehavior::Decision> AbstractBehavior::RunToEnemy(const ServerUnit& enemy, int cardIndex,
                                                                     const CardData& moveCard) {
    std::vector<Decision> decisions;
    if (!ListFiringCells(enemy, std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), false)) {
        return decisions;
    }
    const int moveRange = moveCard.GetMovePointsOrJumpRange(*_unit);
    for (const auto& [cell, value] : candidates_) {
        const std::shared_ptr<const CellPath> path =
            PathFinder::FindPath(*_level, *_unit, _unit->GetCell(), cell, false, PathFinder::NO_LIMIT);
        if (path == nullptr) {
            continue;
        }
        float weight = 0.0f;
        if (CellData* step = ClosingInStep(*path, moveRange, value, weight)) {
            decisions.push_back(
                CreateUseDecision(weight, cardIndex, moveCard.id, *step, UseCardRequest::ACTION_MOVE, 1));
        }
    }
    return decisions;
}

CellData* AbstractBehavior::ClosingInStep(const CellPath& path, int moveRange, float value,
                                          float& weight) const {
    const int cost = path.GetTotalCostInt();
    // The unit's own cell: it fires from there or not at all, so a move there is no step closer.
    if (cost == 0) {
        return nullptr;
    }
    for (const CellPath* node = &path; node != nullptr; node = node->PreviousSteps()) {
        if (moveRange >= node->GetTotalCostInt() && GridUtils::CanUnitOccupyCell(node->LastStep(), *_unit)) {
            // Divided by the cost of the whole way to the firing cell, not of this step.
            weight = (1.0f / static_cast<float>(cost)) * value;
            return node->LastStep();
        }
    }
    return nullptr;
}

bool AbstractBehavior::ListFiringCells(const ServerUnit& enemy, float most, float floor, bool tiesLose) {
    candidates_.clear();
    const CardsTable* useCards = GetCardsForAttack();
    CellData* enemyCell = enemy.GetCell();
    if (useCards == nullptr || useCards->empty() || enemyCell == nullptr || _unit->GetCell() == nullptr) {
        return false;
    }
    const CellMapData& map = _level->map;
    const auto isShootable = [&map](int i, int j) { return map.IsShootable(i, j); };

    // A cell's line of fire and cover towards the enemy are the same for every weapon: they are
    // worked out once.
    firingCells_.resize(static_cast<std::size_t>(std::max(map.cellNumI, 0)) *
                        static_cast<std::size_t>(std::max(map.cellNumJ, 0)));
    if (++firingGeneration_ == 0) {
        std::ranges::fill(firingCells_, FiringCell{});
        firingGeneration_ = 1;
    }
    // A cell is not even listed when the most any weapon could score on the enemy from it, over
    // the path bound, is below the floor.
    const bool leaveOut =
        most != std::numeric_limits<float>::infinity() && floor != -std::numeric_limits<float>::infinity();
    const CellData& unitCell = *_unit->GetCell();
    for (const auto& [slot, card] : *useCards) {
        if (!card->IsValidTarget(_unit, enemyCell)) {
            continue;  // the same for every cell
        }
        map.GetCellsInRange(*enemyCell, card->GetRange(), cellsInRange_);
        for (CellData* cell : cellsInRange_) {
            if (cell == enemyCell) {
                continue;
            }
            if (leaveOut) {
                const float bound = PathBound(unitCell, *cell, most);
                if (bound < floor || (tiesLose && bound == floor)) {
                    continue;
                }
            }
            FiringCell& firing =
                firingCells_[static_cast<std::size_t>(cell->i) * static_cast<std::size_t>(map.cellNumJ) +
                             static_cast<std::size_t>(cell->j)];
            if (firing.generation != firingGeneration_) {
                firing = FiringCell{
                    firingGeneration_, -1,
                    BulletTracer::Trace(cell->i, cell->j, enemyCell->i, enemyCell->j, isShootable), 0.0f};
                if (firing.lineOfFire) {
                    firing.modifier = GridUtils::CalculateDamageCoverModifier(&map, *cell, *enemyCell);
                }
            }
            if (!firing.lineOfFire || (checkRulesTargeting_ && !InRulesReach(*card, *cell, enemy))) {
                continue;
            }
            const float value = GetFatalWoundPercent(*card, &enemy, firing.modifier);
            if (firing.candidate < 0) {
                firing.candidate = static_cast<std::int32_t>(candidates_.size());
                candidates_.emplace_back(cell, 0.0f);
            }
            float& stored = candidates_[static_cast<std::size_t>(firing.candidate)].second;
            if (value > stored) {
                stored = value;
            }
        }
    }
    return true;
}

float AbstractBehavior::BestWound(const CardData& card, const ServerUnit* target) const {
    if (!CanWound(card, target)) {
        return 0.0f;
    }
    // A shot's weight is the percent with one of the modifiers: the largest bounds it.
    float best = 0.0f;
    for (std::size_t k = 0; k < modifierCount_; ++k) {
        best = std::max(best, WoundShare(card, *target, modifiers_[k]));
    }
    return best;
}

float AbstractBehavior::MostOnEnemy(const ServerUnit& enemy) const {
    const CardsTable* useCards = GetCardsForAttack();
    if (!deciding_ || !modifiersKnown_ || useCards == nullptr) {
        return std::numeric_limits<float>::infinity();
    }
    float most = 0.0f;
    for (const auto& [slot, card] : *useCards) {
        most = std::max(most, BestWound(*card, &enemy));
    }
    return most;
}

float AbstractBehavior::EnemyBound(const ServerUnit& enemy, float most) const {
    const CardsTable* useCards = GetCardsForAttack();
    const CellData* enemyCell = enemy.GetCell();
    if (useCards == nullptr || enemyCell == nullptr || _unit->GetCell() == nullptr ||
        most == std::numeric_limits<float>::infinity()) {
        return most;
    }
    // A firing cell lies within the longest range of the enemy, so at least that much less than
    // the enemy's distance from the unit; one cell more is taken off for rounding.
    float reach = 0.0f;
    for (const auto& [slot, card] : *useCards) {
        if (card->IsValidTarget(_unit, enemyCell)) {
            reach = std::max(reach, card->GetRange());
        }
    }
    const float nearest = std::floor(PathFinder::Distance(*_unit->GetCell(), *enemyCell) - reach) - 1.0f;
    return (1.0f / std::max(nearest, 1.0f)) * most;
}

float AbstractBehavior::PathBound(const CellData& from, const CellData& to, float value) {
    // A path is never shorter than the straight line, so value / floor(line) bounds the weight.
    const float line = std::floor(PathFinder::Distance(from, to));
    return (1.0f / std::max(line, 1.0f)) * value;
}

float AbstractBehavior::CostBound(float leastCost, float value) {
    return (1.0f / std::max(std::ceil(leastCost), 1.0f)) * value;
}

std::vector<AbstractBehavior::Decision> AbstractBehavior::ClosingInChoice(const CardsTable& moveCards) {
    // RunSomewhere lists a decision per (move card, enemy, firing cell), in that order, and the
    // heaviest is the first of the largest weight. Here the firing cells are weighed best bound
    // first, and one that cannot beat the heaviest so far (larger weight, or equal and listed
    // earlier) is not searched: the choice is the same with far fewer path searches.
    struct Best {
        bool found = false;
        float weight = 0.0f;
        std::array<std::size_t, 3> order{};  // (move card, enemy, firing cell)
        int slot = 0;
        int cardId = 0;
        CellData* step = nullptr;
    } best;
    const auto cannotWin = [&best](float bound, const std::array<std::size_t, 3>& order) {
        return best.found && (bound < best.weight || (bound == best.weight && order > best.order));
    };
    struct Entry {
        float bound;
        std::array<std::size_t, 3> order;
    };
    std::vector<Entry> entries;
    // A firing cell's path is the same whichever enemy or move card it is for.
    std::map<const CellData*, std::shared_ptr<const CellPath>> paths;
    const std::vector<ServerUnit*> enemies = GetEnemies(_unit);
    // The enemies most worth closing in on are weighed first, so that the others' cells meet a
    // high floor; an enemy that cannot beat the heaviest so far is passed over.
    struct Enemy {
        float bound;
        float most;
        std::size_t e;
    };
    std::vector<Enemy> byBound;
    for (std::size_t e = 0; e < enemies.size(); ++e) {
        const float most = MostOnEnemy(*enemies[e]);
        byBound.push_back({EnemyBound(*enemies[e], most), most, e});
    }
    std::ranges::stable_sort(byBound, [](const Enemy& a, const Enemy& b) { return a.bound > b.bound; });
    // Once a few searches have not settled the choice, one flood finds the least cost of a path to
    // every cell: a firing cell's bound from it is far tighter than from the straight line, and a
    // cell no path reaches is not searched at all.
    constexpr int SEARCHES_BEFORE_FLOOD = 4;
    int searches = 0;
    enum class Flood { NotYet, Done, Failed } flood = Flood::NotYet;
    const auto bound = [&](std::size_t c) {
        const auto& [cell, value] = candidates_[c];
        if (flood != Flood::Done) {
            return PathBound(*_unit->GetCell(), *cell, value);
        }
        const float least = leastCosts_[cell->IndexInMap()];
        // No path: below every weight, so never searched.
        return least == std::numeric_limits<float>::infinity() ? -std::numeric_limits<float>::infinity()
                                                               : CostBound(least, value);
    };
    // A move closing in weighs value / cost, so beyond most / heaviest (with room for rounding) no
    // firing cell can beat the heaviest so far: the flood need not settle costs that high. Its
    // figures stay lower bounds whatever the horizon, so the choice is the same.
    const auto floodHorizon = [&] {
        float mostOnAny = 0.0f;
        for (const Enemy& enemy : byBound) {
            mostOnAny = std::max(mostOnAny, enemy.most);
        }
        if (!best.found || best.weight <= 0.0f || mostOnAny == std::numeric_limits<float>::infinity()) {
            return std::numeric_limits<float>::infinity();
        }
        return mostOnAny / best.weight * 1.01f + 1.0f;
    };
    const auto byBoundThenOrder = [](const Entry& a, const Entry& b) {
        return a.bound > b.bound || (a.bound == b.bound && a.order < b.order);
    };
    for (const auto& [enemyBound, most, e] : byBound) {
        // This enemy's cells come after the best's in the list if the best was found for the first
        // move card on an earlier enemy: a tie then loses to it.
        const bool tiesLose = best.found && best.order[0] == 0 && e > best.order[1];
        if (best.found && (enemyBound < best.weight || (tiesLose && enemyBound == best.weight))) {
            continue;
        }
        if (!ListFiringCells(*enemies[e], most,
                             best.found ? best.weight : -std::numeric_limits<float>::infinity(), tiesLose)) {
            continue;
        }
        entries.clear();
        for (std::size_t c = 0; c < candidates_.size(); ++c) {
            const float b = bound(c);
            if (b == -std::numeric_limits<float>::infinity()) {
                continue;
            }
            for (std::size_t k = 0; k < moveCards.size(); ++k) {
                entries.push_back({b, {k, e, c}});
            }
        }
        std::ranges::sort(entries, byBoundThenOrder);
        for (std::size_t x = 0; x < entries.size(); ++x) {
            const Entry& entry = entries[x];
            if (cannotWin(entry.bound, entry.order)) {
                if (entry.bound < best.weight) {
                    break;  // every bound after it is as small
                }
                continue;
            }
            const auto& [cell, value] = candidates_[entry.order[2]];
            auto [it, searched] = paths.try_emplace(cell);
            if (searched) {
                if (flood == Flood::NotYet && ++searches > SEARCHES_BEFORE_FLOOD) {
                    paths.erase(it);
                    flood =
                        PathFinder::LeastCosts(*_level, *_unit, _unit->GetCell(), leastCosts_, floodHorizon())
                            ? Flood::Done
                            : Flood::Failed;
                    if (flood == Flood::Done) {
                        // The entries not weighed yet take the tighter bounds, and this one again.
                        for (std::size_t y = x; y < entries.size(); ++y) {
                            entries[y].bound = bound(entries[y].order[2]);
                        }
                        std::sort(entries.begin() + static_cast<std::ptrdiff_t>(x), entries.end(),
                                  byBoundThenOrder);
                    }
                    --x;
                    continue;
                }
                it->second = PathFinder::FindPath(*_level, *_unit, _unit->GetCell(), cell, false,
                                                  PathFinder::NO_LIMIT);
            }
            if (it->second == nullptr) {
                continue;
            }
            const auto& [slot, moveCard] = moveCards[entry.order[0]];
            float weight = 0.0f;
            CellData* step =
                ClosingInStep(*it->second, moveCard->GetMovePointsOrJumpRange(*_unit), value, weight);
            if (step != nullptr && !cannotWin(weight, entry.order)) {
                best = Best{true, weight, entry.order, slot, moveCard->id, step};
            }
        }
    }
    std::vector<Decision> decisions;
    if (best.found) {
        decisions.push_back(CreateUseDecision(best.weight, best.slot, best.cardId, *best.step,
                                              UseCardRequest::ACTION_MOVE, 1));
    }
    return decisions;
}

std::vector<AbstractBehavior::Decision> AgressiveBehavior::CalculateDecisions() {
    std::vector<Decision> decisions = AttackSomeoneFromCell(_unit->GetCell());
    for (const Decision& decision : decisions) {
        if (decision.weight > 1.0f) {
            return decisions;  // a kill is expected without moving
        }
    }
    if (_unit->GetActionPoints() >= 2) {
        float heaviest = -std::numeric_limits<float>::infinity();
        for (const Decision& decision : decisions) {
            heaviest = std::max(heaviest, decision.weight);
        }
        std::vector<Decision> reloads = ReloadSomething(1.0f);
        Append(decisions, RunSomewhereToAttack(
                              heaviest, reloads.empty() ? -std::numeric_limits<float>::infinity() : 1.0f));
        Append(decisions, std::move(reloads));
    }
    if (decisions.empty()) {
        Append(decisions, RunSomewhere(true));
    }
    return decisions;
}

}  // namespace BrasskeepClient
