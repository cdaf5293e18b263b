#pragma once
// UnitTargetCellView: the marker on the cell the player aims at and the cover icons around it:
// for a move the near or far marker and one icon per straight neighbour, for an attack the attack
// marker and the icon of the cover between shooter and target. The markers are the objects of the
// settings container on the same object; the icons those of the marker's CellCoversUI.

#include <vector>

#include "battle/overlays/unit_action_view_settings.h"
#include "foundation/gamedata/battle/battle_types.h"
#include "platform/scene/component.h"

namespace Platform {
class Transform;
}

namespace BrasskeepClient {

class UnitTargetCellView : public Platform::Component {
  public:
    using ActionType = UnitActionViewSettings::ActionType;

    void Start() override;

    void ShowMoveInterface(const Platform::Transform& target, ActionType actionType,
                           const std::vector<BrasskeepServer::CoverType>& covers,
                           const std::vector<Platform::Vector3>& positions);
    void HideMoveInterface();
    void ShowAttackInterface(const Platform::Transform& target, BrasskeepServer::CoverType cover,
                             Platform::Vector3 position);
    void HideAttackInterface();
    // False when no marker is set up for the kind.
    bool ShowCellInterface(const Platform::Transform& target, ActionType type);
    void HideCellInterface(ActionType type);
    void HideAllCellInterfaces();
    void ShowCover(ActionType actionType, const Platform::Transform& target, BrasskeepServer::CoverType cover,
                   Platform::Vector3 position);
    // Icons beyond the shorter of the two lists are left out.
    void ShowCovers(ActionType actionType, const Platform::Transform& target,
                    const std::vector<BrasskeepServer::CoverType>& covers,
                    const std::vector<Platform::Vector3>& positions);

  private:
    UnitActionsViewSettingsContainer* Container();

    Platform::ObjectRef<UnitActionsViewSettingsContainer> _settingsContainer;
};

}  // namespace BrasskeepClient
