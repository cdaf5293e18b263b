#pragma once
// The line-built areas. A line holds (i, j) pairs from distance GetMinRange() to maxRange along
// the facing; each line reserves maxRange pairs and unfilled pairs stay (-1, -1), which the walk
// gives as well (no map cell matches them). A band lays GetLinesCount() lines side by side, each
// appended after the ones before; the cones start each line further out the further it lies from
// the middle.

#include <vector>

#include "rules/areas/area.h"

namespace BrasskeepServer::Areas {

// A straight line that never contains its start.
class AreaLine : public Area {
  public:
    AreaLine() = default;

    bool IsInside(int i, int j) const override;
    void PrepareForIterate() override;
    bool GetNextCell(int& i, int& j) override;
    std::string_view Name() const override { return "AreaLine"; }

    // 1 when minRange is below 2, else minRange.
    virtual int GetMinRange() const;

  protected:
    // One line from the current start; `additional` appends it to a non-empty buffer.
    void Build(bool additional) override;

    std::vector<int> _cells;  // i, j pairs
    int _iterator = 0;        // index of the next pair
};

// A band of AREA_WIDTH lines side by side, the middle one from the start.
class AreaRangedLine : public AreaLine {
  public:
    static constexpr int AREA_WIDTH = 3;

    AreaRangedLine() = default;
    std::string_view Name() const override { return "AreaRangedLine"; }

    virtual int GetLinesCount() const { return AREA_WIDTH; }
    // The line being built.
    int GetCurrentLine() const { return _linesIterator; }

  protected:
    void Build(bool additional) override;

    int _linesIterator = 0;
};

// A right-angled wedge: at distance d the lateral offsets |o| <= (d - 1) / step.
class AreaSector : public AreaRangedLine {
  public:
    AreaSector() = default;
    std::string_view Name() const override { return "AreaSector"; }

    int GetMinRange() const override;
    int GetLinesCount() const override;
    virtual int GetStep() const { return 1; }
};

// A narrow cone: the wedge widening every second cell.
class AreaFlamer : public AreaSector {
  public:
    AreaFlamer() = default;
    std::string_view Name() const override { return "AreaFlamer"; }

    int GetStep() const override { return 2; }
};

}  // namespace BrasskeepServer::Areas
