#pragma once
// CellData: one cell of the rules' grid. Design note.
//
// The cell map owns its cells; units and neighbours only point at them. A cell points at the units
// standing on it (a stack, most recent on top) without owning them: the level keeps every unit it
// ever created alive until the level itself goes, so an entry never dangles. The one listener (the
// client's scene cell) is not owned either; it clears itself with SetListener(nullptr) before it
// dies.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/gamedata/battle/battle_types.h"

namespace BrasskeepServer {

class CellMapData;
class ServerUnit;
class CellData;

// A cell's linked cells: read like a vector, changed only through its own members, each of which
// counts Version() up, so whoever keeps what it worked out from a list (the path search keeps each
// cell's links with their costs) sees at once that it changed. No element can be written in place.
class NeighbourList {
  public:
    using const_iterator = std::vector<CellData*>::const_iterator;

    NeighbourList() = default;
    NeighbourList(const NeighbourList&) = delete;
    NeighbourList& operator=(const NeighbourList&) = delete;
    NeighbourList& operator=(std::vector<CellData*> cells) {
        cells_ = std::move(cells);
        ++version_;
        return *this;
    }
    NeighbourList& operator=(std::initializer_list<CellData*> cells) {
        cells_ = cells;
        ++version_;
        return *this;
    }
    void push_back(CellData* cell) {
        cells_.push_back(cell);
        ++version_;
    }
    const_iterator insert(const_iterator at, CellData* cell) {
        ++version_;
        return cells_.insert(at, cell);
    }
    void clear() {
        cells_.clear();
        ++version_;
    }

    const_iterator begin() const { return cells_.begin(); }
    const_iterator end() const { return cells_.end(); }
    std::size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    CellData* operator[](std::size_t k) const { return cells_[k]; }
    CellData* const* data() const { return cells_.data(); }
    operator const std::vector<CellData*>&() const { return cells_; }

    // Counts every change; 64 bits, so it never comes round to a value seen before.
    std::uint64_t Version() const { return version_; }

  private:
    std::vector<CellData*> cells_;
    std::uint64_t version_ = 0;
};

class CellData {
  public:
    // What the client's scene cell mirrors.
    class IListener {
      public:
        virtual ~IListener() = default;
        virtual void SetBusy(bool busy) = 0;
        virtual void SetCanJumpOver(bool canJumpOver) = 0;
        virtual void SetCoverType(CoverType coverType) = 0;
    };

    CellData() = default;
    CellData(int cellI, int cellJ) : i(cellI), j(cellJ) {}
    // Units and neighbours point at a cell, so it never moves.
    CellData(const CellData&) = delete;
    CellData& operator=(const CellData&) = delete;

    // The setters are in line: a level sets all three on every cell it builds.
    bool IsBusy() const { return _isBusy; }
    // On an always busy cell, false is ignored without telling the listener.
    void SetBusy(bool value) {
        if (alwaysBusy_ && !value) {
            return;
        }
        _isBusy = value;
        Changed();
        if (owner_ != nullptr) {
            TellOwnerStanding();
        }
        if (listener != nullptr) {
            listener->SetBusy(value);
        }
    }
    // Only full cover stops a shot.
    bool IsShootable() const { return _coverType != CoverType::Full; }
    CoverType GetCoverType() const { return _coverType; }
    void SetCoverType(CoverType coverType) {
        _coverType = coverType;
        Changed();
        if (owner_ != nullptr) {
            TellOwnerCover();
        }
        if (listener != nullptr) {
            listener->SetCoverType(coverType);
        }
    }
    bool CanJumpOver() const { return _canJumpOver; }
    void SetCanJumpOver(bool canJumpOver) {
        _canJumpOver = canJumpOver;
        Changed();
        if (listener != nullptr) {
            listener->SetCanJumpOver(canJumpOver);
        }
    }

    // The top of the occupant stack, or null.
    ServerUnit* GetOccupant() const { return _occupantsStack.empty() ? nullptr : _occupantsStack.back(); }
    // A unit is pushed; null pops the top, whichever unit that is. Busy follows the stack.
    void SetOccupant(ServerUnit* unit);
    const std::vector<ServerUnit*>& GetOccupants() const { return _occupantsStack; }

    IListener* GetListener() const { return listener; }
    void SetListener(IListener* cellListener) { listener = cellListener; }

    // "(" + i + " , " + j + ")".
    std::string ToString() const;
    // Same position; a different object at the same position is equal.
    bool Equals(const CellData* other) const { return other != nullptr && other->i == i && other->j == j; }

    // The Id of the map that owns the cell (0 until one does) and the cell's place among that
    // map's cells, a dense index for tables kept per cell (the path search's costs). Set once, by
    // the map.
    std::uint32_t MapId() const { return _mapId; }
    std::uint32_t IndexInMap() const { return _indexInMap; }

    int i = 0;
    int j = 0;

  private:
    // Beside the position: a path search reads all four of every cell it reaches.
    std::uint32_t _mapId = 0;
    std::uint32_t _indexInMap = 0;

  public:
    // Once set the cell can no longer become free (a static unit left it).
    bool IsAlwaysBusy() const { return alwaysBusy_; }
    void SetAlwaysBusy(bool value) {
        alwaysBusy_ = value;
        Changed();
    }
    // Linked cells in level-file link order; null where a link names a position without a cell.
    NeighbourList neighbours;

  private:
    // Every change of the state above (busy, cover, jumping over, always busy, occupants) counts in
    // the owning map's CellChanges.
    void Changed() {
        if (changes_ != nullptr) {
            ++*changes_;
        }
    }

    // The owning map keeps a shootable and a standing byte per grid slot.
    void TellOwnerCover() const;
    void TellOwnerStanding() const;

    bool alwaysBusy_ = false;
    std::uint64_t* changes_ = nullptr;  // the owning map's count, null until a map owns the cell
    CellMapData* owner_ = nullptr;
    bool _isBusy = false;
    bool _canJumpOver = false;
    CoverType _coverType = CoverType::None;
    std::vector<ServerUnit*> _occupantsStack;
    IListener* listener = nullptr;

    friend class CellMapData;
};

}  // namespace BrasskeepServer
