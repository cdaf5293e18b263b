/*
 * Carries out one card use, and both the first use and a replay go through Use, which picks the
 * branch by `_calculated`. The first time, FindTargets turns the aimed cell into a list of target
 * cells, CreateActions makes one main action per target, CreateTriggers looks for cards that fire,
 * ApplyCustomModifiers adjusts the main actions, and UseActions runs the result on the level. A
 * replay skips the search and rebinds the actions and triggers it already holds. The steps share
 * one rule: until UseActions runs, `_actions[k]` is the main action of `targets[k]`, with
 * additional actions behind them. One of the two Setup methods must come before Use.
 */
#include "rules/cards/use_card_processor.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "foundation/core/array_utils.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "foundation/serializer/field_table.h"
#include "foundation/serializer/number_text.h"
#include "rules/actions/action_factory.h"
#include "rules/actions/modify_param_action.h"
#include "rules/areas/area_factory.h"
#include "rules/cells/bullet_tracer.h"
#include "rules/cells/cell_data.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

using Actions::Action;
using Actions::ActionFactory;
using Actions::ActionType;
using Triggers::Trigger;

// User, card and target cell appear in the table only as the ids and coordinates in `_parameters`.
// The equipment slot, the actions power, the custom modifiers and the trigger-check flag are not
// listed, so a received processor holds their defaults. The flag's default of true is what lets
// CreateTriggers rebind the received triggers.
const ClassInfo& UseCardProcessor::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_PRIVATE_FIELD(UseCardProcessor, _actions, {.code = 0}),
        BK_PRIVATE_FIELD(UseCardProcessor, _parameters, {.code = 1}),
        BK_PRIVATE_FIELD(UseCardProcessor, _calculated, {.code = 2}),
        BK_PRIVATE_FIELD(UseCardProcessor, _triggers, {.code = 3}),
        BK_PRIVATE_FIELD(UseCardProcessor, _triggerCardsForDrop, {.code = 4}),
        BK_PRIVATE_FIELD(UseCardProcessor, _triggerCards, {.code = 5}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UseCardProcessor>(
        "UseCardProcessor", "BrasskeepServer.UseCardProcessor", fields, SendableClassAttribute{});
    return info;
}

namespace {

// Set insertion: a cell joins once, in order of first arrival.
void Add(std::vector<CellData*>& set, CellData* cell) {
    // A linear search rather than a sorted set, because arrival order becomes target order and so
    // the order in which the main actions run.
    if (std::ranges::find(set, cell) == set.end()) {
        set.push_back(cell);
    }
}

std::string Text(bool value) {
    return BoolToString(value);
}

// Returns the exception instead of throwing it, so ValidateUse and CreateActions refuse with the
// same words.
std::runtime_error NoActionClass(const GameData::CardData& card) {
    return std::runtime_error("Card " + std::to_string(card.id) + " has no action of its type " +
                              std::string(EnumName(card.actionType)));
}

}  // namespace

UseCardProcessor::UseCardProcessor() : _parameters(MaxParam, 0) {}

// Nothing of an earlier use is cleared here: the actions, triggers and calculated flag stay as
// they are. A new use therefore needs a new processor, or Use would replay the old one.
void UseCardProcessor::Setup(ServerUnit* unit, CardRecord card, int cardIndex, CellData* target,
                             LevelData* level, bool shouldCheckTriggerCards) {
    _unit = unit;
    _card = std::move(card);
    _equipmentSlot = cardIndex;
    _target = target;
    _level = level;
    _shouldCheckTriggerCards = shouldCheckTriggerCards;
    ConvertToParameters();
}

// Sets the level first, since ConvertFromParameters looks the unit and the cell up in it.
void UseCardProcessor::Setup(LevelData& level) {
    _level = &level;
    ConvertFromParameters();
}

void UseCardProcessor::ConvertToParameters() {
    // -1 marks a missing part. A use by unit 7 of card 40 on cell (3, 5) gives 7, 40, 3, 5; the
    // same use without a target gives 7, 40, -1, -1.
    _parameters.assign(MaxParam, -1);
    if (_unit != nullptr) {
        _parameters[UnitId] = _unit->id;
    }
    if (_card != nullptr) {
        _parameters[CardId] = _card->id;
    }
    if (_target != nullptr) {
        _parameters[TargetCellI] = _target->i;
        _parameters[TargetCellJ] = _target->j;
    }
}

void UseCardProcessor::ConvertFromParameters() {
    // The list may come from a received message, so its length is checked before the fixed indexes
    // are read. Extra entries are accepted and ignored.
    if (_parameters.size() < MaxParam) {
        throw std::invalid_argument("UseCardProcessor: the use holds " + std::to_string(_parameters.size()) +
                                    " parameters, fewer than " + std::to_string(MaxParam));
    }
    _unit = _level->FindUnit(_parameters[UnitId]);
    // Only the card has its -1 handled here; the unit id and the coordinates go to the level's
    // lookups as they stand.
    _card = _parameters[CardId] == -1 ? nullptr : GameData::CardsDB::Get(_parameters[CardId]);
    _target = _level->map.GetCellData(_parameters[TargetCellI], _parameters[TargetCellJ]);
}

void UseCardProcessor::AddCustomModifierParameters(const std::vector<std::int32_t>* parameters) {
    if (parameters == nullptr) {
        throw std::invalid_argument("Wrong parameters");
    }
    // Stores a copy, so the caller's list may change or go away before Use.
    _customModifierParameters.push_back(*parameters);
}

void UseCardProcessor::SetActionsPower(std::int32_t power) {
    if (_calculated) {
        throw std::logic_error("You should set actions power before calculations.");
    }
    // Reaches the main actions only, through CreateActions. Zero means no override and leaves each
    // action's own power.
    _actionsPower = power;
}

void UseCardProcessor::Use() {
    if (_level == nullptr) {
        throw std::logic_error("UseCardProcessor: used without a level");
    }
    std::vector<CellData*> targets;
    if (!_calculated) {
        // Both calls can throw, and they run before anything is added to `_actions` or changed on
        // the level. On a replay `targets` stays empty, which the following steps allow because
        // they test `_calculated` first.
        targets = GetTargets(_unit, _card.get(), _target, _level);
        ValidateUse(*_card, targets);
    }
    CreateActions(targets);
    CreateTriggers(targets);
    ApplyCustomModifiers(targets.size());
    UseActions();
    // Set last: the steps above read the flag to tell a first use from a replay, so setting it
    // earlier would send them down the replay branch.
    _calculated = true;
}

std::vector<CellData*> UseCardProcessor::GetTargets(ServerUnit* unit, const GameData::CardData* card,
                                                    CellData* target, LevelData* level) {
    if (unit == nullptr || card == nullptr || target == nullptr || level == nullptr) {
        throw std::invalid_argument(
            "Wrong parameters !unit: " + Text(unit == nullptr) + " card: " + Text(card == nullptr) +
            " target: " + Text(target == nullptr) + " level: " + Text(level == nullptr));
    }
    std::vector<CellData*> targets;
    // FindTargets dereferences its pointers without checking them, hence the null test above. It
    // reports refusals as a value, and only this wrapper pays for building the message texts.
    switch (FindTargets(unit, card, target, level, targets)) {
        case TargetsRefusal::None:
            break;
        case TargetsRefusal::OutOfRange: {
            // The message copes with a level without server logic or without a mission, shown as
            // mission -1, and with a user that stands on no cell.
            const ILevelServerLogic* logic = level->GetServerLogic();
            const GameData::MissionData* mission = logic != nullptr ? logic->GetMission() : nullptr;
            const CellData* userCell = unit->GetCell();
            throw std::runtime_error(
                "Target:" + target->ToString() + " out of card range: " + card->ToString() +
                " unit position: " + (userCell != nullptr ? userCell->ToString() : "null") +
                "; unit_direction: " + std::string(EnumName(unit->direction)) +
                "; mission: " + std::to_string(mission != nullptr ? mission->id : -1) + ";");
        }
        case TargetsRefusal::NoUnit:
            throw std::runtime_error(std::to_string(card->id) + " No unit in cell for unit-targeted card.");
    }
    return targets;
}

UseCardProcessor::TargetsRefusal UseCardProcessor::FindTargets(ServerUnit* unit,
                                                               const GameData::CardData* card,
                                                               CellData* target, const LevelData* level,
                                                               std::vector<CellData*>& targets) {
    // The caller's vector is used as working space, so whatever it held is lost, also when the use
    // is refused.
    targets.clear();
    const CellMapData& map = level->map;
    const std::unique_ptr<Areas::Area> area = Areas::AreaFactory::Create(card->areaType);
    const int maxRange = static_cast<int>(card->GetRange());
    ServerUnit* aimed = target->GetOccupant();
    CellData* userCell = unit->GetCell();
    const auto isShootable = [&map](int i, int j) { return map.IsShootable(i, j); };

    // The candidates are gathered in `targets`, which is then turned into the targets in place.
    std::vector<CellData*>& candidates = targets;
    bool inRange = false;
    ServerUnit::CellsScratch fronts;
    for (const CellData* front : unit->FrontCells(fronts)) {
        if (front == nullptr || area == nullptr) {
            continue;  // an edge off the map, or an area type without a shape, reaches nothing
        }
        area->Init(front->i, front->j, unit->direction, 0, maxRange, false);
        // One front cell that reaches the target is enough. A unit of several cells counts as
        // reached when any of its cells lies inside the area, even if the aimed cell does not.
        if (!inRange) {
            inRange =
                area->IsInside(target->i, target->j) ||
                (aimed != nullptr && std::ranges::any_of(aimed->GetOccupiedCells(), [&](const CellData* c) {
                     return c != nullptr && area->IsInside(c->i, c->j);
                 }));
        }
        // Range is tested for every front cell, but only an all-targets card goes on to collect
        // the cells of the area. For other cards the candidates come from the aimed cell and its
        // splash alone.
        if (!card->AffectAllTargets()) {
            continue;
        }
        area->PrepareForIterate();
        int i = 0;
        int j = 0;
        while (area->GetNextCell(i, j)) {
            CellData* cell = map.GetCellData(i, j);
            // The user's own cells are left out of the area sweep. They can still enter through
            // the splash square below, where the card's validity tests decide.
            if (cell == nullptr || cell->GetOccupant() == unit) {
                continue;
            }
            // A damage card needs a clear line to each cell it sweeps, traced from the user's main
            // cell and not from the front cell. A card without damage takes the cell unseen.
            if (!card->HasDamage() ||
                (userCell != nullptr &&
                 BulletTracer::Trace(userCell->i, userCell->j, cell->i, cell->j, isShootable))) {
                Add(candidates, cell);
            }
        }
    }
    if (!inRange) {
        return TargetsRefusal::OutOfRange;
    }

    // The aimed cell, or every cell of the aimed unit (distinct positions; a null is no cell).
    CellData* const aimedCell[] = {target};
    // Cells in `base` are the direct hits; the splash loop uses this span both as its centers and
    // to tell direct hits from splash.
    std::span<CellData* const> base = aimedCell;
    if (card->IsUnitTargeted()) {
        if (aimed == nullptr) {
            return TargetsRefusal::NoUnit;
        }
        base = aimed->GetOccupiedCells();
    }
    std::vector<CellData*> splash;
    const int r = card->radius;
    for (const CellData* b : base) {
        if (b == nullptr) {
            continue;
        }
        // A radius of 1 visits the 3 by 3 square around each base cell, nine cells with the
        // corners; a radius of 0 visits the base cell alone. Positions for which the map returns
        // no cell are skipped.
        for (int di = -r; di <= r; ++di) {
            for (int dj = -r; dj <= r; ++dj) {
                CellData* cell = map.GetCellData(b->i + di, b->j + dj);
                if (cell == nullptr) {
                    continue;
                }
                Add(candidates, cell);
                if (std::ranges::find(base, cell) == base.end()) {
                    Add(splash, cell);
                }
            }
        }
    }
    // A splash cell sits in both lists and needs to pass only one of the two tests. If
    // IsValidTarget drops it but IsValidRadiusTarget accepts it, the loop below puts it back at
    // the end. Base cells and swept cells outside the splash have the first test only.
    std::erase_if(candidates, [&](const CellData* cell) { return !card->IsValidTarget(unit, cell); });
    std::erase_if(splash, [&](const CellData* cell) { return !card->IsValidRadiusTarget(unit, cell); });
    for (CellData* cell : splash) {
        Add(candidates, cell);
    }

    // A unit of several cells becomes its main cell, once. Each target is written at or before
    // the candidate it comes from, so the candidates still to come are intact.
    std::vector<const ServerUnit*> collapsed;
    std::size_t kept = 0;
    // Searches just the first `kept` entries, because those behind them are still unread
    // candidates and not targets.
    const auto keep = [&](CellData* cell) {
        if (std::find(targets.begin(), targets.begin() + static_cast<std::ptrdiff_t>(kept), cell) ==
            targets.begin() + static_cast<std::ptrdiff_t>(kept)) {
            targets[kept++] = cell;
        }
    };
    // With a two-cell unit on A and B, main cell A, and a single cell C, the candidates B, A, C
    // become A, C: B is replaced by A, A is skipped since its unit is already collapsed, and C
    // moves up one place. This keeps a large unit from receiving one main action per cell.
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        CellData* cell = candidates[k];
        const ServerUnit* occupant = cell->GetOccupant();
        if (occupant == nullptr || occupant->GetOccupiedCells().size() < 2) {
            keep(cell);
        } else if (std::ranges::find(collapsed, occupant) == collapsed.end()) {
            collapsed.push_back(occupant);
            keep(occupant->GetCell());
        }
    }
    // Cuts off the leftover candidates behind the last target.
    targets.resize(kept);
    return TargetsRefusal::None;
}

// A card that is not unit-targeted passes even with an empty list. Such a use goes ahead without
// main actions and may still run an additional action on the user.
bool UseCardProcessor::HasValidTargets(const GameData::CardData& card,
                                       const std::vector<CellData*>& targets) {
    return !card.IsUnitTargeted() ||
           std::ranges::any_of(targets, [](const CellData* cell) { return cell->GetOccupant() != nullptr; });
}

void UseCardProcessor::ValidateUse(const GameData::CardData& card, const std::vector<CellData*>& targets) {
    if (!HasValidTargets(card, targets)) {
        throw std::runtime_error("No targets found");
    }
    // Makes an action only to see whether the type has a class, then discards it. With no targets
    // no main action would be created, so the type is not tested.
    if (!targets.empty() && ActionFactory::Create(card.actionType) == nullptr) {
        throw NoActionClass(card);
    }
}

void UseCardProcessor::CreateActions(const std::vector<CellData*>& targets) {
    // Replay: the actions already exist and only need their pointers for this level. A missing
    // entry is refused here, before UseActions would dereference it.
    if (_calculated) {
        for (const std::shared_ptr<Action>& action : _actions) {
            if (action == nullptr) {
                throw std::invalid_argument("UseCardProcessor: a received action is missing");
            }
            action->SetDataFromParameters(*_level);
        }
        return;
    }
    for (CellData* cell : targets) {
        std::shared_ptr<Action> action = ActionFactory::Create(_card->actionType);
        if (action == nullptr) {
            throw NoActionClass(*_card);
        }
        // Each main action gets mutable data of its own, started from the card's parameters.
        // Triggers and custom modifiers reach an action through this object, so a change for one
        // target does not spill over to the others.
        action->SetData(_unit, _card, Action::DataType::Normal, cell);
        action->SetCardActionMutableData(
            std::make_shared<Actions::CardActionMutableData>(_card.get(), _card->actionParameters));
        if (_actionsPower != 0) {
            action->SetPower(_actionsPower);
        }
        _actions.push_back(std::move(action));
    }
    if (!_card->HasAdditionalAction()) {
        return;
    }
    using TargetType = GameData::CardData::AdditionActionTargetType;
    const TargetType targetType = _card->additionalActionTargetType;
    // An additional action type without a class is skipped silently, unlike a main one. These
    // actions get neither the custom power nor mutable data from here.
    const auto addOn = [this](CellData* cell) {
        std::shared_ptr<Action> action = ActionFactory::Create(_card->additionalActionType);
        if (action != nullptr) {
            action->SetData(_unit, _card, Action::DataType::Additional, cell);
            _actions.push_back(std::move(action));
        }
    };
    // Additional actions must follow all main ones, since the trigger and modifier steps find the
    // main action of target k at index k. SelfAndTargets with 3 targets gives 3 main actions, 3
    // additional ones on the targets and 1 on the user.
    if (targetType == TargetType::Targets || targetType == TargetType::SelfAndTargets) {
        for (CellData* cell : targets) {
            addOn(cell);
        }
    }
    if (targetType == TargetType::Self || targetType == TargetType::SelfAndTargets) {
        addOn(_unit->GetCell());
    }
}

void UseCardProcessor::CreateTriggers(const std::vector<CellData*>& targets) {
    if (!_shouldCheckTriggerCards) {
        return;
    }
    if (_calculated) {
        for (const std::unique_ptr<Trigger>& trigger : _triggers) {
            if (trigger == nullptr) {
                throw std::invalid_argument("UseCardProcessor: a received trigger is missing");
            }
            trigger->SetupFromData(*_level);
        }
        return;
    }
    const std::vector<std::shared_ptr<Action>>& actions = _actions;
    // Two rounds: first the user's cards against all targets, then the cards of each unit hit,
    // with the user's cell as target. In the second round the one-element span passes the main
    // action that hits this unit, so its triggers work on that action's data.
    CheckTriggerCards(*_unit, targets, actions, true);
    CellData* const userCell = _unit->GetCell();
    for (std::size_t k = 0; k < targets.size(); ++k) {
        if (ServerUnit* unit = _level->GetUnitByCell(targets[k])) {
            CheckTriggerCards(*unit, std::span(&userCell, 1), std::span(&actions[k], 1), false);
        }
    }
}

void UseCardProcessor::CheckTriggerCards(ServerUnit& unit, std::span<CellData* const> targets,
                                         std::span<const std::shared_ptr<Action>> actions, bool unitIsUser) {
    const auto& equipment = unit.GetEquipment();
    // The improvement belongs to the slot the card was used from, so it counts for the user alone.
    // Slot -1, a use from no slot, fails the range test and skips it.
    if (&unit == _unit && _equipmentSlot >= 0 && _equipmentSlot < ServerUnit::EQUIPMENT_SIZE) {
        const CardRecord& improvement = equipment[static_cast<std::size_t>(_equipmentSlot)].weaponImprovement;
        if (improvement != nullptr) {
            CheckTriggerCard(unit, improvement, targets, actions, false);
        }
    }
    for (const ServerUnit::EquipmentSlot& slot : equipment) {
        if (slot.card != nullptr && slot.card->TriggerCanBeUsedFromEquipment()) {
            CheckTriggerCard(unit, slot.card, targets, actions, slot.card->IsOnlyEquip());
        }
    }
    // A user who is also one of the targets comes through here in both rounds; `unitIsUser` keeps
    // the used card itself from being checked a second time.
    if (unitIsUser && &unit == _unit && _card->isTrigger) {
        CheckTriggerCard(unit, _card, targets, actions, false);
    }
}

void UseCardProcessor::CheckTriggerCard(ServerUnit& unit, const CardRecord& card,
                                        std::span<CellData* const> targets,
                                        std::span<const std::shared_ptr<Action>> actions, bool checkForDrop) {
    if (!card->isTrigger) {
        return;
    }
    auto trigger = std::make_unique<Trigger>();
    // One trigger object serves all targets of the card, so a card that fires on three targets is
    // stored once, with one id pair in `_triggerCards`. If no target fires it, the object is
    // dropped on return.
    trigger->Setup(&unit, card, _unit, _card);
    bool fired = false;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const std::shared_ptr<Actions::CardActionMutableData> noData;
        // Pairs target k with action k. A target without an action gets a null data pointer.
        const auto& data = k < actions.size() ? actions[k]->GetCardMutableData() : noData;
        // Every target is checked, also after one fired.
        fired = trigger->CheckConditionAndCreateAction(*_level, data, targets[k]) || fired;
    }
    if (!fired) {
        return;
    }
    _triggers.push_back(std::move(trigger));
    if (checkForDrop && !card->isNotDroppableTrigger) {
        _triggerCardsForDrop.push_back(unit.id);
        _triggerCardsForDrop.push_back(card->id);
    }
    // Ids go in flat, two entries per fired card: unit 7 with card 40 adds 7, then 40. Readers
    // must step by two.
    _triggerCards.push_back(unit.id);
    _triggerCards.push_back(card->id);
}

void UseCardProcessor::ApplyCustomModifiers(std::size_t mainActions) {
    // On a replay the recorded actions already carry the outcome, so nothing is modified again.
    if (_calculated || _customModifierParameters.empty()) {
        return;
    }
    const std::shared_ptr<Action> modifier = ActionFactory::Create(ActionType::ModifyParam);
    // Lists apply in the order they were added, each to all main actions: 2 lists and 3 targets
    // make 6 uses. The single modifier object is set up anew each time, and its effect lands in
    // the mutable data it shares with the main action.
    for (const std::vector<std::int32_t>& parameters : _customModifierParameters) {
        for (std::size_t k = 0; k < mainActions; ++k) {
            modifier->SetData(nullptr, nullptr, Action::DataType::Normal, nullptr);
            modifier->SetCardActionParameters(parameters);
            modifier->SetCardActionMutableData(_actions[k]->GetCardMutableData());
            modifier->Use(*_level);
        }
    }
    _customModifierParameters.clear();
}

void UseCardProcessor::UseActions() {
    // Triggers go first so that their effects are in place when the actions run.
    for (const std::unique_ptr<Trigger>& trigger : _triggers) {
        trigger->ApplyEffect(*_level);
    }
    // The size is read anew on each pass because the body can shorten the list.
    for (std::size_t i = 0; i < _actions.size(); ++i) {
        Action& action = *_actions[i];
        action.Use(*_level);
        if (action.actionType != ActionType::Damage || !action.IsCalculated() || action.IsDealFullDamage()) {
            continue;
        }
        // Every shot missed: the later actions on that cell (its additional actions) are dropped.
        const CellData* missed = action.GetTarget();
        if (missed == nullptr) {
            continue;
        }
        // Starting at i + 1 or later keeps the running action and those before it. With main
        // actions D1, D2 and additional A1, A2, a miss by D1 searches from max(2, 1) = 2 and
        // removes A1. If D2 then misses, the search starts at max(1, 2) = 2 and removes A2.
        const std::size_t from = std::max(_actions.size() / 2, i + 1);
        const auto dropped = std::remove_if(
            _actions.begin() + static_cast<std::ptrdiff_t>(from), _actions.end(),
            [missed](const std::shared_ptr<Action>& later) { return missed->Equals(later->GetTarget()); });
        _actions.erase(dropped, _actions.end());
    }
}

// Asks additional actions as well as main ones, and gives false while no actions exist.
bool UseCardProcessor::TargetWillDie() const {
    return std::ranges::any_of(_actions, [](const std::shared_ptr<Action>& a) { return a->TargetWillDie(); });
}

bool UseCardProcessor::IsDealFullDamage() const {
    if (!_calculated) {
        throw std::logic_error("You should call this function after use");
    }
    // Speaks for the first action alone, which is the first target's main action when there are
    // targets; the results on other targets are not looked at. A use that left no actions gives
    // false.
    return !_actions.empty() && _actions.front()->IsDealFullDamage();
}

std::string UseCardProcessor::ToString() const {
    std::string text = "UseCardProcessor(";
    if (!_actions.empty()) {
        text += "Actions[";
        for (const std::shared_ptr<Action>& action : _actions) {
            text += action->ToString() + "; ";
        }
        text += "];";
    }
    text += " params: " + ArrayUtils::ToString(_parameters) + ";";
    text += " calculated: " + Text(_calculated) + ";";
    if (!_triggers.empty()) {
        text += " Triggers[";
        for (const std::unique_ptr<Trigger>& trigger : _triggers) {
            text += trigger->ToString() + "; ";
        }
        text += "];";
    }
    text += " _triggerCardsForDrop: " + ArrayUtils::ToString(_triggerCardsForDrop) + "; ";
    text += " _triggerCards: " + ArrayUtils::ToString(_triggerCards) + ";";
    text += ")";
    return text;
}

}  // namespace BrasskeepServer
