/*
 * Maps each gesture to a series of calls on UnitTurnController, which holds the selection; a
 * scheme keeps only its cursor offset or its camera flag. Dragging selects on press, aims while
 * moving and acts on release. Clicking selects and aims in one tap and leaves it to the controller
 * to ask for a second. The handlers that select, aim or act ask AllowInput first and drop the
 * gesture when it refuses.
 */
#include "battle/input/unit_input_controls.h"

#include <algorithm>

#include "battle/driver/game_logic.h"
#include "battle/input/unit_turn_controller.h"
#include "battle/views/i_camera_movement.h"
#include "platform/core/engine.h"

namespace BrasskeepClient {

void UnitInputDragControls::OnPress(UnitTurnController& sender) {
    if (!sender.AllowInput()) {
        return;
    }
    // SelectCell stores the start cell even when it fails. Without the reset, a following OnDrag
    // would aim for the unit chosen earlier.
    if (!sender.SelectCell()) {
        sender.ResetCells();
        return;
    }
    sender.UpdateAction();
    sender.LockCameraMovement(true);
}

void UnitInputDragControls::OnUnpress(UnitTurnController& sender) {
    if (sender.AllowInput()) {
        sender.TryToStartAction();
    }
}

void UnitInputDragControls::OnDrag(UnitTurnController& sender) {
    if (sender.AllowInput()) {
        sender.UpdateAction();
    }
}

void UnitInputDragControls::SetCursorOffset(Platform::Vector2 offset) {
    const Platform::ScreenState& screen = Platform::Engine::Current().screen();
    _cursorOffsetInPixels = {offset.x * static_cast<float>(screen.width),
                             offset.y * static_cast<float>(screen.height)};
}

void UnitInputClickControls::OnClick(UnitTurnController& sender) {
    if (!sender.AllowInput()) {
        return;
    }
    if (_cameraMoved) {
        _cameraMoved = false;
        return;
    }
    // The result is ignored on purpose of the flow: a tap on a target fails to select a unit,
    // keeps the current owner and still sets the start cell that the next two calls need.
    sender.SelectCell();
    sender.UpdateAction();
    sender.ActionWithConfirmation();
}

void UnitInputClickControls::Update(UnitTurnController& /*sender*/) {
    // Once set, the flag stays until a tap clears it, so a camera move that ended before the tap
    // still counts.
    if (_cameraMoved || !GameLogic::IsExists()) {
        return;
    }
    const ICameraMovement* rig = GameLogic::Instance()->GetGameCameraController();
    _cameraMoved = rig != nullptr && rig->IsMove();
}

std::unique_ptr<IUnitInputControls> UnitInputControlsFactory::CreateUnitInputControls(
    EUnitInputType inputType) {
    switch (inputType) {
        case EUnitInputType::Click:
            return std::make_unique<UnitInputClickControls>();
        case EUnitInputType::Drag:
            return std::make_unique<UnitInputDragControls>();
    }
    return nullptr;
}

std::unique_ptr<IUnitInputControls> UnitControlsSchemeSettings::CreateUnitControlsSchemeByIndex(
    int index) const {
    if (schemes.empty()) {
        return nullptr;
    }
    // With two schemes, index 7 becomes 1 and -1 becomes 0.
    const int clamped = std::clamp(index, 0, static_cast<int>(schemes.size()) - 1);
    const UnitControlsScheme& scheme = schemes[static_cast<std::size_t>(clamped)];
    std::unique_ptr<IUnitInputControls> controls =
        UnitInputControlsFactory::CreateUnitInputControls(scheme.inputType);
    if (controls != nullptr) {
        controls->SetCursorOffset(scheme.cursorOffset);
    }
    return controls;
}

}  // namespace BrasskeepClient
