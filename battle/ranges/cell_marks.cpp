/*
 * Slots outlive a search: raising the generation makes older marks stale without touching them, so
 * the table is refilled only when the counter runs out.
 */
#include "battle/ranges/cell_marks.h"

#include <algorithm>
#include <limits>

#include "rules/cells/cell_data.h"
#include "rules/cells/cell_map_data.h"

namespace BrasskeepClient {

using BrasskeepServer::CellData;

void CellMarks::Begin(const BrasskeepServer::CellMapData& map) {
    _numI = std::max(map.cellNumI, 0);
    _numJ = std::max(map.cellNumJ, 0);
    const std::size_t size = static_cast<std::size_t>(_numI) * static_cast<std::size_t>(_numJ);
    if (_slots.size() < size) {
        _slots.resize(size);
    }
    _others.clear();
    // Past its maximum the counter would wrap to 0, the generation of a blank slot; refilling
    // first lets it restart at 1.
    if (_generation == std::numeric_limits<std::uint32_t>::max()) {
        std::ranges::fill(_slots, Slot{});
        _generation = 0;
    }
    ++_generation;
}

bool CellMarks::HasAside(const CellData* cell, Flags flags) const {
    const auto other = _others.find(cell);
    return other != _others.end() && (other->second & flags) == flags;
}

}  // namespace BrasskeepClient
