#pragma once
// GridUtils: the grid questions that moves, attacks and overwatch ask of cells and units. These are
// the cell helpers of the shared GameUtils; they live here, beside the cells, because they need the
// rules' types, which the foundation's GameUtils cannot see.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/gamedata/battle/card_data.h"
#include "rules/cells/cell_data.h"
#include "rules/cells/cell_map_data.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {

class ServerUnit;

class GridUtils {
  public:
    GridUtils() = delete;

    // May the unit stand with its anchor on the cell (no ally, enemy or blocked terrain there).
    static bool CanUnitOccupyCell(const CellData* cell, const ServerUnit& unit);
    // May the unit pass with its anchor over the cell (allies may stand there).
    static bool CanUnitPassThroughCell(const CellData* cell, const ServerUnit& unit);
    // Every cell the unit would cover must exist and be free, its own, or (passing) an ally's.
    // A null cell is not available.
    static bool IsCellAvailableForUnit(const CellData* cell, const ServerUnit& unit, bool occupy);
    // The same on the map of the unit's level (templates only so that the unit's class need not be
    // complete here).
    template <typename Unit = ServerUnit>
    static bool IsCellAvailableForUnit(const CellMapData& map, const CellData* cell, const Unit& unit,
                                       bool occupy) {
        if (cell == nullptr) {
            return false;
        }
        if (unit.size == 1) {  // most units
            return IsCoveredCellAvailable(map.GetCellData(cell->i, cell->j), unit, occupy);
        }
        return Availability<Unit>(map, unit, occupy)(*cell);
    }

    // That test for one unit, with what it reads of the unit and the map taken once, for whoever
    // asks it of many cells (the path search, of every cell it reaches). The cells the unit would
    // cover from an anchor (its GetOccupiedCells) are judged by the map's standing bytes, read from
    // the grid's rows after one bounds test of the anchor (a position outside the map has no cell,
    // which is not available); only a cell with a unit on it is looked at.
    template <typename Unit = ServerUnit>
    class Availability {
      public:
        Availability(const CellMapData& map, const Unit& unit, bool occupy)
            : unit_(unit),
              occupy_(occupy),
              size_(unit.size),
              numJ_(map.cellNumJ),
              grid_(map.Slots().data()),
              standing_(map.Standings()),
              bytes_(size_ == 1   ? map.Standings()
                     : size_ == 2 ? map.SquareStandings()
                                  : nullptr) {
            if (size_ > 0 && map.IsBuilt()) {
                limitI_ = static_cast<unsigned>(std::max(map.cellNumI - size_ + 1, 0));
                limitJ_ = static_cast<unsigned>(std::max(map.cellNumJ - size_ + 1, 0));
            }
        }

        // In line, a square with a unit on it too (searches meet one at every step beside the mover);
        // only a larger unit's square goes out of line.
        bool operator()(const CellData& anchor) const {
            if (static_cast<unsigned>(anchor.i) >= limitI_ || static_cast<unsigned>(anchor.j) >= limitJ_) {
                return size_ <= 0;  // a unit that covers nothing fits anywhere
            }
            return FromSlot(static_cast<std::size_t>(anchor.i) * static_cast<std::size_t>(numJ_) +
                            static_cast<std::size_t>(anchor.j));
        }

        // The same for an anchor whose grid slot (row-major, as in Slots()) the caller knows, OUTSIDE
        // for a position outside the map: for a unit of size 1 or 2 the anchor cell is not read (a
        // square that runs off the map has a closed byte).
        static constexpr std::uint32_t OUTSIDE = ~std::uint32_t{0};
        bool AtSlot(std::uint32_t k, const CellData& anchor) const {
            return bytes_ == nullptr ? (*this)(anchor) : AtByteSlot(k, anchor);
        }
        // A unit of size 1 or 2: its whole square has one standing byte per anchor.
        bool HasBytes() const { return bytes_ != nullptr; }
        // AtSlot where HasBytes(), for loops that tested that once.
        bool AtByteSlot(std::uint32_t k, const CellData& anchor) const {
            return k == OUTSIDE ? (*this)(anchor) : FromBytes(k);
        }

      private:
        // An anchor whose square lies inside the map: one byte for a unit of size 1 or 2.
        bool FromSlot(std::size_t k) const { return bytes_ == nullptr ? Square(k) : FromBytes(k); }

        bool FromBytes(std::size_t k) const {
            return ByStanding(bytes_[k], [&] { return Occupied(k); });
        }

        bool Covered(std::size_t k) const {
            return ByStanding(standing_[k], [&] { return IsCoveredCellAvailable(grid_[k], unit_, occupy_); });
        }

        // A standing byte's answer; only where a unit stands does `occupied` look at the cells.
        template <class F>
        static bool ByStanding(std::uint8_t standing, const F& occupied) {
            switch (standing) {
                case CellMapData::STANDING_FREE:
                    return true;
                case CellMapData::STANDING_CLOSED:
                    return false;
                default:
                    return occupied();
            }
        }

        // A unit of size 1 or 2 with a unit on at least one of its cells and none closed.
        bool Occupied(std::size_t k) const {
            if (size_ == 1) {
                return IsCoveredCellAvailable(grid_[k], unit_, occupy_);
            }
            const std::size_t below = k + static_cast<std::size_t>(numJ_);
            return Covered(k) && Covered(k + 1) && Covered(below) && Covered(below + 1);
        }

        [[gnu::noinline]] bool Square(std::size_t k) const {
            for (int di = 0; di < size_; ++di, k += static_cast<std::size_t>(numJ_)) {
                for (int dj = 0; dj < size_; ++dj) {
                    if (!Covered(k + static_cast<std::size_t>(dj))) {
                        return false;
                    }
                }
            }
            return true;
        }

        const Unit& unit_;
        bool occupy_;
        int size_;
        int numJ_;
        CellData* const* grid_;
        const std::uint8_t* standing_;
        const std::uint8_t* bytes_;  // the standing of a unit's whole square by anchor, for sizes 1 and 2
        unsigned limitI_ = 0;        // an anchor below both covers only positions inside the map
        unsigned limitJ_ = 0;
    };

    template <typename Unit = ServerUnit>
    static bool IsCoveredCellAvailable(const CellData* covered, const Unit& unit, bool occupy) {
        if (covered == nullptr) {
            return false;
        }
        if (!covered->IsBusy()) {
            return true;
        }
        const Unit* occupant = covered->GetOccupant();
        if (occupant == nullptr) {
            return false;
        }
        if (occupant == &unit) {
            return true;
        }
        return !occupy && occupant->team == unit.team;
    }
    static bool IsCellOccupiedByUnit(const CellData* cell);

    // Up or Down along the longer (or equal, on the same i) j axis, else Left or Right; an exact
    // diagonal counts as Left or Right and the same cell as Up, both with isDiagonal true.
    static UnitDirection GetDirection(const CellData& from, const CellData& to, bool& isDiagonal);
    static CellData* GetCellInDirection(const CellMapData& map, const CellData& cell, UnitDirection direction,
                                        int distance);

    // Whether the unit standing on unitCell and facing `direction` reaches a cell of the enemy with
    // the card's area from one of its front cells with a free line of fire; that cell goes to
    // enemyCell (untouched otherwise).
    static bool CanAttack(const ServerUnit& unit, const CellData* unitCell, const ServerUnit& enemy,
                          const GameData::CardData& card, UnitDirection direction, CellData*& enemyCell);

    // The share of damage that passes the cover between the cells; 1 without map or cover cell.
    static float CalculateDamageCoverModifier(const CellMapData* map, const CellData& startCell,
                                              const CellData& targetCell);
};

}  // namespace BrasskeepServer
