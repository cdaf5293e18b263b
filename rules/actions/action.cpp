/*
 * Carries a card action from binding to effect. SetData or SetDataFromParameters supplies the
 * user, card and target, and Use then calculates the outcome at most once and applies it to the
 * level. Derived classes supply both halves, OnCalculate and OnUse, and hand results from one to
 * the other through the integer array. SetData drops an earlier result, so the next Use calculates
 * afresh, while SetDataFromParameters keeps the array and its flag, so a finished outcome is
 * replayed. Binding also picks the card parameters that GetParameter reads, so it has to come
 * before Use.
 */
#include "rules/actions/action.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "foundation/core/array_utils.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/serializer/field_table.h"
#include "foundation/serializer/number_text.h"
#include "rules/cells/cell_data.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer::Actions {

CardActionMutableData::CardActionMutableData(const GameData::CardData* card,
                                             std::span<const std::int32_t> actionParameters) {
    if (card == nullptr) {
        return;
    }
    accuracy = card->accuracy;
    initialAccuracy = card->accuracy;
    parameters.assign(actionParameters.begin(), actionParameters.end());
    initialParameters = parameters;
}

const ClassInfo& Action::StaticClassInfo() {
    // The power and the card parameters are not in this table, so anything they influence has to
    // be settled in the array by OnCalculate.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(Action, actionType, {.code = 0}),
        BK_PRIVATE_FIELD(Action, _parameters, {.code = 1}),
        BK_PRIVATE_FIELD(Action, _paramsCalculated, {.code = 2}),
        BK_PRIVATE_FIELD(Action, _dataType, {.code = 3}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<Action>("Action", "BrasskeepServer.Actions.Action", fields, SendableClassAttribute{});
    return info;
}

std::string_view EnumName(Action::DataType v) {
    // A value outside the enumeration, such as 7, falls through to an empty view, which NameOf
    // prints as "7".
    switch (v) {
        case Action::DataType::Normal:
            return "Normal";
        case Action::DataType::Additional:
            return "Additional";
        case Action::DataType::Trigger:
            return "Trigger";
    }
    return {};
}

std::int32_t Scale(std::int32_t value, std::int32_t power) {
    // Two 32-bit factors cannot overflow a 64-bit product. 2,000,000,000 x 2 gives 4,000,000,000,
    // which is clamped to 2,147,483,647.
    const std::int64_t product = static_cast<std::int64_t>(value) * power;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        product, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t Truncate(float value) {
    // Tested first because NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // 2^31 is exactly representable; every float below it converts without overflow.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // Only values that fit remain here, and the cast drops the fraction: -3.7 gives -3.
    return static_cast<std::int32_t>(value);
}

namespace {

template <class E>
std::string NameOf(E v) {
    const std::string_view name = EnumName(v);
    return name.empty() ? std::to_string(static_cast<std::int32_t>(v)) : std::string(name);
}

}  // namespace

std::string Action::ToString() const {
    return "(type: " + NameOf(actionType) + "; data_type: " + NameOf(_dataType) +
           "; params: " + ArrayUtils::ToString(_parameters) +
           "; p_calculated: " + BoolToString(_paramsCalculated) + ";)";
}

std::string_view Action::ClassName() const {
    return GetClassInfo().shortName;
}

// Mutable data and power set earlier are kept; only the binding, the result and the card
// parameters are replaced. The card and data type have to be stored before TakeCardParameters,
// which reads both.
void Action::SetData(ServerUnit* user, CardRecord card, DataType dataType, CellData* target) {
    _user = user;
    _card = std::move(card);
    _dataType = dataType;
    _target = target;
    _parameters.reset();
    _paramsCalculated = false;
    TakeCardParameters();
}

void Action::SetDataFromParameters(const LevelData& level) {
    if (!_parameters) {
        Log::Error("Params not calculated!");
        return;
    }
    const std::vector<std::int32_t>& p = *_parameters;
    // Checked before the common entries are indexed below, since a received array can have any
    // length.
    if (p.size() < MaxParam) {
        throw std::out_of_range(std::string(ClassName()) + ": the record holds " + std::to_string(p.size()) +
                                " parameters, fewer than " + std::to_string(MaxParam));
    }
    _user = level.FindUnit(p[UserId]);
    // Calculate writes -1 for a missing card, so that value is not looked up in the table.
    _card = p[CardId] == -1 ? nullptr : GameData::CardsDB::Get(p[CardId]);
    _target = level.map.GetCellData(p[TargetCellI], p[TargetCellJ]);
    // Uses the _dataType already in the record to choose the list.
    TakeCardParameters();
}

void Action::TakeCardParameters() {
    // Stays unset when there is no card, which makes GetParameter return 0 instead of throwing.
    _cardActionParameters.reset();
    if (_card == nullptr) {
        return;
    }
    switch (_dataType) {
        case DataType::Additional:
            _cardActionParameters.emplace(_card->additionalActionParameters.begin(),
                                          _card->additionalActionParameters.end());
            break;
        case DataType::Trigger:
            // A trigger card without its own list also leaves the parameters unset, so
            // GetParameter gives 0. An empty list would make any index throw.
            if (_card->triggerActionParameters) {
                _cardActionParameters.emplace(_card->triggerActionParameters->begin(),
                                              _card->triggerActionParameters->end());
            }
            break;
        case DataType::Normal:
        default:
            _cardActionParameters.emplace(_card->actionParameters.begin(), _card->actionParameters.end());
            break;
    }
}

void Action::SetCardActionMutableData(std::shared_ptr<CardActionMutableData> mutableData) {
    if (_dataType == DataType::Trigger && actionType != ActionType::ModifyParam) {
        return;
    }
    _cardMutableData = std::move(mutableData);
}

// Holds until the next binding, which takes the list from the card again. Where GetParameter reads
// the mutable data, that still comes first.
void Action::SetCardActionParameters(std::vector<std::int32_t> cardActionParameters) {
    _cardActionParameters = std::move(cardActionParameters);
}

void Action::SetPower(std::int32_t power) {
    if (power <= 0) {
        throw std::invalid_argument("Power should be >= 1");
    }
    _power = power;
}

void Action::Use(LevelData& level) {
    // Set before Calculate, so that OnCalculate can already look up the unit on the target.
    _level = &level;
    Calculate();
    // Without a target no unit is told of the change, but OnUse still runs.
    ServerUnit* unit = _target != nullptr ? level.GetUnitByCell(_target) : nullptr;
    if (unit != nullptr) {
        unit->StartChangeFromAction();
    }
    OnUse();
    // The unit looked up again: OnUse may have moved another onto the cell.
    unit = _target != nullptr ? level.GetUnitByCell(_target) : nullptr;
    if (unit != nullptr) {
        unit->EndChangeFromAction();
    }
}

void Action::Calculate() {
    if (_paramsCalculated) {
        return;
    }
    // The common entries are written even by the classes that declare fewer.
    _parameters.emplace(static_cast<std::size_t>(std::max<std::int32_t>(GetMaxParameter(), MaxParam)), 0);
    // The array starts as zeros: a class that declares 6 entries gets six, one that declares 2
    // still gets four.
    std::vector<std::int32_t>& p = *_parameters;
    p[UserId] = _user != nullptr ? _user->id : -1;
    p[CardId] = _card != nullptr ? _card->id : -1;
    p[TargetCellI] = _target != nullptr ? _target->i : -1;
    p[TargetCellJ] = _target != nullptr ? _target->j : -1;
    // Runs once the array has its size and common entries, so SetEntry works inside it. The flag
    // is set only afterwards: if this throws, the action stays uncalculated and the next Use
    // starts over with a new array.
    OnCalculate();
    _paramsCalculated = true;
}

std::int32_t Action::GetParameter(int index) const {
    // Comes before the choice of source, so an action without card parameters gets 0 even when it
    // has mutable data.
    if (!_cardActionParameters) {
        return 0;
    }
    // A ModifyParam action reads the card's own list, because the mutable copy is what such
    // actions change.
    const std::vector<std::int32_t>& source =
        actionType != ActionType::ModifyParam && _cardMutableData != nullptr ? _cardMutableData->parameters
                                                                             : *_cardActionParameters;
    if (index < 0 || static_cast<std::size_t>(index) >= source.size()) {
        throw std::out_of_range(std::string(ClassName()) + ": card parameter " + std::to_string(index) +
                                " missing (the card gives " + std::to_string(source.size()) + ")");
    }
    return source[static_cast<std::size_t>(index)];
}

std::int32_t Action::GetAccuracy() const {
    // No exception for ModifyParam here, unlike in GetParameter: mutable data decides the accuracy
    // whenever it is set.
    if (_cardMutableData != nullptr) {
        return _cardMutableData->accuracy;
    }
    return _card != nullptr ? _card->accuracy : 0;
}

std::int32_t Action::GetEffectId() const {
    if (_card == nullptr) {
        return -1;
    }
    switch (_dataType) {
        case DataType::Additional:
            return _card->additionalActionVisualEffect;
        case DataType::Trigger:
            return _card->triggerActionVisualEffect;
        case DataType::Normal:
        default:
            return _card->actionVisualEffect;
    }
}

bool Action::MissHit(const ServerUnit& target) const {
    if (_dataType == DataType::Additional || _dataType == DataType::Trigger || target.IsNeverMissTarget()) {
        return false;
    }
    const int r = GameUtils::Random(100);
    // With accuracy 75, a draw of 74 compares 75 < 75 and hits, while a draw of 75 compares 75 <
    // 76 and misses.
    return GetAccuracy() < r + 1;
}

void Action::PlayEffectOn(ServerUnit* unit) {
    // The level is set only by Use, so before the first Use this does nothing.
    if (unit == nullptr || _level == nullptr || _card == nullptr || GetEffectId() == -1) {
        return;
    }
    // An action outside shared ownership (a scratch action of a card use) sends no copy of itself.
    _level->SendGameEvent(
        std::make_shared<GameEvents::PlayActionEffectOnUnitEvent>(unit, weak_from_this().lock()));
}

std::int32_t Action::Entry(int index) const {
    // The negative test has to precede the cast to an unsigned size. With no array at all, the
    // message reports a record of 0.
    if (!_parameters || index < 0 || static_cast<std::size_t>(index) >= _parameters->size()) {
        throw std::out_of_range(std::string(ClassName()) + ": parameter " + std::to_string(index) +
                                " missing from a record of " + std::to_string(EntryCount()));
    }
    return (*_parameters)[static_cast<std::size_t>(index)];
}

void Action::SetEntry(int index, std::int32_t value) {
    // Writes only to entries that exist; AppendEntry is the way to make the array longer.
    if (!_parameters || index < 0 || static_cast<std::size_t>(index) >= _parameters->size()) {
        throw std::out_of_range(std::string(ClassName()) + ": parameter " + std::to_string(index) +
                                " outside a record of " + std::to_string(EntryCount()));
    }
    (*_parameters)[static_cast<std::size_t>(index)] = value;
}

ServerUnit* Action::UnitOnTarget() const {
    // Before the first Use there is no level, so the result is null even if a unit stands on the
    // cell.
    return _level != nullptr ? _level->GetUnitByCell(_target) : nullptr;
}

ServerUnit* Action::LivingUnitOnTarget() const {
    ServerUnit* unit = UnitOnTarget();
    // An empty cell and a dead unit both give null; a caller that must tell them apart needs
    // UnitOnTarget.
    return unit != nullptr && !unit->IsDead() ? unit : nullptr;
}

}  // namespace BrasskeepServer::Actions
