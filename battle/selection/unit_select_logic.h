#pragma once
// The selection of a card aimed at units (or at its user): the valid targets in the card's area,
// the one under the pointer, confirmed by clicking it again, and the units the use affects.

#include <vector>

#include "battle/selection/select_logic.h"

namespace BrasskeepClient {

class UnitSelectLogic : public SelectLogic {
  public:
    void OnPrepaired() override;
    void Clear() override;
    bool UpdateTargetSelection() override;
    void SetTargetCell(Cell* cell) override;
    Cell* GetTarget() const override;
    std::vector<IUnit*> GetTargets() const override;
    // Chooses a target by its place among the valid ones; the current one again confirms it. An
    // index outside them is ignored.
    void UnitSelected(int targetIndex);

    std::vector<IUnit*> Targets() const;
    IUnit* Target() const { return _target.Get(); }
    bool TargetSelected() const { return _targetSelected; }

  private:
    void SetTarget(IUnit* target);
    void SetSelected(IUnit* unit, bool selected);
    void UpdateAllTargets(IUnit* selectedUnit);
    void ShowTargets(bool show);
    bool IsTarget(const IUnit* unit) const;
    // The scene cells a view's rules unit covers.
    static std::vector<Cell*> OccupiedCells(IUnit* unit);

    ViewRef<IUnit> _target;
    std::vector<ViewRef<IUnit>> _targets;
    std::vector<ViewRef<IUnit>> _allTargets;
    bool _targetSelected = false;
    bool _showTargets = false;
    Platform::ObjectRef<CellMap> _map;
    bool _canSelectAnyCell = false;
};

}  // namespace BrasskeepClient
