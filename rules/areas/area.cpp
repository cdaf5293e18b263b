#include "rules/areas/area.h"

#include <string>

#include "foundation/core/log.h"

namespace BrasskeepServer::Areas {

void Area::Init(int i, int j, UnitDirection direction, int minRange, int maxRange, bool additional) {
    _startI = i;
    _startJ = j;
    _direction = direction;
    _minRange = minRange;
    _maxRange = maxRange;
    // A walk prepared for the previous contents must not run over the new ones.
    _preparedForIterate = false;
    Build(additional);
}

bool Area::NotPrepared(int& i, int& j) const {
    Log::Error(std::string(Name()) + ": Call GetNextCell without prepare.");
    i = -1;
    j = -1;
    return false;
}

}  // namespace BrasskeepServer::Areas
