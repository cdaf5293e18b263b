#pragma once
// UnitActionsView: the one door through which the turn controller shows the current unit's
// options: the outline of its reach, the path to the cell under the finger with the cover around
// its end, the line to an attack target with that target's cover and expected damage, and the
// marking of every unit the active weapon can hit. It reads the battle driver's range and path
// models and its cell map, and leaves the drawing to five overlay components in the scene.

#include <vector>

#include "battle/overlays/unit_action_view_settings.h"
#include "battle/views/view_ref.h"
#include "foundation/client/singleton.h"
#include "foundation/gamedata/battle/battle_types.h"
#include "platform/math/vector.h"

namespace Platform {
class Transform;
}

namespace BrasskeepServer {
class CellData;
}

namespace BrasskeepClient {

class IUnit;
class UnitAttackLineView;
class UnitAttackRangeView;
class UnitMovePathView;
class UnitMoveRangeView;
class UnitTargetCellView;

class UnitActionsView : public SingletonOneScene<UnitActionsView> {
  public:
    using ActionType = UnitActionViewSettings::ActionType;

    Platform::ObjectRef<UnitMoveRangeView> unitMoveRangeView;
    Platform::ObjectRef<UnitMovePathView> unitMovePathView;
    Platform::ObjectRef<UnitAttackRangeView> unitAttackRangeView;
    Platform::ObjectRef<UnitAttackLineView> unitAttackLineView;
    Platform::ObjectRef<UnitTargetCellView> unitTargetCellView;

    void ShowAvailableAttackTargets();
    void HideAttackTargets();
    void ShowValidTargetForUnit(const BrasskeepServer::CellData& attackerCellData,
                                const BrasskeepServer::CellData& targetCellData, int minDamage,
                                int maxDamage);
    // The expected damage is each end times damageModifier, truncated toward zero.
    void ShowAttackInterface(const Platform::Transform& target, BrasskeepServer::CoverType coverType,
                             Platform::Vector3 position, IUnit* targetUnit, int minDamage, int maxDamage,
                             float damageModifier);
    // The target keeps being remembered, so the next preview takes its damage off first.
    void HideAttackInterface();
    void ShowCurrentUnitPath();
    void ShowUnitPath(const std::vector<BrasskeepServer::CellData*>& waypoints);
    void HideUnitPath();
    void ShowUnitMoveRange();
    void HideUnitMoveRange();
    void ShowAttackLine(const Platform::Transform& source, const Platform::Transform& target);
    void HideAttackLine();
    void ShowMoveInterface(const Platform::Transform& target, ActionType actionType,
                           const std::vector<BrasskeepServer::CoverType>& covers,
                           const std::vector<Platform::Vector3>& positions);
    void HideMoveInterface();
    // Hides every overlay.
    void OnUnitStartAction();
    Platform::Vector2 GetCursorOffset() const { return _cursorOffsetInPixels; }
    IUnit* CurrentTargetUnit() const { return _currentTargetUnit.Get(); }

  private:
    Platform::Vector2 _cursorOffsetInPixels;
    ViewRef<IUnit> _currentTargetUnit;
};

}  // namespace BrasskeepClient
