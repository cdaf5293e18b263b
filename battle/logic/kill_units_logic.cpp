/*
 * Plays a group of deaths as a small state machine that Update steps: show the place and hide the
 * HUD parts, kill the listed units, wait for their animations, then unlock the input and end.
 * Prepare fills the unit list and chooses the camera's focus. Between updates OnEvent notes that
 * something has reported and, for a main logic, which units are still to be waited for; the
 * waiting state reads both. Clear belongs after the end, as it brings back the highlight and stats
 * hidden at the start.
 */
#include "battle/logic/kill_units_logic.h"

#include <algorithm>
#include <stdexcept>

#include "battle/logic/logic_host.h"
#include "battle/views/i_health.h"
#include "battle/views/i_unit.h"
#include "battle/views/i_unit_animation.h"
#include "foundation/core/log.h"
#include "platform/scene/transform.h"
#include "protocol/events/battle_events.h"

namespace BrasskeepClient {

namespace {
constexpr const char* kUseKillEvent = "You should use Prepare(KillUnitsEvent e, bool isMainLogic) method!";
}  // namespace

bool KillUnitsLogic::IsEventValid(ILogicHost& host, const BrasskeepServer::KillUnitsEvent* e) {
    // An empty id list is valid too, since all_of holds on an empty range; Prepare then ends the
    // logic at once.
    return e == nullptr ||
           std::ranges::all_of(e->unitIds, [&host](std::int32_t id) { return host.FindUnit(id) != nullptr; });
}

void KillUnitsLogic::Prepare(IUnit* /*unit*/, Card /*card*/, std::int32_t /*cardIndex*/, bool /*isMainLogic*/,
                             std::int32_t /*actionPoints*/) {
    throw std::logic_error(kUseKillEvent);
}

void KillUnitsLogic::Prepare(const std::shared_ptr<BrasskeepServer::CardUsedEvent>& /*e*/,
                             bool /*isMainLogic*/) {
    throw std::logic_error(kUseKillEvent);
}

void KillUnitsLogic::Prepare(const std::shared_ptr<BrasskeepServer::KillUnitsEvent>& e, bool isMainLogic) {
    if (e == nullptr) {
        // A null event passes IsEventValid and so can arrive here. The logic is born ended, and
        // Update returns before it touches anything.
        _isEnd = true;
        return;
    }
    AbstractLogic::Prepare(nullptr, nullptr, -1, true, 1);
    for (const std::int32_t id : e->unitIds) {
        IUnit* unit = host_.FindUnit(id);
        if (unit == nullptr) {
            // The processor waits for the units before it starts a kill; this is the last resort.
            BrasskeepServer::Log::Error("Not found scene unit: id=" + std::to_string(id));
            host_.OnCriticalError();
            // One missing unit cancels the whole group: the emptied list leaves no focus unit and
            // sets _isEnd below, so nobody is killed by halves.
            _units.clear();
            break;
        }
        _units.push_back(unit);
    }
    // The unit the camera would show: the first movable friend, else the last movable enemy met
    // before it, else the first unit.
    _unit = _units.empty() ? nullptr : _units.front();
    // With an immovable unit, enemies A and B, friend C and enemy D listed in that order, the
    // focus goes from the first to A, to B, and stops at C. Without C it would end on D.
    for (IUnit* unit : _units) {
        if (!unit->IsMovable()) {
            continue;
        }
        _unit = unit;
        if (!unit->IsEnemy()) {
            break;
        }
    }
    _isMainLogic = isMainLogic;
    _prepareFromServerEvent = true;
    _confirmed = false;
    _waited = 0.0f;
    _state = State::GoToUnit;
    _isEnd = _units.empty();
}

void KillUnitsLogic::OnEvent(GameLogicEvents eventId, const GameLogicEventArgs& args) {
    if (eventId == GameLogicEvents::TakeDamage) {
        // Sent from an animation's moment: a malformed one must not unwind through it.
        if (!std::holds_alternative<IUnit*>(args)) {
            BrasskeepServer::Log::Error("KillUnitsLogic: TakeDamage without a unit is ignored");
            return;
        }
        _confirmed = true;
        IUnit* unit = EventUnit(args);
        // A logic that is not the main one collects no units, so it ends on the first report or on
        // the timeout and does not wait for animations.
        if (_isMainLogic && unit != nullptr &&
            std::ranges::find(_damagedUnits, unit) == _damagedUnits.end()) {
            _damagedUnits.push_back(unit);
        }
    } else if (eventId == GameLogicEvents::Death) {
        _confirmed = true;
    }
}

void KillUnitsLogic::Update() {
    // A moving camera holds back the next state, so a main logic kills only after the camera has
    // arrived.
    if (_isEnd || (_isMainLogic && IsCameraMoveToPosition())) {
        return;
    }
    switch (_state) {
        case State::GoToUnit:
            if (_isMainLogic) {
                if (_unit != nullptr) {
                    MoveCameraToPosition(_unit->GetTransform().position());
                }
                host_.SetUnitControlsVisible(false);
                host_.SetUnitsStatsVisible(false);
                SetLockInput(true);
            }
            host_.SetUnitsHighlightVisible(false);
            _state = State::KillUnits;
            break;
        case State::KillUnits: {
            IWeapon* weapon = host_.GetWeaponById(_weaponId);
            for (IUnit* listed : _units) {
                BrasskeepServer::ServerUnit* rules = listed->GetServerUnit();
                if (rules == nullptr) {
                    continue;
                }
                // The view is looked up again by id, but the kill goes through the rules unit and
                // so happens even when no view is found.
                IUnit* unit = host_.FindUnit(rules->id);
                IUnitAnimation* animation = unit != nullptr ? unit->GetAnimation() : nullptr;
                if (animation != nullptr) {
                    animation->SetDamageWeapon(weapon);
                }
                rules->Kill(rules);
                if (IHealth* health = unit != nullptr ? unit->GetHealth() : nullptr) {
                    health->ClearDamageQueue();
                }
                if (!KeepsDeadHero(host_, *rules)) {
                    rules->SetCell(nullptr);
                }
            }
            _state = State::WaitEndAllAnimations;
            break;
        }
        case State::WaitEndAllAnimations:
            // A unit without an animation is dropped at once; it could never finish and would
            // block the end for good.
            std::erase_if(_damagedUnits, [](IUnit* unit) {
                const IUnitAnimation* animation = unit->GetAnimation();
                return animation == nullptr || (!animation->IsTakeDamage() && !animation->IsDeath());
            });
            // The limit itself still waits: with frames of 0.5 s the sixth brings 3.0 and returns,
            // the seventh brings 3.5 and goes on. One report stops the counting.
            if (!_confirmed) {
                _waited += host_.DeltaTime();
                if (_waited <= CONFIRM_TIMEOUT) {
                    return;
                }
            }
            if (!_damagedUnits.empty()) {
                return;
            }
            if (_isMainLogic && needRestoreCameraPosition) {
                RevertCameraToStartPosition();
            }
            _state = State::RestoreCamera;
            break;
        case State::RestoreCamera:
            if (_isMainLogic) {
                SetLockInput(false);
            }
            _isEnd = true;
            break;
        case State::None:
            break;
    }
}

void KillUnitsLogic::Clear() {
    AbstractLogic::Clear();
    host_.SetUnitsHighlightVisible(true);
    if (_isMainLogic) {
        host_.SetUnitsStatsVisible(true);
    }
}

}  // namespace BrasskeepClient
