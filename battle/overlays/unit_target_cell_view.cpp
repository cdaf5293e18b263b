/*
 * Places the markers for a move or attack target and fills in the cover icons around it. Each show
 * comes down to ShowCellInterface, which finds the marker of a kind in the settings container,
 * moves it to the target and switches it on. Covers use marker kinds of their own, CoverMove and
 * CoverAttack, whose objects carry the icons. Start has to run first, since without the container
 * every show and hide silently does nothing.
 */
#include "battle/overlays/unit_target_cell_view.h"

#include <algorithm>

#include "battle/overlays/cell_covers_ui.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

void UnitTargetCellView::Start() {
    _settingsContainer = GetComponent<UnitActionsViewSettingsContainer>();
    if (_settingsContainer) {
        _settingsContainer->Init();
    }
    HideAllCellInterfaces();
}

UnitActionsViewSettingsContainer* UnitTargetCellView::Container() {
    return _settingsContainer.Get();
}

void UnitTargetCellView::ShowMoveInterface(const Platform::Transform& target, ActionType actionType,
                                           const std::vector<BrasskeepServer::CoverType>& covers,
                                           const std::vector<Platform::Vector3>& positions) {
    // Near and far moves have separate markers, so going from one to the other would leave the old
    // one standing without this.
    HideMoveInterface();
    ShowCellInterface(target, actionType);
    ShowCovers(ActionType::CoverMove, target, covers, positions);
}

// Hides all three move kinds, so the caller need not remember which one was shown.
void UnitTargetCellView::HideMoveInterface() {
    HideCellInterface(ActionType::NearMove);
    HideCellInterface(ActionType::FarMove);
    HideCellInterface(ActionType::CoverMove);
}

// Nothing is hidden first: an attack has a single marker, which simply moves to the new target.
void UnitTargetCellView::ShowAttackInterface(const Platform::Transform& target,
                                             BrasskeepServer::CoverType cover, Platform::Vector3 position) {
    ShowCellInterface(target, ActionType::Attack);
    ShowCover(ActionType::CoverAttack, target, cover, position);
}

void UnitTargetCellView::HideAttackInterface() {
    HideCellInterface(ActionType::Attack);
    HideCellInterface(ActionType::CoverAttack);
}

// A true result also guarantees that the container, the entry and its object exist, and ShowCovers
// relies on that.
bool UnitTargetCellView::ShowCellInterface(const Platform::Transform& target, ActionType type) {
    UnitActionsViewSettingsContainer* container = Container();
    const UnitActionViewSettings::ActionViewObject* view =
        container != nullptr ? container->Find(type) : nullptr;
    if (view == nullptr || !view->gameObject) {
        return false;
    }
    view->gameObject->transform().SetPosition(target.position() + view->drawOffset);
    view->gameObject->SetActive(true);
    return true;
}

void UnitTargetCellView::HideCellInterface(ActionType type) {
    UnitActionsViewSettingsContainer* container = Container();
    const UnitActionViewSettings::ActionViewObject* view =
        container != nullptr ? container->Find(type) : nullptr;
    if (view != nullptr && view->gameObject) {
        view->gameObject->SetActive(false);
    }
}

void UnitTargetCellView::HideAllCellInterfaces() {
    if (UnitActionsViewSettingsContainer* container = Container()) {
        for (const auto& entry : container->GetActionObjects()) {
            if (entry.second.gameObject) {
                entry.second.gameObject->SetActive(false);
            }
        }
    }
}

void UnitTargetCellView::ShowCover(ActionType actionType, const Platform::Transform& target,
                                   BrasskeepServer::CoverType cover, Platform::Vector3 position) {
    ShowCovers(actionType, target, {cover}, {position});
}

void UnitTargetCellView::ShowCovers(ActionType actionType, const Platform::Transform& target,
                                    const std::vector<BrasskeepServer::CoverType>& covers,
                                    const std::vector<Platform::Vector3>& positions) {
    // Past this check the container and the marker can be used without testing them again.
    if (!ShowCellInterface(target, actionType)) {
        return;
    }
    const UnitActionViewSettings::ActionViewObject* view = Container()->Find(actionType);
    CellCoversUI* icons = view->gameObject->GetComponent<CellCoversUI>();
    if (icons == nullptr) {
        return;
    }
    // Hiding a marker does not reset its icons, so those of the previous target are cleared here,
    // even when the new lists are empty.
    icons->HideCovers();
    // With four covers and three positions, three icons are shown.
    const std::size_t count = std::min(covers.size(), positions.size());
    for (std::size_t k = 0; k < count; ++k) {
        icons->ShowCover(covers[k], positions[k]);
    }
}

}  // namespace BrasskeepClient
