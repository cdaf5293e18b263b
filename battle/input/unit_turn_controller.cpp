/*
 * Turns gestures into orders for the selected unit and sends them to the server. Presses and
 * releases arrive from InputManager as calls, drags and clicks are polled in Update, and both go
 * to the current control scheme, which calls back into SelectCell, UpdateAction and
 * TryToStartAction or ActionWithConfirmation. Those steps share the owner, the start, end and
 * confirm cells and the driver's range models: selecting fills the ranges, aiming tests cells
 * against them, and acting sends the request and clears the cells. While no scheme is set,
 * gestures have no effect.
 */
#include "battle/input/unit_turn_controller.h"

#include <algorithm>

#include "battle/cells/cell.h"
#include "battle/driver/game_logic.h"
#include "battle/overlays/unit_actions_view.h"
#include "battle/ranges/range_models.h"
#include "battle/views/i_camera_movement.h"
#include "battle/views/i_unit.h"
#include "foundation/client/settings_keys.h"
#include "platform/core/engine.h"
#include "platform/settings/settings_store.h"
#include "services/link/server_request.h"

namespace BrasskeepClient {

// Asked after every action: a scene without the view is searched again only once something new
// became active in it.
UnitActionsView* UnitTurnController::Actions() {
    if (UnitActionsView* known = _actions.Get()) {
        return known;
    }
    // The count at the last failed search is remembered, and the search is skipped while the count
    // is unchanged.
    const std::uint64_t activations = engine().activations();
    if (_actionsMissedAt == activations) {
        return nullptr;
    }
    _actions = UnitActionsView::IsExists() ? UnitActionsView::Instance() : nullptr;
    // A hit removes the mark, so if the held view later reads null the next call searches at once.
    _actionsMissedAt = _actions ? kNeverMissed : activations;
    return _actions.Get();
}

// Tried once only. If there is no manager yet, presses and releases do not arrive through this
// object's subscription, although Update still polls drags and clicks once a manager exists.
void UnitTurnController::Start() {
    if (InputManager::IsExists()) {
        InputManager::Instance()->Subscribe(this);
        subscribed_ = true;
    }
}

void UnitTurnController::OnDestroy() {
    // The manager may be gone before this object, so its existence is checked again. While it
    // lives, it must not keep a pointer to a destroyed listener.
    if (subscribed_ && InputManager::IsExists()) {
        InputManager::Instance()->Unsubscribe(this);
    }
    subscribed_ = false;
}

void UnitTurnController::Update() {
    if (_unitInputControls == nullptr) {
        return;
    }
    // Runs before the click is read, so that a camera move seen in this update can already cancel
    // the tap.
    _unitInputControls->Update(*this);
    if (!InputManager::IsExists()) {
        return;
    }
    const InputManager* input = InputManager::Instance();
    if (input->IsDrag()) {
        _unitInputControls->OnDrag(*this);
    }
    if (_unitInputControls != nullptr && input->IsClicked()) {
        _unitInputControls->OnClick(*this);
    }
}

void UnitTurnController::Subscribe(IUnitTurnListener* listener) {
    if (listener != nullptr &&
        std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) {
        _listeners.push_back(listener);
    }
}

void UnitTurnController::Unsubscribe(IUnitTurnListener* listener) {
    std::erase(_listeners, listener);
}

template <class Call>
void UnitTurnController::Notify(Call call) {
    // The copy keeps the loop valid when a call changes the list, and the search below leaves out
    // a listener that was removed meanwhile.
    const std::vector<IUnitTurnListener*> listeners = _listeners;
    for (IUnitTurnListener* listener : listeners) {
        if (std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) {
            call(*listener);
        }
    }
}

GameLogic* UnitTurnController::Driver() {
    // A GameLogic on the same object wins over the scene-wide one. A failed search is not
    // remembered, so the next call tries again.
    if (!_gameLogic) {
        GameLogic* beside = GetComponent<GameLogic>();
        _gameLogic = beside != nullptr ? beside : (GameLogic::IsExists() ? GameLogic::Instance() : nullptr);
    }
    return _gameLogic.Get();
}

RangeModels* UnitTurnController::Models() {
    GameLogic* driver = Driver();
    return driver != nullptr ? driver->GetRangeModels() : nullptr;
}

// Builds a new scheme object, which drops the old one's state and turns the cursor offset into
// pixels of the current screen size. The owner is then activated again to redraw its ranges, and
// listeners hear the type last, when the new scheme is in place.
void UnitTurnController::UpdateControlsScheme() {
    const int index = SettingsKeys::Read(engine().settings(), SettingsKeys::ControlsScheme);
    _unitInputControls = controlsSchemeSettings.CreateUnitControlsSchemeByIndex(index);
    if (IUnit* owner = _owner.Get()) {
        SetActiveUnit(owner);
    }
    const EUnitInputType type = GetCurrentInputType();
    Notify([type](IUnitTurnListener& l) { l.OnControlSchemeUpdate(type); });
}

EUnitInputType UnitTurnController::GetCurrentInputType() const {
    return _unitInputControls != nullptr ? _unitInputControls->GetUnitInputType() : EUnitInputType::Click;
}

bool UnitTurnController::AllowInput() {
    const GameLogic* driver = Driver();
    return driver != nullptr && !driver->LogicProcessorIsWorking();
}

void UnitTurnController::SetActiveUnit(IUnit* unit) {
    // Old overlays are hidden even when the call goes no further, so passing null clears the path
    // and attack display but leaves the owner as it was.
    if (UnitActionsView* actions = Actions()) {
        actions->HideUnitPath();
        actions->HideAttackInterface();
    }
    if (!AllowInput() || unit == nullptr) {
        return;
    }
    _owner = unit;
    unit->ShowReadyToAttack(false);
    // AllowInput returned true, which means a driver was found, so it is used here without a null
    // check.
    Driver()->SetCurrentUnit(unit->GetId(), false);
    unit->SetHighlightVisible(true);
    StartAttackSelection();
    StartMoveSelection();
}

void UnitTurnController::SetActiveWeaponSlot(int index) {
    IUnit* owner = _owner.Get();
    if (owner == nullptr) {
        return;
    }
    owner->SetCurrentWeaponSlot(index);
    // Only the attack range is rebuilt. The move range comes from the card in slot 0, whichever
    // weapon slot is active.
    StartAttackSelection();
}

int UnitTurnController::GetActiveWeaponSlot() const {
    const IUnit* owner = _owner.Get();
    return owner != nullptr ? owner->GetCurrentWeaponSlot() : 0;
}

void UnitTurnController::StartAttackSelection() {
    IUnit* owner = _owner.Get();
    if (!AllowInput() || owner == nullptr) {
        return;
    }
    const int slot = owner->GetCurrentWeaponSlot();
    const IUnit::CardRecord card = owner->GetCardFromEquipment(slot);
    owner->UseWeapon(card.get());
    RangeModels* models = Models();
    BrasskeepServer::ServerUnit* rules = owner->GetServerUnit();
    if (owner->CanUseEquipment(slot) && models != nullptr && rules != nullptr) {
        // Fills the range that OnNewEndCell and TryToStartAction later ask whether a cell is a
        // valid target, so it has to be rebuilt whenever the weapon changes.
        models->attackRange.CalculateForCell(Driver()->FindLevel(), rules, rules->GetCell(), card.get());
        if (UnitActionsView* actions = Actions()) {
            actions->ShowAvailableAttackTargets();
        }
    } else {
        if (owner->CanReload(slot)) {
            owner->NoAmmoMessage();
        }
        if (models != nullptr) {
            // Without this, aiming would still be tested against the range of the weapon used
            // before.
            models->attackRange.Reset();
        }
        if (UnitActionsView* actions = Actions()) {
            actions->HideAttackTargets();
        }
    }
    Notify([owner](IUnitTurnListener& l) { l.OnUnitChangeWeapon(owner); });
}

void UnitTurnController::StartMoveSelection() {
    IUnit* owner = _owner.Get();
    RangeModels* models = Models();
    const BrasskeepServer::ServerUnit* rules = owner != nullptr ? owner->GetServerUnit() : nullptr;
    if (owner == nullptr || models == nullptr || rules == nullptr) {
        return;
    }
    const IUnit::CardRecord moveCard = owner->GetCardFromEquipment(0);
    const std::int32_t rangePerAP = moveCard != nullptr ? moveCard->GetMovePointsOrJumpRange(*rules) : 0;
    // With 3 cells per action point and 2 points left, the total is 6. Without a card in slot 0
    // both values are 0.
    const std::int32_t total = rangePerAP * owner->GetActionPoints();
    models->moveRange.BuildRange(rules, total, rangePerAP);
    models->movePath.Init(rules, total);
    if (UnitActionsView* actions = Actions()) {
        actions->ShowUnitMoveRange();
    }
    Notify([owner](IUnitTurnListener& l) { l.OnUnitStartMoveSelection(owner); });
}

bool UnitTurnController::SelectCell() {
    GameLogic* driver = Driver();
    Cell* cell = driver != nullptr ? driver->GetCellUnderCursor({}) : nullptr;
    // Stored before the unit checks, so it is set even when the method returns false. The click
    // scheme depends on this: a tapped target becomes the start cell while the owner stays the
    // same.
    _startCell = cell;
    if (cell == nullptr) {
        return false;
    }
    IUnit* unit = driver->FindUnit(cell);
    if (unit == nullptr || unit->IsEnemy() || !unit->CanPerformAction()) {
        return false;
    }
    SetActiveUnit(unit);
    _lastEndValidCell = nullptr;
    // End and previous end start equal, so UpdateAction reacts only if the cell under the offset
    // cursor is a different one. The last valid cell is cleared above so that an earlier gesture's
    // target cannot be acted on.
    _endCell = cell;
    _prevEndCell = cell;
    UpdateAction();
    return true;
}

void UnitTurnController::UpdateAction() {
    GameLogic* driver = Driver();
    if (!_owner || !_startCell || driver == nullptr) {
        return;
    }
    const Platform::Vector2 offset =
        _unitInputControls != nullptr ? _unitInputControls->GetCursorOffset() : Platform::Vector2{};
    _endCell = driver->GetCellUnderCursor(offset);
    // The path and target are worked out again only when the cell changes, not on each update of a
    // drag. Leaving the cells altogether also counts as a change, with a null end cell.
    if (!(_endCell == _prevEndCell)) {
        _prevEndCell = _endCell;
        OnNewEndCell();
    }
}

void UnitTurnController::OnNewEndCell() {
    IUnit* owner = _owner.Get();
    RangeModels* models = Models();
    if (owner == nullptr || models == nullptr) {
        return;
    }
    owner->ShowReadyToAttack(false);
    // Has to come before UpdatePath, which replaces the path; RestoreOldPath below goes back to
    // the one stored here.
    models->movePath.StorePath();
    if (Cell* end = _endCell.Get()) {
        models->movePath.UpdatePath(end->data());
        // A cell is accepted as a target, as the end of a path, or as the start cell, which lets a
        // drag return to where it began. On other cells the last valid one stays: after a
        // reachable cell A and a blocked cell B, the path to A comes back and a release still acts
        // on A.
        if (models->attackRange.IsValidTarget(end->data()) || models->movePath.HasPath() ||
            end == _startCell.Get()) {
            _lastEndValidCell = end;
        } else {
            models->movePath.RestoreOldPath();
        }
    }
    UnitActionsView* actions = Actions();
    const Cell* valid = _lastEndValidCell.Get();
    // Tests the last valid cell, not the one under the cursor. An attack comes before a move, and
    // the return below skips drawing the path.
    if (valid != nullptr && models->attackRange.IsValidTarget(valid->data())) {
        const IUnit::CardRecord card = owner->GetCardFromEquipment(owner->GetCurrentWeaponSlot());
        const BrasskeepServer::ServerUnit* rules = owner->GetServerUnit();
        if (actions != nullptr && rules != nullptr && rules->GetCell() != nullptr &&
            valid->data() != nullptr) {
            actions->ShowValidTargetForUnit(*rules->GetCell(), *valid->data(),
                                            card != nullptr ? card->GetMinDamage() : 0,
                                            card != nullptr ? card->GetMaxDamage() : 0);
        }
        owner->ShowReadyToAttack(true);
        return;
    }
    if (actions != nullptr) {
        if (models->movePath.HasPath()) {
            actions->ShowCurrentUnitPath();
        } else {
            actions->HideUnitPath();
        }
    }
}

void UnitTurnController::TryToStartAction() {
    IUnit* owner = _owner.Get();
    RangeModels* models = Models();
    UnitActionsView* actions = Actions();
    if (owner != nullptr && models != nullptr) {
        BrasskeepServer::CellData* target = _lastEndValidCell ? _lastEndValidCell->data() : nullptr;
        // Decided once and before anything is cleared, since a cell can be both a target and the
        // end of a path; the attack then wins and no move is sent.
        const bool attack = models->attackRange.IsValidTarget(target);
        if (attack) {
            if (actions != nullptr) {
                actions->HideAttackInterface();
            }
            StartLogic(false, owner->GetCurrentWeaponSlot(), owner->GetActionPoints());
        }
        const bool move = models->movePath.HasPath();
        if (!attack && move && _lastEndValidCell) {
            // A move is sent with slot 0 and the cost of the target cell, while an attack passes
            // the weapon slot and all the owner's action points.
            StartLogic(true, 0, models->moveRange.GetCellCost(target));
        }
        if (attack || move) {
            // Only after StartLogic and GetCellCost have used the selection.
            models->attackRange.Reset();
            models->movePath.ClearPath();
            if (actions != nullptr) {
                actions->OnUnitStartAction();
            }
        } else if (actions != nullptr) {
            actions->HideAttackInterface();
            actions->HideUnitPath();
        }
    }
    // Reached on every outcome, even without an owner, so the camera lock taken by a drag's press
    // is released and no cell carries over to the next gesture.
    LockCameraMovement(false);
    _lastEndValidCell = nullptr;
    _startCell = nullptr;
    _endCell = nullptr;
    _prevEndCell = nullptr;
    _confirmCell = nullptr;
}

void UnitTurnController::StartLogic(bool move, int cardSlot, int actionPoints) {
    IUnit* owner = _owner.Get();
    const Cell* target = _lastEndValidCell.Get();
    const BrasskeepServer::ServerUnit* rules = owner != nullptr ? owner->GetServerUnit() : nullptr;
    if (target == nullptr || rules == nullptr) {
        return;
    }
    // Listeners hear of the action before the request is sent, and only when there is both a
    // target and a unit to send.
    Notify([](IUnitTurnListener& l) { l.OnUnitStartAction(); });
    const IUnit::CardRecord card = owner->GetCardFromEquipment(cardSlot);
    BrasskeepServer::ServerRequest::UseCard(cardSlot, card != nullptr ? card->id : 0, target->i, target->j,
                                            move, rules->id, actionPoints);
}

void UnitTurnController::ActionWithConfirmation() {
    // The tap hit no cell, so it cancels the current aim instead of confirming it.
    if (!_startCell) {
        if (UnitActionsView* actions = Actions()) {
            actions->HideAttackInterface();
            actions->HideUnitPath();
        }
        ResetCells();
        return;
    }
    // Acts only on the second tap in a row on the same cell: taps on A, B, B act on B. Tapping the
    // own unit twice does nothing, because SelectCell clears the last valid cell each time.
    if (_confirmCell && _confirmCell == _endCell && _lastEndValidCell) {
        TryToStartAction();
        return;
    }
    _confirmCell = _endCell;
}

void UnitTurnController::TryToReloadMainWeapon() {
    IUnit* owner = _owner.Get();
    if (!AllowInput() || owner == nullptr) {
        return;
    }
    if (!owner->CanReloadMainWeapon()) {
        owner->FullAmmoMessage();
        return;
    }
    // Slot 1 is fixed here as the main weapon, whichever slot is active. It becomes the current
    // slot right after the request, without waiting for an answer.
    const IUnit::CardRecord card = owner->GetCardFromEquipment(1);
    const BrasskeepServer::ServerUnit* rules = owner->GetServerUnit();
    BrasskeepServer::ServerRequest::EquipCard(1, card != nullptr ? card->id : 0, 1, true,
                                              rules != nullptr ? rules->id : 0, {});
    owner->SetCurrentWeaponSlot(1);
}

void UnitTurnController::LockCameraMovement(bool value) {
    GameLogic* driver = Driver();
    if (ICameraMovement* rig = driver != nullptr ? driver->GetGameCameraController() : nullptr) {
        rig->SetLockInput(value);
    }
}

// Keeps the owner and its ranges, so the unit stays selected and only the aim is forgotten.
void UnitTurnController::ResetCells() {
    _lastEndValidCell = nullptr;
    _startCell = nullptr;
    _endCell = nullptr;
    _prevEndCell = nullptr;
    _confirmCell = nullptr;
}

// Reached for any mouse button or tracked finger that the UI does not hold, with no way to tell
// which one it was.
void UnitTurnController::OnPress() {
    if (_unitInputControls != nullptr) {
        _unitInputControls->OnPress(*this);
    }
}

void UnitTurnController::OnUnpress() {
    if (_unitInputControls != nullptr) {
        _unitInputControls->OnUnpress(*this);
    }
}

Cell* UnitTurnController::StartCell() const {
    return _startCell.Get();
}
Cell* UnitTurnController::LastEndValidCell() const {
    return _lastEndValidCell.Get();
}
Cell* UnitTurnController::ConfirmCell() const {
    return _confirmCell.Get();
}

}  // namespace BrasskeepClient
