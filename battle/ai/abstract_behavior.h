#pragma once
// AbstractBehavior: one way of playing a unit. It lists candidate operations, each with a weight
// derived from the fatal-wound percent (the share of the target's health one use of a weapon is
// expected to remove), and Think sends the heaviest: the first of equal maxima, so a behaviour
// orders its list by preference. It decides on the client's level through the level's range
// models (see battle/ranges/range_models.h), one operation at a time, without looking ahead.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "protocol/requests/battle_requests.h"
#include "rules/cells/cell_map_data.h"

namespace BrasskeepServer {
class LevelData;
class ServerUnit;
namespace GameData {
class CardData;
}  // namespace GameData
namespace PathFind {
class CellPath;
}  // namespace PathFind
namespace Areas {
class Area;
}  // namespace Areas
}  // namespace BrasskeepServer

namespace BrasskeepClient {

struct RangeModels;

class AbstractBehavior {
  public:
    struct Decision {
        std::unique_ptr<BrasskeepServer::UseCardRequest> operation;
        float weight = 0.0f;
    };
    // (equipment slot index, its card), in slot order.
    using CardsTable = std::vector<std::pair<int, const BrasskeepServer::GameData::CardData*>>;

    explicit AbstractBehavior(RangeModels& models);
    virtual ~AbstractBehavior();
    AbstractBehavior(const AbstractBehavior&) = delete;
    AbstractBehavior& operator=(const AbstractBehavior&) = delete;

    void SetUnit(BrasskeepServer::ServerUnit* unit);
    BrasskeepServer::ServerUnit* GetUnit() const { return _unit; }
    // Off by default. On, an attack from where the unit stands is listed only when the rules'
    // targeting accepts it, and a target is weighed from a firing cell (of a move or of closing
    // in) only when it lies in the card's area from that cell: the range model measures straight
    // distance, the targeting counts steps from the unit's front, and a refused attack would end
    // the turn of a headless player, or send it back and forth between cells it cannot fire from.
    void SetCheckRulesTargeting(bool check) { checkRulesTargeting_ = check; }
    // Null when the unit cannot act or nothing is worth doing: its turn is over.
    std::unique_ptr<BrasskeepServer::UseCardRequest> Think();

    // The level's units the AI may deal with whose team differs from the unit's, in level order.
    // Throws "AbstractBehavior : Unit is null" for null.
    static std::vector<BrasskeepServer::ServerUnit*> GetEnemies(const BrasskeepServer::ServerUnit* unit);
    static void UnitNullCheck(const BrasskeepServer::ServerUnit* unit);

    // The rest works on the current unit; the tables are those of the last Think.
    CardsTable CollectCardsForAction(std::uint8_t actionType) const;
    // Null when nothing was collected for the bit.
    const CardsTable* GetCardsForAction(std::uint8_t actionType) const;
    const CardsTable* GetCardsForMove() const;
    const CardsTable* GetCardsForAttack() const;
    const CardsTable* GetCardsForReload() const;
    // 0 for a card that does no damage, a target the card may not be aimed at (null included) and
    // a dead one; above 1 an expected kill with one use.
    float GetFatalWoundPercent(const BrasskeepServer::GameData::CardData& card,
                               const BrasskeepServer::ServerUnit* target, float damageModifier) const;
    // Its two halves: whether the card may wound the target at all, and the share a wounding
    // shot takes.
    bool CanWound(const BrasskeepServer::GameData::CardData& card,
                  const BrasskeepServer::ServerUnit* target) const;
    static float WoundShare(const BrasskeepServer::GameData::CardData& card,
                            const BrasskeepServer::ServerUnit& target, float damageModifier);
    // The best fatal-wound percent the card reaches from startCell, its target in bestEnemy (null
    // when nothing scores above 0). Throws "Card <card> not for attack!" for a card without damage.
    float CalculateCellWeightForAttack(BrasskeepServer::CellData* startCell,
                                       const BrasskeepServer::GameData::CardData& card,
                                       BrasskeepServer::ServerUnit*& bestEnemy);
    Decision CreateUseDecision(float weight, int cardIndex, int cardId,
                               const BrasskeepServer::CellData& targetCell, std::uint8_t useType,
                               int actionPoints) const;
    std::vector<Decision> AttackSomeoneFromCell(BrasskeepServer::CellData* cellData);
    // Whether the rules' targeting lets the unit aim the card at the cell from where it stands.
    bool RulesAccept(const BrasskeepServer::GameData::CardData& card,
                     BrasskeepServer::CellData& target) const;
    std::vector<Decision> RunSomewhereToAttack();
    std::vector<Decision> ReloadSomething(float reloadWeight) const;
    // With onlyContenders, only the decision the full list's heaviest is (none for an empty list),
    // found without the path searches of firing cells that cannot be it.
    std::vector<Decision> RunSomewhere(bool onlyContenders = false);
    std::vector<Decision> RunToEnemy(const BrasskeepServer::ServerUnit& enemy, int cardIndex,
                                     const BrasskeepServer::GameData::CardData& moveCard);
    // Whether the card's area, as the rules' targeting lays it from the unit's front were the
    // unit on `from`, takes in the target. The facing is the unit's own: a move keeps it.
    bool InRulesReach(const BrasskeepServer::GameData::CardData& card, const BrasskeepServer::CellData& from,
                      const BrasskeepServer::ServerUnit& target);

  protected:
    virtual std::vector<Decision> CalculateDecisions() = 0;

    BrasskeepServer::ServerUnit* _unit = nullptr;
    BrasskeepServer::LevelData* _level = nullptr;
    bool checkRulesTargeting_ = false;
    std::vector<BrasskeepServer::CellData*> occupiedCells_;  // of the decision being made

    // RunSomewhereToAttack without the moves that cannot be chosen: a move is left out when it
    // cannot outweigh `heaviest` (the heaviest decision listed before it, or -infinity) nor reach
    // `nextWeight` (a decision sure to be listed after it, or -infinity). Heaviest picks the same.
    std::vector<Decision> RunSomewhereToAttack(float heaviest, float nextWeight);

  private:
    // The most one shot at the unit on `target` could score with any cover modifier the map can
    // give, from anywhere in the card's range.
    struct ShotBound {
        BrasskeepServer::CellMapData::RangeTest inRange;
        float weight = 0.0f;
    };
    // The moves of RunSomewhereToAttack; with leaveOut, without those that cannot be chosen.
    std::vector<Decision> FiringMoves(bool leaveOut, float heaviest, float nextWeight);
    // Fills shotBounds_, heaviest first; false when no bound is sure (a cover without its
    // modifier, a weapon the attack weighing refuses), and nothing may be left out.
    bool BoundShots();
    // At least what BestAttackWeightFromCell gives for the cell; 0 when no target is in range.
    float ShotBoundFrom(const BrasskeepServer::CellData& cell) const;
    // The cells to fire at the enemy from, each with its best fatal-wound percent, into
    // candidates_ in the order first found; false, with none, when the unit or the enemy stands
    // nowhere or has no weapon. With a finite `most` (MostOnEnemy), a cell whose path bound cannot
    // reach `floor` (or, with tiesLose, pass it) is left out.
    bool ListFiringCells(const BrasskeepServer::ServerUnit& enemy, float most, float floor, bool tiesLose);
    // The most one shot of the card takes of the target with any of the decision's modifiers; 0
    // when it cannot wound it.
    float BestWound(const BrasskeepServer::GameData::CardData& card,
                    const BrasskeepServer::ServerUnit* target) const;
    // While a decision is made, the most any weapon scores on the enemy (infinity otherwise), and
    // from that the most a move to fire at it can weigh.
    float MostOnEnemy(const BrasskeepServer::ServerUnit& enemy) const;
    float EnemyBound(const BrasskeepServer::ServerUnit& enemy, float most) const;
    // The most a move towards `to` can weigh for that value: a path is never shorter than the line.
    static float PathBound(const BrasskeepServer::CellData& from, const BrasskeepServer::CellData& to,
                           float value);
    // The same from the least cost of any path there: the move's weight divides by that rounded up.
    static float CostBound(float leastCost, float value);
    // The last cell of the path the move reaches and the unit may stop on, with the move's weight;
    // null for a path of no cost or without such a cell.
    BrasskeepServer::CellData* ClosingInStep(const BrasskeepServer::PathFind::CellPath& path, int moveRange,
                                             float value, float& weight) const;
    std::vector<Decision> ClosingInChoice(const CardsTable& moveCards);
    // Calls onTarget(slot, card, weight, bestEnemy) for each weapon that has a target from the cell.
    template <class OnTarget>
    void ForEachAttackFromCell(BrasskeepServer::CellData* cell, OnTarget&& onTarget);
    // The largest weight AttackSomeoneFromCell would list for the cell, without building requests.
    float BestAttackWeightFromCell(BrasskeepServer::CellData* cell);

    RangeModels& models_;
    // One area per area type, made when first needed; see InRulesReach.
    std::array<std::unique_ptr<BrasskeepServer::Areas::Area>, 6> areas_;
    // The tables of the last Think, by action; none before the first.
    struct ActionCards {
        std::uint8_t action = 0;
        CardsTable cards;
    };
    std::array<ActionCards, 3> _cardsForAction;
    bool _cardsCollected = false;
    // Fills each table's cards for its action, in slot order.
    void CollectCards(std::span<ActionCards> tables) const;
    std::vector<BrasskeepServer::CellData*> cellsInRange_;  // working list, kept for its storage
    std::vector<ShotBound> shotBounds_;
    // RunToEnemy's working state: per grid position (row-major), what is known of it as a cell to
    // fire at the enemy from, valid while its generation is the current one.
    struct FiringCell {
        std::uint32_t generation = 0;
        std::int32_t candidate = -1;  // its place in candidates_, -1 while not listed
        bool lineOfFire = false;
        float modifier = 1.0f;
    };
    std::vector<FiringCell> firingCells_;
    std::uint32_t firingGeneration_ = 0;
    std::vector<std::pair<BrasskeepServer::CellData*, float>> candidates_;
    // Closing in's least path costs from the unit's cell by IndexInMap, flooded once per choice.
    std::vector<float> leastCosts_;
    // Of the decision being made (deciding_ while Think runs): every damage modifier a shot can
    // meet on the map, 1 first; not known when a cell's cover has no modifier.
    bool deciding_ = false;
    bool modifiersKnown_ = false;
    std::array<float, 5> modifiers_{1.0f};
    std::size_t modifierCount_ = 1;
};

// Plays nothing: the unit's turn ends at once.
class StandingBehavior final : public AbstractBehavior {
  public:
    using AbstractBehavior::AbstractBehavior;

  protected:
    std::vector<Decision> CalculateDecisions() override { return {}; }
};

// Shoots from where it stands when that is an expected kill; otherwise, with two action points or
// more, also weighs moving to a better firing cell and reloading; with nothing listed, closes in.
class AgressiveBehavior final : public AbstractBehavior {
  public:
    using AbstractBehavior::AbstractBehavior;

  protected:
    std::vector<Decision> CalculateDecisions() override;
};

}  // namespace BrasskeepClient
