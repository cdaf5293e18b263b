/*
 * Runs a card use as a state machine that advances at most one state per update. A use begun
 * locally waits for a target, sends its request and ends; a use prepared from a card-used event
 * skips the choice, carries its processor and goes on to the attack. The effects controller calls
 * UseCard back at the first hit that counts, and UpdateUse calls it when none did. Units reported
 * as taking damage then keep the logic running until their animations are over.
 */
#include "battle/logic/use_card_logic.h"

#include <algorithm>
#include <utility>

#include "battle/cells/cell.h"
#include "battle/cells/cell_map.h"
#include "battle/logic/logic_host.h"
#include "battle/selection/select_logic.h"
#include "battle/views/i_unit.h"
#include "battle/views/i_unit_animation.h"
#include "battle/views/i_weapon.h"
#include "foundation/client/direction_utils.h"
#include "protocol/events/battle_events.h"
#include "rules/cards/use_card_processor.h"
#include "rules/level/level_data.h"
#include "services/link/server_request.h"

namespace BrasskeepClient {

using BrasskeepServer::CellData;
using BrasskeepServer::UseCardProcessor;

void UseCardLogic::Prepare(IUnit* unit, Card card, std::int32_t cardIndex, bool isMainLogic,
                           std::int32_t /*actionPoints*/) {
    AbstractLogic::Prepare(unit, std::move(card), cardIndex, isMainLogic, 1);
    // When the logic counts as ended after the base call, weapon, animation and selection are left
    // untouched.
    if (_isEnd) {
        return;
    }
    _weapon = host_.GetWeapon(_card.get());
    // NeedUseWeapon reads _weapon, so the host's weapon for the card has to be set first. Once the
    // unit has been told to use the card's weapon, the unit's own current weapon replaces it for
    // the attack and its effects.
    if (NeedUseWeapon()) {
        _unit->UseWeapon(_card.get());
        _weapon = _unit->GetWeapon(false);
    }
    _unitAnimation = _unit->GetAnimation();
    _state = State::SelectTarget;
    PrepareSelection();
    _isEnd = false;
}

void UseCardLogic::PrepareSelection() {
    using Materials = Cell::Materials;
    _select = SelectLogicFactory::Create(_card->selectionType);
    if (_select == nullptr) {
        return;  // a local logic without a selection ends in SelectTarget
    }
    const bool ally = _card->targetType == BrasskeepServer::GameData::CardData::TargetType::Ally;
    _select->Init(_unit);
    // Only the selected and radius materials depend on the side: a card for allies gets the friend
    // variants, while the normal and range materials are the same for both.
    _select->PrepareCellMaterials(
        Materials::TargetNormal, ally ? Materials::TargetSelectedFriend : Materials::TargetSelected,
        Materials::TargetRange, ally ? Materials::TargetRadiusFriend : Materials::TargetRadius);
    _select->PrepareShowRange(_card.get(), 0, static_cast<int>(_card->GetRange()), true, true,
                              !_card->IsJump());
}

void UseCardLogic::Prepare(const std::shared_ptr<BrasskeepServer::CardUsedEvent>& e, bool isMainLogic) {
    if (e == nullptr) {
        return;
    }
    IUnit* user = host_.FindUnit(e->unitId);
    Card card = BrasskeepServer::GameData::CardsDB::Find(e->cardId);
    CellMap* map = host_.Map();
    if (user == nullptr || card == nullptr || map == nullptr) {
        _isEnd = true;  // unprepared: ends on its first update, the use never replayed
        return;
    }
    // The local Prepare runs first because it resets the state to SelectTarget; the event's cell
    // and StartRotateToTarget then carry the use past the choice within this same call.
    Prepare(user, std::move(card), -1, isMainLogic, 1);
    // Has to be set before StartRotateToTarget, which would otherwise send the server a request
    // for a use it has already decided.
    _prepareFromServerEvent = true;
    _targetCell = map->GetCell(e->targetI, e->targetJ);
    _targetCellData = host_.GetLevel().GetCell(e->targetI, e->targetJ);
    if (_select != nullptr) {
        _select->SetTargetCell(_targetCell);
    }
    GrabTargets();
    // A card used on its own user keeps that user as target when the cells yield nobody, so the
    // effects controller gets a unit to work on instead of a bare cell.
    if (_targets.empty() && _card->IsUseOnSelf()) {
        _targets.push_back(_unit);
    }
    StartRotateToTarget();
    PrepareActions(e->useCardProcessor);
}

void UseCardLogic::PrepareActions(std::shared_ptr<UseCardProcessor> processor) {
    _useCardProcessor = std::move(processor);
    if (_useCardProcessor != nullptr) {
        _useCardProcessor->Setup(host_.GetLevel());
    }
    // Set even without a processor: the attack still plays, and UseCard then has nothing to run.
    _paramsCalculated = true;
}

void UseCardLogic::OnServerResponse(const BrasskeepServer::AbstractResponse& /*response*/) {
    // The answer's decided use is the one its card-used event carries, and that event plays it:
    // preparing it here as well would replay one use twice on the copy.
}

bool UseCardLogic::NeedUseWeapon() const {
    // False for a weapon without an animation type and for a unit that is not using one; such a
    // use skips both the turn and the attack animation.
    return _weapon != nullptr && _weapon->HasAnimationType() && _unit != nullptr && _unit->IsUsingWeapon();
}

bool UseCardLogic::NeedRotateToTarget() const {
    // A target on the user's own cell gives no direction to face, and a card that affects all
    // targets has no single one to turn to.
    return _card != nullptr && !_card->AffectAllTargets() && NeedUseWeapon() &&
           _targetCell != _unit->GetCell();
}

void UseCardLogic::GrabTargets() {
    _targets.clear();
    if (_targetCellData == nullptr || _unit == nullptr || _unit->GetServerUnit() == nullptr) {
        return;
    }
    // The cells the card reaches from the aimed one, as the rules find them; their units in order.
    std::vector<CellData*> cells;
    if (UseCardProcessor::FindTargets(_unit->GetServerUnit(), _card.get(), _targetCellData, &host_.GetLevel(),
                                      cells) != UseCardProcessor::TargetsRefusal::None) {
        // The use is already decided, so a refusal by the rules on the copy does not cancel it:
        // the aimed cell alone is searched for a unit.
        cells = {_targetCellData};
    }
    for (CellData* cell : cells) {
        const BrasskeepServer::ServerUnit* occupant = cell != nullptr ? cell->GetOccupant() : nullptr;
        IUnit* unit = occupant != nullptr ? host_.FindUnit(occupant->id) : nullptr;
        // A unit met through several cells is kept once, at its first place. The order matters,
        // since the front target is the one the attack angle, the weapon effects and the
        // projectile aim at.
        if (unit != nullptr && std::ranges::find(_targets, unit) == _targets.end()) {
            _targets.push_back(unit);
        }
    }
}

void UseCardLogic::GrabSelectedTargets() {
    _targets.clear();
    if (_select == nullptr || _targetCell == nullptr) {
        return;
    }
    _targets = _select->GetTargets();
    // The selection's own list comes first; only when it is empty does the unit standing on the
    // chosen cell take its place.
    if (_targets.empty()) {
        if (IUnit* onCell = host_.FindUnit(_targetCell)) {
            _targets.push_back(onCell);
        }
    }
}

void UseCardLogic::UpdateSelectTarget() {
    if (_select == nullptr) {
        _isEnd = true;
        return;
    }
    if (_select->UpdateTargetSelection()) {
        return;
    }
    // The cell, and the targets below, are taken from the selection here because
    // StartRotateToTarget clears it.
    _targetCell = _select->GetTarget();
    if (_targetCell == nullptr) {
        _isEnd = true;  // a choice without a cell has nothing to send
        return;
    }
    _targetCellData = host_.GetLevel().GetCell(_targetCell->i, _targetCell->j);
    using SelectionType = BrasskeepServer::GameData::CardData::SelectionType;
    if (_card->selectionType == SelectionType::Unit || _card->selectionType == SelectionType::Self) {
        GrabSelectedTargets();
    }
    host_.SetUnitControlsVisible(false);
    StartRotateToTarget();
}

void UseCardLogic::StartRotateToTarget() {
    if (NeedRotateToTarget()) {
        IUnit* onCell = _targetCellData != nullptr && _targetCellData->GetOccupant() != nullptr
                            ? host_.FindUnit(_targetCellData->GetOccupant()->id)
                            : nullptr;
        // The occupant's transform is preferred to the cell's, so the user faces the unit where it
        // is displayed.
        const Platform::Transform* towards = onCell != nullptr        ? &onCell->GetTransform()
                                             : _targetCell != nullptr ? &_targetCell->transform()
                                                                      : nullptr;
        _unit->Rotate(towards, true, false);
    }
    _state = State::RotateToTarget;
    // The request leaves as the turn begins, so the answer can travel while the unit is still
    // turning. _requestSent later lets ReadyToUse end this logic.
    if (!_prepareFromServerEvent && _targetCell != nullptr) {
        BrasskeepServer::ServerRequest::UseCard(
            _cardIndex, _card != nullptr ? _card->id : -1, _targetCell->i, _targetCell->j, false,
            _unit->GetServerUnit() != nullptr ? _unit->GetServerUnit()->id : 0, 1);
        _requestSent = true;
    }
    if (_select != nullptr) {
        _select->Clear();
    }
    host_.SetUnitsHighlightVisible(false);
}

void UseCardLogic::Update() {
    if (_isEnd) {
        return;
    }
    // With no turn to wait for, an event's use starts its attack on the third update: the first
    // leaves RotateToTarget, the second leaves MoveCamera and the third calls Use.
    switch (_state) {
        case State::SelectTarget:
            UpdateSelectTarget();
            break;
        case State::RotateToTarget:
            if (!_unit->IsRotate()) {
                _state = State::MoveCamera;
            }
            break;
        case State::MoveCamera:
            if (_select != nullptr) {
                _select->Clear();
            }
            _state = State::ReadyToUse;
            break;
        case State::ReadyToUse:
            if (_paramsCalculated) {
                Use();
            } else if (_requestSent) {
                // Handed over: the use plays from its card-used event. Waiting for it here would
                // hold it back, since the driver keeps card uses waiting while a logic runs.
                _isEnd = true;
            }
            break;
        case State::Using:
            UpdateUse();
            break;
        case State::RestoreCamera:
            _isEnd = true;
            break;
    }
}

void UseCardLogic::Use() {
    // The angle stays 0 without a target and when the user is its own target, as there is no line
    // between two positions to measure.
    float angle = 0.0f;
    IUnit* first = _targets.empty() ? nullptr : _targets.front();
    if (first != nullptr && first != _unit) {
        angle = Utils::AttackAngleBetween(_unit->GetTransform().position(), first->GetTransform().position());
    }
    if (NeedUseWeapon()) {
        if (IWeaponFxHolder* fx = _weapon->GetWeaponFx(); fx != nullptr && first != nullptr) {
            fx->SetTarget(first);
            fx->SetUnit(_unit);
        }
        if (_unitAnimation != nullptr) {
            _unitAnimation->SetAttackAngle(angle);
            _unitAnimation->Attack();
        }
    }
    // Reached without a weapon in use as well: if no attack animation is running, the next update
    // finds the attack done and replays the use straight away.
    _state = State::Using;
}

void UseCardLogic::UpdateUse() {
    const bool attackDone = _unitAnimation == nullptr || !_unitAnimation->IsAttack();
    // A unit stops holding the logic once it plays neither a damage nor a death animation; one
    // without an animation never holds it past this point.
    std::erase_if(_damagedUnits, [](IUnit* unit) {
        const IUnitAnimation* animation = unit->GetAnimation();
        return animation == nullptr || (!animation->IsTakeDamage() && !animation->IsDeath());
    });
    if (attackDone && _damagedUnits.empty()) {
        // The end takes two passes. The first replays a use that no hit has triggered and returns,
        // so units damaged by the replay can enter _damagedUnits; a later pass, with the list
        // empty again, puts the weapon away and moves on.
        if (!_replayed) {
            UseCard();
            return;
        }
        if (NeedUseWeapon()) {
            _unit->EndUseWeapon();
        }
        _state = State::RestoreCamera;
    }
    // Counts down projectiles in flight; the first to land calls UseCard through the controller's
    // callback.
    _effectsController.Update();
}

void UseCardLogic::UseCard() {
    if (_replayed) {
        return;
    }
    // Set before the processor runs, so a call that comes back here during the replay returns at
    // once.
    _replayed = true;
    if (_useCardProcessor != nullptr) {
        // Dropped before the replay: what the replay sets off may reach this logic again.
        const std::shared_ptr<UseCardProcessor> processor = std::move(_useCardProcessor);
        _useCardProcessor = nullptr;
        // Marks damage events raised inside the replay as this use's own, so OnEvent tracks their
        // units even when this is not the main logic.
        _isProcessingUse = true;
        processor->Use();
        _isProcessingUse = false;
    }
}

void UseCardLogic::OnEvent(GameLogicEvents eventId, const GameLogicEventArgs& args) {
    switch (eventId) {
        case GameLogicEvents::HitSpawnBullet:
        case GameLogicEvents::Hit:
        case GameLogicEvents::HitCollider: {
            if (_unit == nullptr || EventUnit(args) != _unit) {
                return;
            }
            // The first hit event prepares the controller and fixes its type for the whole use.
            // After the replay an unprepared controller stays so, and it ignores late hits.
            if (!_replayed && !_effectsController.isPrepared()) {
                const auto type = eventId == GameLogicEvents::HitSpawnBullet
                                      ? UseEffectsController::Type::BulletsHit
                                  : eventId == GameLogicEvents::Hit ? UseEffectsController::Type::Hit
                                                                    : UseEffectsController::Type::ColliderHit;
                if (!_targets.empty()) {
                    _effectsController.Init(
                        type, _unit, _targets, [this] { UseCard(); }, false);
                } else {
                    // Without target units the aimed cell is passed instead: a projectile still
                    // has a place to fly to and the hit still triggers the replay.
                    _effectsController.Init(
                        type, _unit, std::vector<Cell*>{_targetCell}, [this] { UseCard(); }, false);
                }
            }
            // The event that prepared the controller is also handed to it, so the first hit is not
            // lost.
            _effectsController.OnHitEvent(eventId, nullptr);
            break;
        }
        case GameLogicEvents::TakeDamage:
            if (IUnit* unit = EventUnit(args);
                unit != nullptr && (_isProcessingUse || _isMainLogic) &&
                std::ranges::find(_damagedUnits, unit) == _damagedUnits.end()) {
                _damagedUnits.push_back(unit);
            }
            break;
        case GameLogicEvents::HitColliderInUnit:
            // The event's unit is here the one that was struck, not the attacker, so it is passed
            // on as the target without being compared with the user.
            _effectsController.OnHitEvent(eventId, EventUnit(args));
            break;
        case GameLogicEvents::Death:
        case GameLogicEvents::Jump:
        case GameLogicEvents::EndMove:
            break;
    }
}

void UseCardLogic::Clear() {
    AbstractLogic::Clear();
    if (_select != nullptr) {
        _select->Clear();
    }
    // Only a use cleared during target selection puts the weapon away here; an attack that ran to
    // its end has already done so in UpdateUse.
    if (_state == State::SelectTarget && NeedUseWeapon()) {
        _unit->EndUseWeapon();
    }
    _effectsController.Clear();
    host_.SetUnitsHighlightVisible(true);
    SetUnitsStatsVisible(true);
}

}  // namespace BrasskeepClient
