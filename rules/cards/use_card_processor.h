#pragma once
// UseCardProcessor: one use of one card by one unit. Design note.
//
// - The first use (authoritative side) finds the target cells through the card's area, creates
//   the card's actions (main actions first, one per target, in target order; then the additional
//   ones), finds the trigger cards that fire, applies the custom modifiers and uses everything on
//   the level. Every draw happens then and lands in the actions' records.
// - What travels (the field table): the actions, the use's identity (user id, card id, target
//   cell), the calculated flag, the fired triggers and the trigger card pairs. A received
//   processor is bound to the receiving level with Setup(level); Use then re-binds and replays
//   the recorded actions and triggers, skipping every search, so it draws nothing.
// - The processor owns its triggers and, with the effect events that carry them, its actions.
//   User, target cell and level are only looked at; the card is a shared table record. The
//   per-target mutable data lives only on the deciding side and is not sent.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/card_data.h"
#include "foundation/serializer/class_info.h"
#include "rules/actions/action.h"
#include "rules/triggers/trigger.h"

namespace BrasskeepServer {

class CellData;
class LevelData;
class ServerUnit;

class UseCardProcessor : public Serializable {
    BK_SERIALIZABLE()

  public:
    using CardRecord = std::shared_ptr<const GameData::CardData>;
    enum Param : std::int32_t { UnitId = 0, CardId = 1, TargetCellI = 2, TargetCellJ = 3, MaxParam = 4 };

    UseCardProcessor();
    UseCardProcessor(const UseCardProcessor&) = delete;
    UseCardProcessor& operator=(const UseCardProcessor&) = delete;
    UseCardProcessor(UseCardProcessor&&) = default;
    UseCardProcessor& operator=(UseCardProcessor&&) = default;

    // cardIndex: the equipment slot the card is used from, -1 for none.
    void Setup(ServerUnit* unit, CardRecord card, int cardIndex, CellData* target, LevelData* level,
               bool shouldCheckTriggerCards);
    // The replay side: binds a received processor to this level from its parameters.
    void Setup(LevelData& level);
    // A parameter triple of the parameter-modifying action, applied to every main action before
    // it rolls. Null throws std::invalid_argument "Wrong parameters".
    void AddCustomModifierParameters(const std::vector<std::int32_t>* parameters);
    // After the use throws std::logic_error "You should set actions power before calculations.".
    void SetActionsPower(std::int32_t power);
    // Works the use out the first time, replays it afterwards. Search failures throw before any
    // action exists.
    void Use();

    bool TargetWillDie() const;
    const std::vector<std::int32_t>& GetTriggerCards() const { return _triggerCards; }
    const std::vector<std::int32_t>& GetTriggerCardsForDrop() const { return _triggerCardsForDrop; }
    // Before the use throws std::logic_error "You should call this function after use".
    bool IsDealFullDamage() const;
    const std::vector<std::shared_ptr<Actions::Action>>& GetActions() const { return _actions; }
    const std::vector<std::unique_ptr<Triggers::Trigger>>& GetTriggers() const { return _triggers; }
    const std::vector<std::int32_t>& GetParameters() const { return _parameters; }
    bool IsCalculated() const { return _calculated; }

    // The distinct cells the card affects: the aimed cell (or every cell of the aimed unit),
    // its splash square, the all-targets area, each unit of several cells once as its main cell.
    static std::vector<CellData*> GetTargets(ServerUnit* unit, const GameData::CardData* card,
                                             CellData* target, LevelData* level);
    enum class TargetsRefusal { None, OutOfRange, NoUnit };
    // GetTargets without its messages, for callers that only ask: none of the pointers is null.
    // The targets are left in `targets` when nothing is refused.
    static TargetsRefusal FindTargets(ServerUnit* unit, const GameData::CardData* card, CellData* target,
                                      const LevelData* level, std::vector<CellData*>& targets);
    // False when a unit-targeted card reaches no unit among the targets.
    static bool HasValidTargets(const GameData::CardData& card, const std::vector<CellData*>& targets);
    // What the first use refuses before any action exists, so that a caller can refuse the use
    // before anything is paid: "No targets found" where HasValidTargets is false, "Card <id> has no
    // action of its type <type>" where a target is found for an action type without a class.
    static void ValidateUse(const GameData::CardData& card, const std::vector<CellData*>& targets);

    std::string ToString() const;

  private:
    void ConvertToParameters();
    void ConvertFromParameters();
    void CreateActions(const std::vector<CellData*>& targets);
    void CreateTriggers(const std::vector<CellData*>& targets);
    void CheckTriggerCards(ServerUnit& unit, std::span<CellData* const> targets,
                           std::span<const std::shared_ptr<Actions::Action>> actions, bool unitIsUser);
    void CheckTriggerCard(ServerUnit& unit, const CardRecord& card, std::span<CellData* const> targets,
                          std::span<const std::shared_ptr<Actions::Action>> actions, bool checkForDrop);
    void ApplyCustomModifiers(std::size_t mainActions);
    void UseActions();

    // Fields, in declaration order.
    ServerUnit* _unit = nullptr;
    CardRecord _card;
    int _equipmentSlot = -1;
    CellData* _target = nullptr;
    LevelData* _level = nullptr;
    std::vector<std::shared_ptr<Actions::Action>> _actions;
    std::vector<std::int32_t> _parameters;
    bool _calculated = false;
    std::vector<std::unique_ptr<Triggers::Trigger>> _triggers;
    std::vector<std::int32_t> _triggerCardsForDrop;  // (unit id, card id) pairs; nothing reads them
    std::vector<std::int32_t> _triggerCards;         // (unit id, card id) pairs
    std::vector<std::vector<std::int32_t>> _customModifierParameters;
    bool _shouldCheckTriggerCards = true;
    std::int32_t _actionsPower = 0;
};

}  // namespace BrasskeepServer
