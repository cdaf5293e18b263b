#pragma once
// The selection of a card aimed at cells: the valid cell under the pointer is the target. How the
// player confirms it is left open: it answers "still choosing" every frame.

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

    Platform::ObjectRef<Cell> _target;
};

}  // namespace BrasskeepClient
