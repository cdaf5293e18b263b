#pragma once
// AreaSquare: the (2 maxRange + 1)^2 square around the start without the start itself; minRange
// and the facing are ignored. The walk runs rows from j = start - maxRange upward, each row towards
// larger i. With maxRange 0 it gives the start once (which IsInside rejects).

#include "rules/areas/area.h"

namespace BrasskeepServer::Areas {

class AreaSquare : public Area {
  public:
    AreaSquare() = default;

    bool IsInside(int i, int j) const override;
    void PrepareForIterate() override;
    bool GetNextCell(int& i, int& j) override;
    std::string_view Name() const override { return "AreaSquare"; }

  protected:
    void Build(bool /*additional*/) override {}

  private:
    int _iterateI = 0;
    int _iterateJ = 0;
    int _iterateRange = 0;  // not read by the square
    int _iterator = 0;      // positions handed out
};

}  // namespace BrasskeepServer::Areas
