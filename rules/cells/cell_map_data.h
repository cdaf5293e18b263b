#pragma once
// CellMapData: the grid of a level, cellNumI rows of cellNumJ slots, empty where the level has no
// cell. It owns every cell added to it, also one that a later cell at the same position displaced
// from the grid, so a pointer handed out stays valid as long as the map.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "rules/cells/cell_data.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {

class CellMapData {
  public:
    CellMapData();
    CellMapData(const CellMapData&) = delete;
    CellMapData& operator=(const CellMapData&) = delete;

    // A size of 0 or less leaves the map unbuilt; otherwise an all-empty grid.
    void Build(int numI, int numJ);
    bool IsBuilt() const { return !_map.empty(); }
    // Places the cell at its own position when the grid is built and the position is inside;
    // the map keeps the cell either way. Answers the cell (null for null).
    CellData* AddCellData(std::unique_ptr<CellData> cell);
    // A new cell at (i, j), placed as AddCellData places it; the next reserved slot holds it. In
    // line: a level adds every cell of its file.
    CellData* AddCell(int i, int j) {
        if (_blocks.empty() || _blocks.back().used == _blocks.back().size) [[unlikely]] {
            return AddCellData(std::make_unique<CellData>(i, j));
        }
        Block& block = _blocks.back();
        CellData* cell = &block.slots[block.used++];
        cell->i = i;
        cell->j = j;
        return Place(cell);
    }
    // Storage for that many more cells of AddCell, taken in one piece.
    void ReserveCells(std::size_t count);
    // Every cell the map owns (IndexInMap runs below it), displaced ones included.
    std::size_t CellCount() const { return _cellCount; }
    // Distinct for every map the program makes, never 0 (the MapId of a cell no map owns).
    std::uint32_t Id() const { return _id; }
    // Counts every change of the grid's slots and of the state of a cell the map owns (see
    // CellData): two reads that agree saw the same grid, so a comparison made after every step of
    // a battle walks a grid only when it changed.
    std::uint64_t CellChanges() const { return cellChanges_; }

    // Null outside the map, on an unbuilt grid or where no cell is. In line: every trace and path
    // search asks it per cell.
    CellData* GetCellData(int i, int j) const {
        if (OutOfMap(i, j)) {
            return nullptr;
        }
        return _map[static_cast<std::size_t>(i) * static_cast<std::size_t>(cellNumJ) +
                    static_cast<std::size_t>(j)];
    }
    // The grid's slots, row-major by i with cellNumJ per row, empty on an unbuilt grid: for walks
    // over a block of positions that test their bounds once (GridUtils::Availability).
    const std::vector<CellData*>& Slots() const { return _map; }
    bool OutOfMap(const CellData* cell) const { return cell == nullptr || OutOfMap(cell->i, cell->j); }
    bool OutOfMap(int i, int j) const {
        // One unsigned comparison per axis; an unbuilt grid has no rows.
        return static_cast<unsigned>(i) >= static_cast<unsigned>(cellNumI) ||
               static_cast<unsigned>(j) >= static_cast<unsigned>(cellNumJ) || _map.empty();
    }

    // False only where a cell with full cover exists. From a byte per slot, kept as cells are placed
    // and their cover set: every line of fire asks it of each cell along the line.
    bool IsShootable(int i, int j) const {
        return OutOfMap(i, j) || _shootable[static_cast<std::size_t>(i) * static_cast<std::size_t>(cellNumJ) +
                                            static_cast<std::size_t>(j)] != 0;
    }
    // A cell's cover was set: its slot's byte follows when the cell is the one the grid holds there.
    void CoverChanged(const CellData& cell) {
        if (!OutOfMap(cell.i, cell.j)) {
            const std::size_t k = static_cast<std::size_t>(cell.i) * static_cast<std::size_t>(cellNumJ) +
                                  static_cast<std::size_t>(cell.j);
            if (_map[k] == &cell) {
                _shootable[k] = cell.GetCoverType() != CoverType::Full ? 1 : 0;
            }
        }
    }
    // How the cell in a slot takes a unit that covers it: from a byte per slot, kept as cells are
    // placed and their occupants come and go, so that a test of many cells (a path search asks one of
    // every cell it reaches) reads a cell only where a unit stands.
    enum Standing : std::uint8_t {
        STANDING_CLOSED,    // no cell, or busy with no unit on it
        STANDING_FREE,      // not busy
        STANDING_OCCUPIED,  // a unit stands on it: whether it lets another pass depends on both
    };
    // Row-major like Slots(), empty on an unbuilt grid.
    const std::uint8_t* Standings() const { return _standing.data(); }
    // The same for the two by two cells from each slot (a unit of size 2 there): closed where any
    // is closed or the square reaches outside the map, else occupied where a unit is on any, else
    // free. A search for such a unit reads one byte per cell, as for the others.
    const std::uint8_t* SquareStandings() const { return _squareStanding.data(); }
    // A cell's busy state or occupants changed: its slot's byte follows when the cell is the one the
    // grid holds there.
    void StandingChanged(const CellData& cell) {
        if (!OutOfMap(cell.i, cell.j)) {
            const std::size_t k = static_cast<std::size_t>(cell.i) * static_cast<std::size_t>(cellNumJ) +
                                  static_cast<std::size_t>(cell.j);
            if (_map[k] == &cell) {
                SetStanding(cell.i, cell.j, StandingOf(cell));
            }
        }
    }
    bool IsExist(int i, int j) const { return GetCellData(i, j) != nullptr; }
    bool IsExistAndCanJumpOver(int i, int j) const;

    // The reach in rows and columns (-1: nothing in range) and the largest di² + dj² in range.
    struct RangeBounds {
        std::int64_t reach = -1;
        std::int64_t limit = 0;
    };
    // Existing cells within the Euclidean range, by i then j, the start included.
    void GetCellsInRange(const CellData& startCell, float range, std::vector<CellData*>& cellsInRange) const;
    // The same cells, in the same order, handed to `visit` one by one.
    template <class Visit>
    void ForEachCellInRange(const CellData& startCell, float range, Visit&& visit) const;
    // Whether this map's cell is one of those cells.
    bool IsInRange(const CellData& startCell, const CellData& cell, float range) const {
        return RangeTest(*this, startCell, range)(cell);
    }
    // The same test with the range's bounds worked out once, for many cells.
    class RangeTest {
      public:
        RangeTest(const CellMapData& map, const CellData& startCell, float range)
            : bounds_(map.BoundsOf(range)), i_(startCell.i), j_(startCell.j) {}
        // |dj| within the row's span is |dj| within the reach and di² + dj² within the limit.
        bool operator()(const CellData& cell) const {
            const std::int64_t di = std::abs(static_cast<std::int64_t>(cell.i) - i_);
            const std::int64_t dj = std::abs(static_cast<std::int64_t>(cell.j) - j_);
            return di <= bounds_.reach && dj <= bounds_.reach && di * di + dj * dj <= bounds_.limit;
        }

      private:
        RangeBounds bounds_;
        std::int64_t i_;
        std::int64_t j_;
    };
    // The cover the target's neighbour towards the shooter gives; None on the same cell, an exact
    // diagonal, or no cell there (coverCell then untouched).
    CoverType GetCoverInDirection(const CellData& from, const CellData& to, CellData*& coverCell) const;

    // The straight linked neighbour of the cell in each direction (slot = direction value).
    static void GetCoversForCell(const CellData* cell, std::array<CellData*, DIRECTIONS_COUNT>& covers);
    // The cover type of each of those neighbours, None where there is none.
    static void GetCoversForCell(const CellData* cell, std::array<CoverType, DIRECTIONS_COUNT>& covers);

    int cellNumI = 0;
    int cellNumJ = 0;

  private:
    RangeBounds BoundsOf(float range) const;
    CellData* Place(CellData* cell) {
        cell->_mapId = _id;
        cell->_indexInMap = static_cast<std::uint32_t>(_cellCount++);
        cell->changes_ = &cellChanges_;
        cell->owner_ = this;
        ++cellChanges_;
        if (IsBuilt() && !OutOfMap(cell->i, cell->j)) {
            const std::size_t k = static_cast<std::size_t>(cell->i) * static_cast<std::size_t>(cellNumJ) +
                                  static_cast<std::size_t>(cell->j);
            _map[k] = cell;
            _shootable[k] = cell->GetCoverType() != CoverType::Full ? 1 : 0;
            SetStanding(cell->i, cell->j, StandingOf(*cell));
        }
        return cell;
    }
    // Inside the map; the squares that hold the slot follow.
    void SetStanding(int i, int j, std::uint8_t standing) {
        const std::size_t k =
            static_cast<std::size_t>(i) * static_cast<std::size_t>(cellNumJ) + static_cast<std::size_t>(j);
        if (_standing[k] == standing) {
            return;
        }
        _standing[k] = standing;
        for (int si = std::max(i - 1, 0); si <= std::min(i, cellNumI - 2); ++si) {
            for (int sj = std::max(j - 1, 0); sj <= std::min(j, cellNumJ - 2); ++sj) {
                const std::size_t a = static_cast<std::size_t>(si) * static_cast<std::size_t>(cellNumJ) +
                                      static_cast<std::size_t>(sj);
                const std::size_t b = a + static_cast<std::size_t>(cellNumJ);
                std::uint8_t square = STANDING_FREE;
                for (const std::size_t c : {a, a + 1, b, b + 1}) {
                    if (_standing[c] == STANDING_CLOSED) {
                        square = STANDING_CLOSED;
                        break;
                    }
                    if (_standing[c] == STANDING_OCCUPIED) {
                        square = STANDING_OCCUPIED;
                    }
                }
                _squareStanding[a] = square;
            }
        }
    }
    static std::uint8_t StandingOf(const CellData& cell) {
        if (!cell.IsBusy()) {
            return STANDING_FREE;
        }
        return cell.GetOccupant() != nullptr ? STANDING_OCCUPIED : STANDING_CLOSED;
    }
    // The largest |dj| in range in the row di away; -1 when the row has none.
    static std::int64_t Span(const RangeBounds& bounds, std::int64_t di);

    std::uint32_t _id;
    std::uint64_t cellChanges_ = 0;
    std::vector<CellData*> _map;                    // cellNumI x cellNumJ slots, row-major by i
    std::vector<std::uint8_t> _shootable;           // per slot: 0 where its cell has full cover
    std::vector<std::uint8_t> _standing;            // per slot: a Standing
    std::vector<std::uint8_t> _squareStanding;      // per slot: the Standing of its two by two
    std::vector<std::unique_ptr<CellData>> _cells;  // those handed over by AddCellData
    // Reserved slots, in blocks that never move; a block's first `used` slots hold cells.
    struct Block {
        std::unique_ptr<CellData[]> slots;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    std::vector<Block> _blocks;
    std::size_t _cellCount = 0;
};

inline CellMapData::RangeBounds CellMapData::BoundsOf(float range) const {
    RangeBounds bounds;
    if (!(range >= 0.0f) && !(range > -1.0f)) {
        return bounds;  // below -1 (and NaN) nothing is in range; -1 < range < 0 still holds the start cell
    }
    // Only the map's rows and columns can hold cells, so they bound the reach.
    bounds.reach = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(std::min(range, 1e9f))),
                                          std::max(cellNumI, cellNumJ));
    // di² + dj² is a small integer, exact as a float: "at most range²" is "at most its floor".
    const float rangeSquared = range * range;
    bounds.limit = rangeSquared >= 4e18f ? INT64_MAX : static_cast<std::int64_t>(std::floor(rangeSquared));
    return bounds;
}

inline std::int64_t CellMapData::Span(const RangeBounds& bounds, std::int64_t di) {
    if (di < -bounds.reach || di > bounds.reach) {
        return -1;
    }
    const std::int64_t rest = std::min(bounds.limit - di * di, bounds.reach * bounds.reach);
    if (rest < 0) {
        return -1;
    }
    std::int64_t span = static_cast<std::int64_t>(std::sqrt(static_cast<double>(rest)));
    while (span * span > rest) {
        --span;
    }
    while ((span + 1) * (span + 1) <= rest) {
        ++span;
    }
    return std::min(span, bounds.reach);
}

template <class Visit>
void CellMapData::ForEachCellInRange(const CellData& startCell, float range, Visit&& visit) const {
    const RangeBounds bounds = BoundsOf(range);
    if (bounds.reach < 0) {
        return;
    }
    const std::int64_t lastI = std::min<std::int64_t>(startCell.i + bounds.reach, cellNumI - 1);
    for (std::int64_t i = std::max<std::int64_t>(startCell.i - bounds.reach, 0); i <= lastI; ++i) {
        const std::int64_t span = Span(bounds, i - startCell.i);
        if (span < 0) {
            continue;
        }
        CellData* const* row = _map.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(cellNumJ);
        const std::int64_t lastJ = std::min<std::int64_t>(startCell.j + span, cellNumJ - 1);
        for (std::int64_t j = std::max<std::int64_t>(startCell.j - span, 0); j <= lastJ; ++j) {
            if (CellData* cell = row[j]) {
                visit(cell);
            }
        }
    }
}

}  // namespace BrasskeepServer
