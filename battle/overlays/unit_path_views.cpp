/*
 * Draws the path to a move target and the line to an attack target, and marks the units standing
 * on attackable cells. The two line views share a pattern: Start finds or makes the line objects
 * and hides them, and each show computes points, cuts both ends, writes them to the line and
 * switches its object on. The range view works in two stages, since SetTargetCells only collects
 * units and ShowTargets then sets or clears their marks. Hiding switches objects or marks off and
 * keeps the remembered data; only Reset also empties the list of units.
 */
#include "battle/overlays/unit_path_views.h"

#include "battle/cells/cell.h"
#include "battle/cells/cell_map.h"
#include "battle/driver/game_logic.h"
#include "battle/overlays/math_utils.h"
#include "battle/views/i_unit.h"
#include "foundation/core/log.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "rules/cells/cell_data.h"

namespace BrasskeepClient {

namespace {

const CellMap* DriverMap() {
    const GameLogic* driver = GameLogic::IsExists() ? GameLogic::Instance() : nullptr;
    return driver != nullptr ? driver->Map() : nullptr;
}

// The line may sit on the object itself or on one of its children; its own comes first.
Platform::LineRenderer* LineOf(Platform::GameObject* object) {
    if (object == nullptr) {
        return nullptr;
    }
    if (auto* line = object->GetComponent<Platform::LineRenderer>()) {
        return line;
    }
    return object->GetComponentInChildren<Platform::LineRenderer>(true);
}

}  // namespace

void UnitMovePathView::Start() {
    _settingsContainer = GetComponent<UnitActionsViewSettingsContainer>();
    if (_settingsContainer) {
        _settingsContainer->Init();
    }
    // Comes after Init because HidePath goes through the container's objects.
    HidePath();
}

void UnitMovePathView::ShowPath(const std::vector<BrasskeepServer::CellData*>& waypointsData,
                                ActionType actionType) {
    // Cleared before the map is looked up, so without a map no old waypoints remain.
    _waypoints.clear();
    const CellMap* map = DriverMap();
    if (map == nullptr) {
        return;
    }
    std::vector<Cell*> cells;
    for (const BrasskeepServer::CellData* data : waypointsData) {
        if (data != nullptr) {
            if (Cell* cell = map->GetCell(data->i, data->j)) {
                cells.push_back(cell);
            }
        }
    }
    ShowPath(cells, actionType);
}

// Expects no null cells, as each one is dereferenced; the overload taking rules cells filters them
// out beforehand.
void UnitMovePathView::ShowPath(const std::vector<Cell*>& waypoints, ActionType actionType) {
    _waypoints = waypoints;
    MathUtils::Path points;
    for (const Cell* cell : waypoints) {
        points.push_back(cell->position);
    }
    points = MathUtils::GetBezierMiddlePointsSmoothPath(points, smoothFactor);
    const UnitActionsViewSettingsContainer* container = _settingsContainer.Get();
    // Tested before any object is touched, so an unknown kind leaves the lines as they were.
    if (container == nullptr || container->Find(actionType) == nullptr) {
        BrasskeepServer::Log::Error(std::string("UnitMovePathView: can't find line for ") +
                                    EnumName(actionType));
        return;
    }
    for (const auto& [type, view] : container->GetActionObjects()) {
        if (!view.gameObject) {
            continue;
        }
        // The other kinds are switched off here, so changing from one move kind to another needs
        // no HidePath in between.
        if (type != actionType) {
            view.gameObject->SetActive(false);
            continue;
        }
        // Cutting follows smoothing, so the radii apply to the curve as drawn. It changes points
        // in place, and the position count below is taken from what remains.
        MathUtils::CutPathWithRadius(points, view.startCutRadius, 0, 1);
        MathUtils::CutPathTailWithRadius(points, view.tailCutRadius);
        if (Platform::LineRenderer* line = LineOf(view.gameObject.Get())) {
            line->SetPositionCount(static_cast<int>(points.size()));
            for (std::size_t k = 0; k < points.size(); ++k) {
                line->SetPosition(static_cast<int>(k), points[k] + view.drawOffset);
            }
        }
        view.gameObject->SetActive(true);
    }
}

// Does nothing before Start has found the container. The waypoints are kept, but they are plain
// pointers and should not be relied on once the path is hidden.
void UnitMovePathView::HidePath() {
    if (const UnitActionsViewSettingsContainer* container = _settingsContainer.Get()) {
        for (const auto& entry : container->GetActionObjects()) {
            if (entry.second.gameObject) {
                entry.second.gameObject->SetActive(false);
            }
        }
    }
}

void UnitAttackRangeView::SetTargetCells(const UnitAttackRangeModel::ValidCells& validCells) {
    // Has to happen while the old list still exists: a unit dropped from it could no longer be
    // unmarked from here.
    ShowTargets(false);
    const GameLogic* driver = GameLogic::IsExists() ? GameLogic::Instance() : nullptr;
    if (driver == nullptr || driver->Map() == nullptr) {
        return;
    }
    _unitsInRange.clear();
    for (const auto& entry : validCells) {
        const BrasskeepServer::CellData* cell = entry.first;
        const BrasskeepServer::ServerUnit* occupant = cell != nullptr ? cell->GetOccupant() : nullptr;
        if (occupant == nullptr) {
            continue;
        }
        // The cell knows only the rules unit, so its view is looked up by id; a unit without a
        // view is left out. The new units stay unmarked until ShowTargets is called.
        if (IUnit* unit = driver->FindUnit(occupant->id)) {
            _unitsInRange.emplace_back(unit);
        }
    }
}

void UnitAttackRangeView::ShowTargets(bool value) {
    for (const ViewRef<IUnit>& unit : _unitsInRange) {
        if (unit) {
            unit->ShowIsTarget(value);
        }
    }
}

// Marks come off first, because clearing the list loses the only references to the marked units.
void UnitAttackRangeView::Reset() {
    ShowTargets(false);
    _unitsInRange.clear();
}

// An entry is null when its view is gone, so callers have to check each one.
std::vector<IUnit*> UnitAttackRangeView::UnitsInRange() const {
    std::vector<IUnit*> units;
    for (const ViewRef<IUnit>& unit : _unitsInRange) {
        units.push_back(unit.Get());
    }
    return units;
}

void UnitAttackLineView::Start() {
    const UnitActionViewSettings::ActionViewObject made = settings.CloneActionViewObject(gameObject());
    _attackLine = LineOf(made.gameObject.Get());
    if (!_attackLine && made.gameObject) {
        // A bare line of two points, as the template would give.
        Platform::LineRenderer& line = made.gameObject->AddComponent<Platform::LineRenderer>();
        // ShowAttackLine writes positions without setting a count, so the line needs its two
        // points from the start.
        line.SetPositionCount(2);
        _attackLine = &line;
    }
    HideAttackLine();
}

void UnitAttackLineView::ShowAttackLine(const Platform::Transform& source,
                                        const Platform::Transform& target) {
    // Computed before the line is looked up, so Path() is current even when there is no line to
    // draw on.
    path = {source.position(), target.position()};
    MathUtils::CutPathStartWithRadius(path, settings.GetStartCutRadius());
    MathUtils::CutPathTailWithRadius(path, settings.GetTailCutRadius());
    Platform::LineRenderer* line = _attackLine.Get();
    if (line == nullptr) {
        return;
    }
    for (std::size_t k = 0; k < path.size(); ++k) {
        line->SetPosition(static_cast<int>(k), path[k] + settings.GetDrawOffset());
    }
    // Switched on last, so the line does not appear with the end points of an earlier target.
    line->gameObject().SetActive(true);
}

void UnitAttackLineView::HideAttackLine() {
    if (Platform::LineRenderer* line = _attackLine.Get()) {
        line->gameObject().SetActive(false);
    }
}

}  // namespace BrasskeepClient
