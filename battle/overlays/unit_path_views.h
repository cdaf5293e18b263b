#pragma once
// The three line and marking overlays of the action overlays: the path line to a move target
// (UnitMovePathView, one line object per move kind), the line to an attack target
// (UnitAttackLineView) and the marking of every unit the active weapon can hit
// (UnitAttackRangeView). They keep only what they drew last.

#include <vector>

#include "battle/overlays/unit_action_view_settings.h"
#include "battle/ranges/unit_attack_range_model.h"
#include "battle/views/view_ref.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace Platform {
class LineRenderer;
class Transform;
}  // namespace Platform

namespace BrasskeepServer {
class CellData;
}

namespace BrasskeepClient {

class Cell;
class IUnit;

class UnitMovePathView : public Platform::Component {
  public:
    using ActionType = UnitActionViewSettings::ActionType;

    // Curve samples per path corner.
    int smoothFactor = 5;

    void Start() override;
    // Rules cells through the battle driver's map; nothing without one.
    void ShowPath(const std::vector<BrasskeepServer::CellData*>& waypointsData, ActionType actionType);
    void ShowPath(const std::vector<Cell*>& waypoints, ActionType actionType);
    void HidePath();
    // The points of the kind's line as last drawn.
    const std::vector<Cell*>& Waypoints() const { return _waypoints; }

  private:
    Platform::ObjectRef<UnitActionsViewSettingsContainer> _settingsContainer;
    std::vector<Cell*> _waypoints;  // valid only while the path is drawn
};

class UnitAttackRangeView : public Platform::Component {
  public:
    // Unmarks the units marked so far, then takes the units standing on the cells (without a
    // driver or its map nothing is taken).
    void SetTargetCells(const UnitAttackRangeModel::ValidCells& validCells);
    void ShowTargets(bool value);
    void ShowTargets() { ShowTargets(true); }
    void HideTargets() { ShowTargets(false); }
    void Reset();
    std::vector<IUnit*> UnitsInRange() const;

  private:
    std::vector<ViewRef<IUnit>> _unitsInRange;
};

class UnitAttackLineView : public Platform::Component {
  public:
    UnitActionViewSettings settings;

    void Start() override;
    void ShowAttackLine(const Platform::Transform& source, const Platform::Transform& target);
    void HideAttackLine();
    Platform::LineRenderer* Line() const { return _attackLine.Get(); }
    const std::vector<Platform::Vector3>& Path() const { return path; }

  private:
    Platform::ObjectRef<Platform::LineRenderer> _attackLine;
    std::vector<Platform::Vector3> path;
};

}  // namespace BrasskeepClient
