/*
 * Reads a path from its last step back through previous_, which links records however they are
 * stored; only Unlink follows the owning earlier_.
 */
#include "rules/pathfind/cell_path.h"

#include <algorithm>

namespace BrasskeepServer::PathFind {

void CellPath::Unlink() {
    std::shared_ptr<const CellPath> next = std::move(earlier_);
    // A count of one means nothing else holds this record; its earlier_ is emptied before it is
    // freed, so destructors do not nest, and a shared record ends the walk.
    while (next != nullptr && next.use_count() == 1) {
        next = std::move(next->earlier_);
    }
}

bool CellPath::Contains(const CellData* cell) const {
    for (const CellPath* p = this; p != nullptr; p = p->previous_) {
        if (p->lastStep_ == cell) {
            return true;
        }
    }
    return false;
}

std::vector<CellData*> CellPath::GetCells() const {
    std::vector<CellData*> cells;
    for (const CellPath* p = this; p != nullptr; p = p->previous_) {
        cells.push_back(p->lastStep_);
    }
    std::ranges::reverse(cells);
    return cells;
}

std::size_t CellPath::Length() const {
    std::size_t length = 0;
    for (const CellPath* p = this; p != nullptr; p = p->previous_) {
        ++length;
    }
    return length;
}

}  // namespace BrasskeepServer::PathFind
