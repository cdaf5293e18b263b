#pragma once
// UnitMovePathModel: the path from the selected unit's cell to the cell under the player's finger,
// and one stored copy of it, so that the last good path can come back when the finger moves onto
// a cell no path reaches. It holds one result at a time (see range_models.h).

#include <cstdint>
#include <vector>

namespace BrasskeepServer {
class CellData;
class LevelData;
class ServerUnit;
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class UnitMovePathModel {
  public:
    explicit UnitMovePathModel(const BrasskeepServer::LevelData& level) : _level(level) {}
    UnitMovePathModel(const UnitMovePathModel&) = delete;
    UnitMovePathModel& operator=(const UnitMovePathModel&) = delete;

    // Whose path, and the longest it may be (rounded up); the path itself stays.
    void Init(const BrasskeepServer::ServerUnit* unit, std::int32_t totalRange);
    // The path from the owner's cell to the target; nothing without an owner, an owner's cell or a
    // target. A target the owner cannot stand on or reach within the range empties the path.
    void UpdatePath(BrasskeepServer::CellData* targetCell);
    // A path of more than the start cell.
    bool HasPath() const { return _owner != nullptr && _waypoints.size() > 1; }
    // The owner's cell first, the target last; empty when there is no path.
    const std::vector<BrasskeepServer::CellData*>& GetPath() const { return _waypoints; }
    void StorePath() { _oldWaypoints = _waypoints; }
    void RestoreOldPath() { _waypoints = _oldWaypoints; }
    // Owner and range stay.
    void ClearPath() { _waypoints.clear(); }

  private:
    void CalculatePath(BrasskeepServer::CellData* startCell, BrasskeepServer::CellData* targetCell);

    const BrasskeepServer::LevelData& _level;
    std::vector<BrasskeepServer::CellData*> _waypoints;
    std::vector<BrasskeepServer::CellData*> _oldWaypoints;
    const BrasskeepServer::ServerUnit* _owner = nullptr;
    std::int32_t _totalRange = 0;
};

}  // namespace BrasskeepClient
