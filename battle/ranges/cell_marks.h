#pragma once
// CellMarks: a few flags per cell object for one search over a level's grid. Begin forgets every
// mark at once, so a search pays only for the cells it touches. Marks go by identity: a cell off the
// grid, or a second cell at a taken position, is kept aside.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "rules/cells/cell_data.h"

namespace BrasskeepServer {
class CellMapData;
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class CellMarks {
  public:
    using Flags = std::uint8_t;

    // Forgets every mark and sizes the slots to the map.
    void Begin(const BrasskeepServer::CellMapData& map);
    // Whether the cell carries every flag of `flags`. Inline: a flood asks it for every link.
    bool Has(const BrasskeepServer::CellData* cell, Flags flags) const {
        const std::size_t k = SlotOf(cell);
        if (k != NO_SLOT && _slots[k].generation == _generation && _slots[k].cell == cell) {
            return (_slots[k].flags & flags) == flags;
        }
        return !_others.empty() && HasAside(cell, flags);
    }
    void Set(const BrasskeepServer::CellData* cell, Flags flags) {
        const std::size_t k = SlotOf(cell);
        if (k != NO_SLOT) {
            Slot& slot = _slots[k];
            if (slot.generation != _generation) {
                slot = Slot{cell, _generation, flags};
                return;
            }
            if (slot.cell == cell) {
                slot.flags |= flags;
                return;
            }
        }
        SetAside(cell, flags);
    }

  private:
    struct Slot {
        const BrasskeepServer::CellData* cell = nullptr;
        std::uint32_t generation = 0;
        Flags flags = 0;
    };

    static constexpr std::size_t NO_SLOT = static_cast<std::size_t>(-1);

    // The slot of the cell's position when it is inside the grid, else NO_SLOT.
    std::size_t SlotOf(const BrasskeepServer::CellData* cell) const {
        if (static_cast<unsigned>(cell->i) >= static_cast<unsigned>(_numI) ||
            static_cast<unsigned>(cell->j) >= static_cast<unsigned>(_numJ)) {
            return NO_SLOT;
        }
        return static_cast<std::size_t>(cell->i) * static_cast<std::size_t>(_numJ) +
               static_cast<std::size_t>(cell->j);
    }
    bool HasAside(const BrasskeepServer::CellData* cell, Flags flags) const;
    void SetAside(const BrasskeepServer::CellData* cell, Flags flags) { _others[cell] |= flags; }

    std::vector<Slot> _slots;
    std::unordered_map<const BrasskeepServer::CellData*, Flags> _others;
    std::uint32_t _generation = 0;
    int _numI = 0;
    int _numJ = 0;
};

}  // namespace BrasskeepClient
