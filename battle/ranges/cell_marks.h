#pragma once
// CellMarks: a few flags per cell object for one search over a level's grid. Begin forgets every
// mark at once, so a search pays only for the cells it touches. Marks go by identity: a cell off the
// grid, or a second cell at a taken position, is kept aside.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace BrasskeepServer {
class CellData;
class CellMapData;
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class CellMarks {
  public:
    using Flags = std::uint8_t;

    // Forgets every mark and sizes the slots to the map.
    void Begin(const BrasskeepServer::CellMapData& map);
    // Whether the cell carries every flag of `flags`.
    bool Has(const BrasskeepServer::CellData* cell, Flags flags) const;
    void Set(const BrasskeepServer::CellData* cell, Flags flags);

  private:
    struct Slot {
        const BrasskeepServer::CellData* cell = nullptr;
        std::uint32_t generation = 0;
        Flags flags = 0;
    };

    static constexpr std::size_t NO_SLOT = static_cast<std::size_t>(-1);

    // The slot of the cell's position when it is inside the grid, else NO_SLOT.
    std::size_t SlotOf(const BrasskeepServer::CellData* cell) const;

    std::vector<Slot> _slots;
    std::unordered_map<const BrasskeepServer::CellData*, Flags> _others;
    std::uint32_t _generation = 0;
    int _numI = 0;
    int _numJ = 0;
};

}  // namespace BrasskeepClient
