/*
 * Tests and walks the diamond by arithmetic on the start and the ranges, storing no cells. The
 * walk's position lives in the fields, so GetNextCell resumes where the previous call returned.
 */
#include "rules/areas/area_round.h"

#include <cstdlib>

namespace BrasskeepServer::Areas {

bool AreaRound::IsInside(int i, int j) const {
    const int d = std::abs(i - _startI) + std::abs(j - _startJ);
    return _minRange <= d && d <= _maxRange;
}

void AreaRound::PrepareForIterate() {
    _iterateRange = -_maxRange;
    _iterateI = _startI;
    _iterateJ = _startJ + _maxRange;
    _iterator = 0;
    _preparedForIterate = true;
}

bool AreaRound::GetNextCell(int& i, int& j) {
    if (!_preparedForIterate) {
        return NotPrepared(i, j);
    }
    while (_iterateRange <= _maxRange) {
        // Rows narrow away from the start: with maxRange 3 and row offset -1 the half width is 2,
        // so the row at start j + 1 spans 5 positions.
        const int halfWidth = _maxRange - std::abs(_iterateRange);
        _iterateJ = _startJ - _iterateRange;
        if (_iterator == 0) {
            _iterateI = _startI - halfWidth;
        }
        while (_iterateI <= _startI + halfWidth) {
            const int candidate = _iterateI++;
            const bool firstOfRow = _iterator++ == 0;
            if (firstOfRow || IsInside(candidate, _iterateJ)) {
                i = candidate;
                j = _iterateJ;
                return true;
            }
        }
        ++_iterateRange;
        // Zero makes the next pass place _iterateI at the new row's left end.
        _iterator = 0;
    }
    i = -1;
    j = -1;
    return false;
}

}  // namespace BrasskeepServer::Areas
