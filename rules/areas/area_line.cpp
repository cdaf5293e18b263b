/*
 * Builds straight lines and bands of lines into one flat buffer of coordinates, which IsInside
 * searches and GetNextCell walks two ints at a time. Bands reuse AreaLine::Build by shifting the
 * start sideways for each line.
 */
#include "rules/areas/area_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace BrasskeepServer::Areas {

bool AreaLine::IsInside(int i, int j) const {
    // Written as k + 1 < size because size() - 1 would wrap around on an empty buffer.
    for (std::size_t k = 0; k + 1 < _cells.size(); k += 2) {
        if (_cells[k] == i && _cells[k + 1] == j) {
            return true;
        }
    }
    return false;
}

void AreaLine::PrepareForIterate() {
    _iterator = 0;
    _preparedForIterate = true;
}

bool AreaLine::GetNextCell(int& i, int& j) {
    if (!_preparedForIterate) {
        return NotPrepared(i, j);
    }
    const auto next = static_cast<std::size_t>(_iterator);
    if (next + 1 < _cells.size()) {
        i = _cells[next];
        j = _cells[next + 1];
        _iterator += 2;
        return true;
    }
    i = -1;
    j = -1;
    return false;
}

int AreaLine::GetMinRange() const {
    return _minRange < 2 ? 1 : _minRange;
}

void AreaLine::Build(bool additional) {
    if (!additional) {
        _cells.clear();
    }
    const std::size_t base = _cells.size();
    // With minRange 3 and maxRange 5 this reserves 10 ints, and the loop fills 6 of them for
    // distances 3, 4 and 5. GetMinRange must stay at 1 or more, or the loop would write past the
    // reserve.
    _cells.resize(base + 2 * static_cast<std::size_t>(std::max(0, _maxRange)), -1);
    const DirectionStep step = StepOf(_direction);
    std::size_t k = base;
    for (int d = GetMinRange(); d <= _maxRange; ++d) {
        _cells[k++] = _startI + step.di * d;
        _cells[k++] = _startJ + step.dj * d;
    }
}

void AreaRangedLine::Build(bool additional) {
    // A band of no lines must not keep the previous Init's lines.
    if (!additional) {
        _cells.clear();
    }
    const int linesCount = GetLinesCount();
    const int savedI = _startI;
    const int savedJ = _startJ;
    const bool sideBySideAlongI = _direction == UnitDirection::Up || _direction == UnitDirection::Down;
    // A reference to the start itself, so AreaLine::Build sees the shifted value; hence the
    // restore at the end. Three lines get offsets -1, 0 and 1.
    int& lateral = sideBySideAlongI ? _startI : _startJ;
    lateral -= linesCount / 2;
    for (int k = 0; k < linesCount; ++k) {
        // Must be set before the build, because AreaSector::GetMinRange reads it.
        _linesIterator = k;
        AreaLine::Build(additional || k > 0);
        ++lateral;
    }
    _startI = savedI;
    _startJ = savedJ;
}

int AreaSector::GetLinesCount() const {
    const int step = GetStep();
    if (step < 1) {
        return _maxRange;
    }
    // For step 2 and maxRange 5, 5 / 2 rounds up to 3, giving 5 lines.
    int steps = _maxRange / step;
    if (_maxRange > 0 && _maxRange % step != 0) {
        ++steps;  // rounded up
    }
    return steps * 2 - 1;
}

int AreaSector::GetMinRange() const {
    const int offset = std::abs(_linesIterator - GetLinesCount() / 2);
    return std::max(offset * GetStep() + 1, AreaLine::GetMinRange());
}

}  // namespace BrasskeepServer::Areas
