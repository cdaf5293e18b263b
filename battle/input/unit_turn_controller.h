#pragma once
// UnitTurnController: the player's pointer input turned into the actions of the player's own units.
// Design note.
//
// - It sits beside the battle driver. While the player's unit may act and no card use plays, it
//   shows the commanded unit's reach and attack targets, previews the path or the attack under the
//   pointer, and when a gesture completes sends one in-battle request: the current weapon at a
//   target cell (an attack takes all the unit's action points), or a move to a cell (its cost).
//   It never ends a turn: the driver does.
// - Gestures reach it from the input manager (press, release) and its own frame step (drag, click),
//   through the active control scheme, which calls the building blocks below.
// - Gesture state is five cell fields: where the gesture began, the cell under the pointer (with
//   the scheme's offset) and its last preview, the last valid target (the action goes there), and
//   the Click scheme's cell awaiting its second tap. They are looks at scene cells.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/input/input_manager.h"
#include "battle/input/unit_input_controls.h"
#include "battle/views/view_ref.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class Cell;
class GameLogic;
class IUnit;
class UnitActionsView;
struct RangeModels;

class UnitTurnController : public Platform::Component, public InputManager::IListener {
  public:
    // The settings key of the player's scheme index.

    class IUnitTurnListener {
      public:
        virtual ~IUnitTurnListener() = default;
        virtual void OnUnitChangeWeapon(IUnit* unit) = 0;
        virtual void OnUnitStartMoveSelection(IUnit* unit) = 0;
        virtual void OnUnitStartAction() = 0;
        virtual void OnControlSchemeUpdate(EUnitInputType inputType) = 0;
    };

    UnitControlsSchemeSettings controlsSchemeSettings;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // A listener is heard until it unsubscribes; it must do so before it dies.
    void Subscribe(IUnitTurnListener* listener);
    void Unsubscribe(IUnitTurnListener* listener);

    void UpdateControlsScheme();
    EUnitInputType GetCurrentInputType() const;
    void SetActiveUnit(IUnit* unit);
    IUnit* GetActiveUnit() const { return _owner.Get(); }
    bool AllowInput();
    void SetActiveWeaponSlot(int index);
    void OnWeaponSlotClick(int index) { SetActiveWeaponSlot(index); }
    int GetActiveWeaponSlot() const;
    void TryToReloadMainWeapon();

    // The building blocks of the schemes.
    bool SelectCell();
    void UpdateAction();
    void TryToStartAction();
    void ActionWithConfirmation();
    void LockCameraMovement(bool value);
    void ResetCells();

    // InputManager::IListener
    void OnPress() override;
    void OnUnpress() override;

    // The gesture's cells, for whoever shows or checks it.
    Cell* StartCell() const;
    Cell* LastEndValidCell() const;
    Cell* ConfirmCell() const;

  private:
    void StartAttackSelection();
    void StartMoveSelection();
    void OnNewEndCell();
    void StartLogic(bool move, int cardSlot, int actionPoints);
    GameLogic* Driver();
    RangeModels* Models();
    UnitActionsView* Actions();
    template <class Call>
    void Notify(Call call);

    ViewRef<IUnit> _owner;
    Platform::ObjectRef<Cell> _startCell;
    Platform::ObjectRef<Cell> _endCell;
    Platform::ObjectRef<Cell> _prevEndCell;
    Platform::ObjectRef<Cell> _confirmCell;
    Platform::ObjectRef<Cell> _lastEndValidCell;
    std::unique_ptr<IUnitInputControls> _unitInputControls;
    Platform::ObjectRef<GameLogic> _gameLogic;
    std::vector<IUnitTurnListener*> _listeners;
    bool subscribed_ = false;  // to the input manager
    static constexpr std::uint64_t kNeverMissed = ~std::uint64_t{0};
    Platform::ObjectRef<UnitActionsView> _actions;
    std::uint64_t _actionsMissedAt = kNeverMissed;  // the engine's activation count at the last miss
};

}  // namespace BrasskeepClient
