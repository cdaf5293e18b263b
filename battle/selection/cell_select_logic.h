#pragma once
// The selection of a card aimed at cells: the aimable cell under the pointer is the target, and a
// click on the chosen cell confirms it.

#include "battle/selection/select_logic.h"

namespace BrasskeepClient {

class CellSelectLogic : public SelectLogic {
  public:
    void OnPrepaired() override;
    void Clear() override;
    bool UpdateTargetSelection() override;
    Cell* GetTarget() const override { return _target.Get(); }

  private:
    bool CanTargetCell(const Cell* cell) const;
    bool IsAimable(const Cell* cell) const;
    void Unselect(Cell* cell);

    Platform::ObjectRef<Cell> _target;
};

}  // namespace BrasskeepClient
