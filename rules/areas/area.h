#pragma once
// Area: the grid positions a card reaches from a start cell in a facing. Design note.
//
// Areas compute positions only; whether a cell exists there is the caller's concern. An area is
// built by Init and stays valid until the next Init. The walk state lives in the area, so one
// caller walks it at a time: PrepareForIterate, then GetNextCell until it answers false.
// Class tree: Area <- AreaRound, AreaSquare, AreaLine; AreaLine <- AreaRangedLine <- AreaSector
// <- AreaFlamer.

#include <string_view>

#include "rules/units/unit_direction.h"

namespace BrasskeepServer::Areas {

class Area {
  public:
    virtual ~Area() = default;
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;

    // Replaces the area's contents; `additional` is false for every caller outside the bands.
    void Init(int i, int j, UnitDirection direction, int minRange, int maxRange, bool additional);

    virtual bool IsInside(int i, int j) const = 0;
    virtual void PrepareForIterate() = 0;
    // The next position of the walk; false, with (-1, -1), when it is over. Before
    // PrepareForIterate it logs "<class>: Call GetNextCell without prepare.".
    virtual bool GetNextCell(int& i, int& j) = 0;

    // The class name the area's log lines carry.
    virtual std::string_view Name() const = 0;

  protected:
    Area() = default;
    virtual void Build(bool additional) = 0;
    // Logs the unprepared call and answers (-1, -1), false.
    bool NotPrepared(int& i, int& j) const;

    int _startI = 0;
    int _startJ = 0;
    UnitDirection _direction = UnitDirection::Up;
    int _minRange = 0;
    int _maxRange = 0;
    bool _preparedForIterate = false;
};

}  // namespace BrasskeepServer::Areas
