#pragma once
// AreaRound: a diamond of Manhattan distance minRange to maxRange; the facing is ignored.
// The walk runs row by row from j = start + maxRange down to start - maxRange, each row towards
// larger i; a row's first position (always at distance maxRange) is given unchecked.

#include "rules/areas/area.h"

namespace BrasskeepServer::Areas {

class AreaRound : public Area {
  public:
    AreaRound() = default;

    bool IsInside(int i, int j) const override;
    void PrepareForIterate() override;
    bool GetNextCell(int& i, int& j) override;
    std::string_view Name() const override { return "AreaRound"; }

  protected:
    void Build(bool /*additional*/) override {}

  private:
    int _iterateI = 0;
    int _iterateJ = 0;
    int _iterateRange = 0;  // row offset r: the row is j = start - r
    int _iterator = 0;      // positions given or skipped in the current row
};

}  // namespace BrasskeepServer::Areas
