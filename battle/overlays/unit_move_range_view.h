#pragma once
// UnitMoveRangeView: the reach of the active unit drawn as rounded outlines on the floor, one
// around each connected group of the cells it is given. Design note.
//
// - Five steps, each over the last one's result: the border edges of the set (a node at the
//   middle of each, with its outward normal), the nodes chained into loops by walking along the
//   border, straight runs cut to their ends, every corner rounded with an arc of cellRadius, and
//   each loop handed to a pooled line.
// - The geometry is the grid's world plane: column i along x, row j along z, cells 2 x cellRadius
//   apart. Chaining compares every node with every other one; the sets are small.
// - The line and marker objects are pooled: made on demand under this component, never destroyed,
//   only switched off by the next show or a hide.

#include <vector>

#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace Platform {
class GameObject;
class LineRenderer;
}  // namespace Platform

namespace BrasskeepServer {
class CellData;
}

namespace BrasskeepClient {

class Cell;

class UnitMoveRangeView : public Platform::Component {
  public:
    struct PathNode {
        PathNode() = default;
        PathNode(Platform::Vector3 pos, Platform::Vector3 n) : position(pos), normal(n) {}
        Platform::Vector3 position;
        Platform::Vector3 normal;  // zero for a point a rounding inserted
    };

    // One outline each (with a LineRenderer); without one a bare line is made.
    Platform::ObjectRef<Platform::GameObject> lineTemplate;
    Platform::ObjectRef<Platform::GameObject> markerTemplate;
    Platform::Vector3 yOffset;
    float cellRadius = 1.25f;
    int arcPointsCount = 5;
    float pathTolerance = 0.01f;
    float pointsSqrTolerance = 0.25f;

    // Rules cells through the battle driver's map; nothing without one.
    void ShowMoveRange(const std::vector<BrasskeepServer::CellData*>& validCells);
    void ShowMoveRange(const std::vector<Cell*>& validCells);
    void HideRange() { ResetView(); }
    void ResetView();
    // Debug aid: a marker on every node of every outline.
    void ApplyMarkers();

    const std::vector<PathNode>& FullPathNodes() const { return _fullPathNodes; }
    const std::vector<std::vector<PathNode>>& DrawPaths() const { return _drawPaths; }
    // The pooled lines; the first DrawPaths().size() are the ones shown.
    std::vector<Platform::LineRenderer*> BorderViews() const;

    void FindFullPathNodes(const std::vector<Cell*>& validCells);
    void SortFullPathNodes();
    void SimplifyPaths();
    void RoundPaths();
    void ApplyPaths();

  private:
    std::vector<PathNode> _fullPathNodes;
    std::vector<std::vector<PathNode>> _drawPaths;
    std::vector<Platform::ObjectRef<Platform::LineRenderer>> _borderViews;
    std::vector<Platform::ObjectRef<Platform::GameObject>> _pathMarkers;
};

}  // namespace BrasskeepClient
