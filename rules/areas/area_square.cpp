/*
 * Tests and walks the square by arithmetic on the start and maxRange, storing no cells.
 * PrepareForIterate puts the cursor in the lowest corner, and each GetNextCell call resumes from
 * it.
 */
#include "rules/areas/area_square.h"

#include <cstdlib>

namespace BrasskeepServer::Areas {

bool AreaSquare::IsInside(int i, int j) const {
    return std::abs(i - _startI) <= _maxRange && std::abs(j - _startJ) <= _maxRange &&
           !(i == _startI && j == _startJ);
}

void AreaSquare::PrepareForIterate() {
    _iterateI = _startI - _maxRange;
    _iterateJ = _startJ - _maxRange;
    _iterateRange = _maxRange;
    _iterator = 0;
    _preparedForIterate = true;
}

bool AreaSquare::GetNextCell(int& i, int& j) {
    if (!_preparedForIterate) {
        return NotPrepared(i, j);
    }
    while (_iterateJ <= _startJ + _maxRange) {
        while (_iterateI <= _startI + _maxRange) {
            const int candidate = _iterateI++;
            const bool isStart = candidate == _startI && _iterateJ == _startJ;
            // With maxRange 1 the walk gives 8 positions, passing over the middle of the 9.
            if (!isStart || _maxRange == 0) {
                ++_iterator;
                i = candidate;
                j = _iterateJ;
                return true;
            }
        }
        // The inner loop leaves the cursor one past the row's end, so it is rewound before the
        // next row.
        _iterateI = _startI - _maxRange;
        ++_iterateJ;
    }
    i = -1;
    j = -1;
    return false;
}

}  // namespace BrasskeepServer::Areas
