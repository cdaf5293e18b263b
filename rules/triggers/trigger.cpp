/*
 * Decides whether a trigger card fires for a card use and builds the actions that follow. Setup
 * copies two conditions off the card, CheckConditionAndCreateAction tests them through Holds for
 * one target cell at a time and appends actions, and ApplyEffect uses those actions and closes the
 * trigger to further checks. Holds can also change _power, which CreateAction hands to the new
 * action, so the conditions have to be tested before anything is created.
 */
#include "rules/triggers/trigger.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "foundation/core/game_utils.h"
#include "foundation/serializer/field_table.h"
#include "foundation/serializer/number_text.h"
#include "rules/actions/action_factory.h"
#include "rules/areas/area_factory.h"
#include "rules/cells/cell_data.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer::Triggers {

using ConditionType = Trigger::Condition::Type;
using UnitsKind = Trigger::Condition::UnitsKind;
using GameData::WeaponData;

// Both tables are static constants, so the returned reference stays valid for the whole run.
const ClassInfo& Trigger::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_PRIVATE_FIELD(Trigger, _actions, {.code = 0}),
        BK_PRIVATE_FIELD(Trigger, _calculated, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<Trigger>("Trigger", "BrasskeepServer.Triggers.Trigger",
                                                             fields, SendableClassAttribute{});
    return info;
}

// Meant for a fresh trigger: the action list, the calculated flag and the own-cell flag are left
// as they were.
void Trigger::Setup(ServerUnit* cardOwner, CardRecord card, ServerUnit* user, CardRecord userCard) {
    _firstCondition.Clear();
    _secondCondition.Clear();
    _cardOwner = cardOwner;
    _card = std::move(card);
    _user = user;
    _userCard = std::move(userCard);
    // True when the owner is not the one playing the card, so the trigger answers a use by
    // somebody else. Holds and the choice of cell both depend on it.
    _isTarget = _cardOwner != _user;
    _power = 1;
    // Without a card both conditions stay at None, and the two check methods turn the trigger down
    // for the missing card.
    if (_card == nullptr) {
        return;
    }
    // A card without parameters reads as four zeros. The first pair belongs to the first
    // condition, the second pair to the second.
    const std::array<std::int32_t, 4> params =
        _card->triggerParameters.value_or(std::array<std::int32_t, 4>{});
    _firstCondition.type = _card->firstTriggerCondition;
    _firstCondition.checkWhenType = _card->firstTriggerCheckType;
    _firstCondition.param1 = params[0];
    _firstCondition.param2 = params[1];
    _secondCondition.type = _card->secondTriggerCondition;
    _secondCondition.checkWhenType = _card->secondTriggerCheckType;
    _secondCondition.param1 = params[2];
    _secondCondition.param2 = params[3];
    // A parameter change is forced onto Targets whatever the card says, so it is created for the
    // cell being hit and not just for the owner.
    _triggerActionTargetType = _card->triggerAction == Actions::ActionType::ModifyParam
                                   ? TargetType::Targets
                                   : _card->triggerActionTargetType;
}

bool Trigger::CheckConditionAndCreateAction(
    LevelData& level, const std::shared_ptr<Actions::CardActionMutableData>& cardMutableData,
    CellData* targetCell) {
    if (_calculated) {
        throw std::logic_error("Dont' call this method for calculated trigger!");
    }
    _level = &level;
    if (_card == nullptr || !_card->isTrigger || _cardOwner == nullptr) {
        return false;
    }
    // A Self trigger fires once per card use. Later targets leave here, before any condition is
    // evaluated or any chance rolled.
    if (_triggerActionTargetType == TargetType::Self && _actionForSelfUseCreated) {
        return false;
    }
    // The second condition is evaluated only when the first holds, so a chance placed second rolls
    // only then. If both set _power, the second one's value stands.
    if (!Holds(_firstCondition, targetCell) || !Holds(_secondCondition, targetCell)) {
        return false;
    }
    CellData* cell = targetCell;
    // Conditions were judged on the target cell, but when the owner is being hit the action is
    // aimed back at the user's cell.
    if (_isTarget && (_triggerActionTargetType == TargetType::Targets ||
                      _triggerActionTargetType == TargetType::SelfAndTargets)) {
        cell = _user != nullptr ? _user->GetCell() : nullptr;  // the attacker
    }
    CellData* ownCell = _cardOwner->GetCell();
    const bool onOwnCell = ownCell != nullptr && ownCell->Equals(cell);
    // The own cell gets its action once, however many targets follow. With SelfAndTargets and
    // targets X, then the own cell, the first call creates two actions, for the own cell and for
    // X, and the second call creates none but still returns true.
    if (!_actionForSelfUseCreated) {
        const bool self = _triggerActionTargetType == TargetType::Self ||
                          _triggerActionTargetType == TargetType::SelfAndTargets;
        if (self || (_cardOwner == _user && onOwnCell)) {
            CreateAction(ownCell, cardMutableData);
            _actionForSelfUseCreated = true;
        }
    }
    // The own cell is left out because the block above has dealt with it.
    if (!onOwnCell && _triggerActionTargetType != TargetType::Self) {
        CreateAction(cell, cardMutableData);
    }
    return true;
}

void Trigger::CreateAction(CellData* cell,
                           const std::shared_ptr<Actions::CardActionMutableData>& cardMutableData) {
    std::shared_ptr<Actions::Action> action = Actions::ActionFactory::Create(_card->triggerAction);
    if (action == nullptr) {
        return;  // a trigger action type without a class does nothing
    }
    action->SetData(_cardOwner, _card, Actions::Action::DataType::Trigger, cell);
    action->SetCardActionMutableData(cardMutableData);
    // Carries the count found by a "for each" condition, or 1 when no condition set one.
    action->SetPower(_power);
    _actions.push_back(std::move(action));
}

void Trigger::ApplyEffect(LevelData& level) {
    _level = &level;
    for (const std::shared_ptr<Actions::Action>& action : _actions) {
        action->Use(level);
    }
    // Set only after the loop, so an action that throws leaves the trigger uncalculated.
    _calculated = true;
}

void Trigger::SetupFromData(LevelData& level) {
    _level = &level;
    for (const std::shared_ptr<Actions::Action>& action : _actions) {
        // Checked as the loop goes, so actions ahead of a missing one are already bound when this
        // throws.
        if (action == nullptr) {
            throw std::invalid_argument("Trigger: a received action is missing");
        }
        action->SetDataFromParameters(level);
    }
}

// Creates no action, yet is not free of effects: a chance condition still rolls and a "for each"
// condition still sets _power.
bool Trigger::CheckCondition(LevelData& level, CellData* targetCell) {
    _level = &level;
    return _card != nullptr && _card->isTrigger && _cardOwner != nullptr &&
           Holds(_firstCondition, targetCell) && Holds(_secondCondition, targetCell);
}

// Computed in single precision and cut, not rounded: 2 of 3 health gives 66.
std::int32_t Trigger::HealthPercent(const ServerUnit& unit) {
    if (unit.maxHealth == 0) {
        return 0;
    }
    const float share = static_cast<float>(unit.health) / static_cast<float>(unit.maxHealth);
    return Actions::Truncate(share * 100.0f);
}

// Tests one condition against one target. The timing rules come ahead of the None shortcut, so an
// empty condition marked WhenUseOnUs still fails when the owner is the user.
bool Trigger::Holds(const Condition& condition, const CellData* targetCell) {
    if ((condition.IsWhenWeUse() || condition.IsWhenWeUseThis()) && _isTarget) {
        return false;
    }
    if (condition.IsWhenUseOnUs() && !_isTarget) {
        return false;
    }
    if (condition.type == ConditionType::None) {
        return true;
    }
    const ServerUnit* u = _level->GetUnitByCell(targetCell);
    // An empty target cell ends a Targets trigger here. Other target types go on with a null unit,
    // so the cases below must check for it.
    if (u == nullptr && _triggerActionTargetType == TargetType::Targets) {
        return false;
    }
    // Two separate facts: whether the card counts as a weapon, and whether it has a weapon record.
    // Cases that read the record need the second.
    const bool weaponCard = _userCard != nullptr && _userCard->IsWeapon();
    const WeaponData* weapon = _userCard != nullptr ? _userCard->weapon.get() : nullptr;
    const std::int32_t distance = GetDistance(_user != nullptr ? _user->GetCell() : nullptr, targetCell);
    const std::int32_t p1 = condition.param1;
    const std::int32_t p2 = condition.param2;
    // Reads the weapon unchecked, so callers test it first. Tag 0 stands for no tag: with both
    // parameters 0, CheckWeaponTag never holds and ExcludeWeaponTag holds for every weapon.
    const auto hasTag = [weapon](std::int32_t tag) {
        return tag != 0 && weapon->HasTag(static_cast<WeaponData::Tags>(tag));
    };
    // Whose health the percentage conditions read; a missing unit reads as no condition held.
    const ServerUnit* measured = p2 == 0 ? _cardOwner : u;
    // Here param1 is the unit type and param2 the limit. The dead and the owner itself are not
    // counted.
    const auto countTeamUnits = [&]() {
        return std::ranges::count_if(_level->GetUnits(), [&](const ServerUnit* unit) {
            return unit->health > 0 && unit->team == _cardOwner->team && unit != _cardOwner &&
                   static_cast<std::int32_t>(unit->GetUnitType()) == p1;
        });
    };
    switch (condition.type) {
        case ConditionType::None:
        case ConditionType::AlwaysTrue:
            return true;
        case ConditionType::AttackOnLesserDistance:
            return weaponCard && distance <= p1;
        case ConditionType::AttackOnGreaterDistance:
            return weaponCard && distance >= p1;
        case ConditionType::AttackOnRangeDistance:
            return weaponCard && p1 <= distance && distance <= p2;
        case ConditionType::WeaponType:
            return weapon != nullptr && weapon->id == p1;
        case ConditionType::Chance:
            return GameUtils::Random(100) < p1;
        case ConditionType::HealthPercentLessEqual:
            return measured != nullptr && HealthPercent(*measured) <= p1;
        case ConditionType::HealthPercentGreaterEqual:
            return measured != nullptr && HealthPercent(*measured) >= p1;
        case ConditionType::HasDefence:
            // A nonzero param1 asks for a unit with defence, 0 for one without.
            return u != nullptr && (p1 != 0 ? u->defencePoints > 0 : u->defencePoints <= 0);
        case ConditionType::WeaponHandType:
            return weaponCard && static_cast<std::int32_t>(_userCard->handType) == p1;
        case ConditionType::IsMelee:
            // Any param1 other than 0 or 1 never holds.
            return weaponCard && weapon != nullptr &&
                   ((p1 == 1 && weapon->attackRange == WeaponData::AttackRange::Melee) ||
                    (p1 == 0 && weapon->attackRange == WeaponData::AttackRange::Ranged));
        case ConditionType::IsAttack:
            return weaponCard;
        case ConditionType::IsOverwatch:
            return weaponCard && _userCard->GetOverwatchPercent() >= 1 && _user != nullptr &&
                   _user->IsOverwatchUsed();
        case ConditionType::UnitsNumLessEqual:
            return countTeamUnits() <= p2;
        case ConditionType::UnitsNumGreaterEqual:
            return countTeamUnits() >= p2;
        case ConditionType::CheckWeaponTag:
            return weapon != nullptr && (hasTag(p1) || hasTag(p2));
        case ConditionType::ExcludeWeaponTag:
            return weapon != nullptr && !hasTag(p1) && !hasTag(p2);
        // Here param1 is the kind of unit and param2 the radius. Three matching enemies make the
        // power 3; with none the condition fails and _power is left alone.
        case ConditionType::ForEachUnitNear: {
            const std::int32_t n = GetUnitsCountNearMe(p2, static_cast<UnitsKind>(p1));
            if (n < 1) {
                return false;
            }
            _power = n;
            return true;
        }
        case ConditionType::WeaponAmmoType:
            return weaponCard && weapon != nullptr && weapon->ammoType == p1;
        case ConditionType::ForEachDefencePoint:
            // Three defence points give a power of 3. At 0 the condition fails, so no action is
            // created with it.
            _power = _cardOwner->defencePoints;
            return _power > 0;
        case ConditionType::IsRageFull:
        case ConditionType::HasEquipment:
            return false;
    }
    // Reached by a type value outside the enumeration, which counts as not held.
    return false;
}

std::int32_t Trigger::GetUnitsCountNearMe(std::int32_t radius, UnitsKind kind) const {
    const CellData* own = _cardOwner != nullptr ? _cardOwner->GetCell() : nullptr;
    if (own == nullptr) {
        return 0;
    }
    const std::unique_ptr<Areas::Area> area = Areas::AreaFactory::Create(GameData::CardData::AreaType::Round);
    // A radius below 1 is raised to 1, so the nearest ring is searched even when the card gives 0.
    area->Init(own->i, own->j, _cardOwner->direction, 1, std::max(radius, 1), false);
    area->PrepareForIterate();
    const LevelData& level = _cardOwner->GetLevelData();
    std::int32_t count = 0;
    int i = 0;
    int j = 0;
    while (area->GetNextCell(i, j)) {
        const CellData* cell = level.GetCell(i, j);
        const ServerUnit* occupant = cell != nullptr ? cell->GetOccupant() : nullptr;
        if (occupant == nullptr || !occupant->IsMovable()) {
            continue;
        }
        const bool same = occupant->team == _cardOwner->team;
        if ((kind == UnitsKind::Enemies && !same) || kind == UnitsKind::All ||
            (kind == UnitsKind::Allies && same)) {
            ++count;
        } else if (((kind == UnitsKind::AllyMainHero && same) ||
                    (kind == UnitsKind::EnemyMainHero && !same)) &&
                   occupant->IsMainHero()) {
            // For a main hero kind nothing has been counted before this point, so the result is 1
            // and the search can stop.
            return count + 1;
        }
    }
    return count;
}

std::int32_t Trigger::GetDistance(const CellData* src, const CellData* dst) {
    if (src == nullptr || dst == nullptr) {
        return 0;
    }
    // Diagonal steps cost the same as straight ones: from (1,1) to (4,3) is 3.
    return std::max(std::abs(dst->i - src->i), std::abs(dst->j - src->j));
}

std::string Trigger::ToString() const {
    std::string text = "Trigger(";
    if (!_actions.empty()) {
        text += "Actions[";
        for (const std::shared_ptr<Actions::Action>& action : _actions) {
            // A missing action prints as a bare semicolon, so a received trigger can be printed
            // before SetupFromData has checked it.
            text += (action != nullptr ? action->ToString() : std::string()) + ";";
        }
        text += "];";
    }
    text += " calculated: " + BoolToString(_calculated) + ";)";
    return text;
}

}  // namespace BrasskeepServer::Triggers
