#pragma once
// PathFinder: the cheapest chain of linked cells between two cells, best first by cost so far plus
// the straight-line distance to the destination, in single precision; among equal priorities the
// path queued first wins, so the level file's link order decides between equally good routes.
//
// A search keeps its partial paths as indices into one vector and makes CellPath records only for
// the path it returns, in one block; a path to a cell already expanded at no higher cost is never queued,
// which also rules out stepping on a cell twice. Its buffers are a per-thread scratch reused by every search,
// so FindPath must not be called from inside a search: costs in a flat slot per cell reset by a stamp, a
// 4-ary heap, and, for the map searched last, each cell's links as slot and step length and grid position,
// read again whenever the cell's neighbour list has changed (its Version). The passability test is GridUtils'
// own, set up once per search; it reads the map's standing byte of the step's position (of its two by two
// square for a unit of size 2), so a step turned away reads no cell. bench/pathfind_bench.cpp compares it
// with a textbook and a tuned A*.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "rules/cells/cell_data.h"
#include "rules/pathfind/cell_path.h"

namespace BrasskeepServer {
class CellData;
class LevelData;
class ServerUnit;
}  // namespace BrasskeepServer

namespace BrasskeepServer::PathFind {

class PathFinder {
  public:
    PathFinder() = delete;

    static constexpr std::int32_t NO_LIMIT = -1;

    // Null when start or destination is null, the unit may not stand on the destination, or no
    // route exists. Without isJump the route passes only free cells, the unit's own and its
    // allies'; with it, any linked cell. maxLength (or NO_LIMIT) bounds the rounded-up cost of
    // every partial route.
    static std::shared_ptr<const CellPath> FindPath(const LevelData& level, const ServerUnit& unit,
                                                    CellData* start, CellData* destination, bool isJump,
                                                    std::int32_t maxLength);
    // The least cost of a path FindPath could return without a jump from start to each cell of the
    // level's map, by IndexInMap: no path it returns costs less, and it finds none where this is
    // infinity (or the unit may not stand there). Exact where the least cost is at most `horizon`;
    // elsewhere it may read less, never more, and infinity still means no path. False, with `costs` empty,
    // where that cannot be told by cell: a start off the grid or another map's, a cell displaced from the
    // grid, a link to another map's cell. Shares FindPath's scratch, so it must not be called from inside
    // one.
    static bool LeastCosts(const LevelData& level, const ServerUnit& unit, CellData* start,
                           std::vector<float>& costs, float horizon = std::numeric_limits<float>::infinity());
    // Euclidean distance between the cells' positions. In line: floods and bounds ask it per link.
    static float Distance(const CellData& cell1, const CellData& cell2) {
        const int di = cell1.i - cell2.i;
        const int dj = cell1.j - cell2.j;
        return std::sqrt(static_cast<float>(di * di + dj * dj));
    }
};

}  // namespace BrasskeepServer::PathFind
