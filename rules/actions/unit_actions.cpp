/*
 * Carries out the actions on a single unit in two steps. OnCalculate turns card parameters, the
 * action's power and the target's state into record entries; OnUse looks the living unit up again
 * on the target cell, applies the entries to it and plays the effect. Amounts reach the unit
 * through the entries, so the record must be filled before OnUse runs. A missing or dead target
 * ends OnUse early, with no change and no effect.
 */
#include "rules/actions/unit_actions.h"

#include <memory>

#include "foundation/gamedata/battle/cards_db.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/statuses/status.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer::Actions {

// ---- HealAction ----

void HealAction::OnCalculate() {
    SetEntry(Heal, Scale(GetParameter(HealParam), GetPower()));
    // Left unscaled because OnUse reads it as a flag: 0 passes false to Heal, other values pass
    // true.
    SetEntry(HealInPercents, GetParameter(HealInPercentsParam));
}

void HealAction::OnUse() {
    ServerUnit* unit = LivingUnitOnTarget();
    if (unit == nullptr) {
        return;
    }
    unit->Heal(Entry(Heal), GetUser(), GetCard(), Entry(HealInPercents) != 0);
    GetLevel()->SendGameEvent(
        std::make_shared<GameEvents::GameUnitEvent>(GameEvents::GameEventType::UnitHealed, unit));
    PlayEffectOn(unit);
}

// ---- DefenceAction ----

void DefenceAction::OnCalculate() {
    const std::int32_t operation = GetParameter(Operation);
    SetEntry(DefencePoints, Scale(GetParameter(DefencePointsParam), GetPower()));
    // Destroy ignores the card's points and records the target's whole defence: a unit with 2
    // points records 2 even if the card says 5.
    if (const ServerUnit* unit = UnitOnTarget();
        unit != nullptr && operation == static_cast<std::int32_t>(OperationType::Destroy)) {
        SetEntry(DefencePoints, unit->defencePoints);
    }
    SetEntry(RecordedOperation, operation);
    SetEntry(RecordedDontCheckBuffs, GetParameter(DontCheckBuffs));
}

void DefenceAction::OnUse() {
    ServerUnit* unit = LivingUnitOnTarget();
    if (unit == nullptr) {
        return;
    }
    // The parameter is a "don't" flag, so a recorded 0 means that buffs are checked.
    const bool checkBuffs = Entry(RecordedDontCheckBuffs) == 0;
    switch (static_cast<OperationType>(Entry(RecordedOperation))) {
        case OperationType::Increase:
            unit->IncreaseDefence(Entry(DefencePoints), checkBuffs);
            break;
        // Destroy can share this branch because its entry already holds the defence the unit had
        // at calculation.
        case OperationType::Decrease:
        case OperationType::Destroy:
            unit->DecreaseDefence(Entry(DefencePoints), checkBuffs);
            break;
        // An unknown operation leaves the defence alone, yet the effect below still plays.
        default:
            break;
    }
    PlayEffectOn(unit);
}

// ---- AddDefenceIfMoreLessParamAction ----

void AddDefenceIfMoreLessParamAction::OnCalculate() {
    // The base amount goes in first, so the entry is set even when no living target is found. The
    // condition may then replace it. With Less and Value 50, a unit at 40 percent health gets
    // AltDefencePoints; at exactly 50 the base amount stays, as both comparisons are strict.
    SetEntry(DefencePoints, GetParameter(DefencePointsParam));
    const ServerUnit* unit = LivingUnitOnTarget();
    if (unit == nullptr) {
        return;
    }
    const std::int32_t u = _unitParam == UnitParam::HealthPercent ? unit->GetHealthPercent() : 0;
    const std::int32_t value = GetParameter(Value);
    if ((_operation == Operation::Less && u < value) || (_operation == Operation::More && u > value)) {
        SetEntry(DefencePoints, GetParameter(AltDefencePoints));
    }
}

void AddDefenceIfMoreLessParamAction::OnUse() {
    ServerUnit* unit = LivingUnitOnTarget();
    if (unit == nullptr) {
        return;
    }
    unit->IncreaseDefence(Entry(DefencePoints), true);
    PlayEffectOn(unit);
}

// ---- AddActionPointsAction ----

void AddActionPointsAction::OnCalculate() {
    SetEntry(ActionPoints, Scale(GetParameter(ActionPointsParam), GetPower()));
}

void AddActionPointsAction::OnUse() {
    ServerUnit* unit = LivingUnitOnTarget();
    if (unit == nullptr) {
        return;
    }
    unit->ChangeActionPoints(Entry(ActionPoints));
    PlayEffectOn(unit);
}

// ---- ChangeRageAction ----

void ChangeRageAction::OnCalculate() {
    SetEntry(Rage, GetParameter(RageParam));
}

void ChangeRageAction::OnUse() {
    ServerUnit* unit = LivingUnitOnTarget();
    if (unit == nullptr) {
        return;
    }
    unit->AddRage(static_cast<float>(Entry(Rage)));
    PlayEffectOn(unit);
}

// ---- DestroyEquipmentAction ----

void DestroyEquipmentAction::OnUse() {
    ServerUnit* unit = LivingUnitOnTarget();
    if (unit == nullptr) {
        return;
    }
    unit->DestroyEquipment();
    PlayEffectOn(unit);
}

// ---- StatusAction ----

void StatusAction::OnCalculate() {
    SetEntry(StatusCardId, GetParameter(CardIdParam));
    SetEntry(StatusPower, GetParameter(PowerParam));
    SetEntry(StatusDuration, GetParameter(DurationParam));
}

void StatusAction::OnUse() {
    ServerUnit* unit = LivingUnitOnTarget();
    // Unlike the other actions here, statuses also need a movable target, and this holds for
    // clearing them too.
    if (unit == nullptr || !unit->IsMovable()) {
        return;
    }
    // The kind of status comes from actionType, not from an entry. Types other than the two named
    // here become a start-of-turn status.
    if (actionType == ActionType::StatusUnitClearAll) {
        unit->ClearStatuses();
    } else {
        auto status = std::make_unique<Status>();
        status->SetData(actionType == ActionType::StatusUnitUseCard ? Status::Type::UnitUseCard
                                                                    : Status::Type::UnitStartTurn,
                        GameData::CardsDB::Get(Entry(StatusCardId)), Entry(StatusPower),
                        Entry(StatusDuration));
        const ServerUnit* user = GetUser();
        // Without a user object the id falls back to the recorded UserId, and the team to 0.
        status->userId = user != nullptr ? user->id : Entry(UserId);
        status->userTeam = user != nullptr ? user->team : 0;
        unit->AddStatus(std::move(status));
    }
    PlayEffectOn(unit);
}

}  // namespace BrasskeepServer::Actions
