#include "rules/pathfind/cell_path.h"

#include <algorithm>

namespace BrasskeepServer::PathFind {

CellPath::~CellPath() {
    std::shared_ptr<const CellPath> next = std::move(_previousSteps);
    while (next != nullptr && next.use_count() == 1) {
        next = std::move(next->_previousSteps);
    }
}

bool CellPath::Contains(const CellData* cell) const {
    for (const CellPath* p = this; p != nullptr; p = p->_previousSteps.get()) {
        if (p->_lastStep == cell) {
            return true;
        }
    }
    return false;
}

std::vector<CellData*> CellPath::GetCells() const {
    std::vector<CellData*> cells;
    for (const CellPath* p = this; p != nullptr; p = p->_previousSteps.get()) {
        cells.push_back(p->_lastStep);
    }
    std::ranges::reverse(cells);
    return cells;
}

std::size_t CellPath::Length() const {
    std::size_t length = 0;
    for (const CellPath* p = this; p != nullptr; p = p->_previousSteps.get()) {
        ++length;
    }
    return length;
}

}  // namespace BrasskeepServer::PathFind
