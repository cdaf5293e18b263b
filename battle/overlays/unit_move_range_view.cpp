/*
 * Turns a set of cells into rounded outlines along its border and shows them on pooled line
 * objects. ShowMoveRange drives the whole pass through two shared lists: border nodes are
 * collected in _fullPathNodes and chained into _drawPaths, which the later steps edit or read.
 * ResetView has to come first, because the collecting and chaining steps append to lists they do
 * not clear. ApplyMarkers stands apart and works on whatever _drawPaths holds after the last show.
 */
#include "battle/overlays/unit_move_range_view.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <utility>

#include "battle/cells/cell.h"
#include "battle/cells/cell_map.h"
#include "battle/driver/game_logic.h"
#include "platform/core/engine.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

using Platform::Vector3;

namespace {

// Border normals are unit vectors along x or z, so two of them are either equal or far apart, and
// the small tolerance only absorbs float noise.
bool SameNormal(Vector3 a, Vector3 b) {
    return (a - b).magnitude() < 1e-5f;
}

}  // namespace

void UnitMoveRangeView::ShowMoveRange(const std::vector<BrasskeepServer::CellData*>& validCells) {
    const GameLogic* driver = GameLogic::IsExists() ? GameLogic::Instance() : nullptr;
    const CellMap* map = driver != nullptr ? driver->Map() : nullptr;
    std::vector<Cell*> cells;
    if (map != nullptr) {
        for (const BrasskeepServer::CellData* data : validCells) {
            if (data != nullptr) {
                if (Cell* cell = map->GetCell(data->i, data->j)) {
                    cells.push_back(cell);
                }
            }
        }
    }
    // Called even with an empty list, so a missing map or a set without known cells still clears
    // the outlines drawn before.
    ShowMoveRange(cells);
}

// Simplifying has to precede rounding: the arc points all carry a zero normal, so SimplifyPaths
// would take them for a straight run and cut them away.
void UnitMoveRangeView::ShowMoveRange(const std::vector<Cell*>& validCells) {
    ResetView();
    FindFullPathNodes(validCells);
    SortFullPathNodes();
    SimplifyPaths();
    RoundPaths();
    ApplyPaths();
}

// Switching every line off matters when the new set has fewer outlines: with three pooled lines
// and one outline, ApplyPaths switches on only the first.
void UnitMoveRangeView::ResetView() {
    for (const auto& marker : _pathMarkers) {
        if (marker) {
            marker->SetActive(false);
        }
    }
    for (const auto& line : _borderViews) {
        if (line) {
            line->gameObject().SetActive(false);
        }
    }
    _fullPathNodes.clear();
    _drawPaths.clear();
}

std::vector<Platform::LineRenderer*> UnitMoveRangeView::BorderViews() const {
    std::vector<Platform::LineRenderer*> lines;
    for (const auto& line : _borderViews) {
        lines.push_back(line.Get());
    }
    return lines;
}

void UnitMoveRangeView::FindFullPathNodes(const std::vector<Cell*>& validCells) {
    // Filled completely before the sides are tested, so the order of the cells in the list does
    // not matter.
    std::set<std::pair<int, int>> taken;
    for (const Cell* cell : validCells) {
        if (cell != nullptr) {
            taken.emplace(cell->i, cell->j);
        }
    }
    static constexpr int kSides[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    for (const Cell* cell : validCells) {
        if (cell == nullptr) {
            continue;
        }
        // A side is border when the cell beyond it is not in the set. One lone cell gives four
        // nodes; two side by side give six, as their shared sides drop out.
        for (const auto& side : kSides) {
            if (!taken.contains({cell->i + side[0], cell->j + side[1]})) {
                const Vector3 normal(static_cast<float>(side[0]), 0.0f, static_cast<float>(side[1]));
                _fullPathNodes.emplace_back(cell->position + normal * cellRadius, normal);
            }
        }
    }
}

// Walks from node to node around the border until no next one is found, then starts another
// outline at the first unvisited node. Each node ends up in exactly one outline, and the first is
// not repeated at the end.
void UnitMoveRangeView::SortFullPathNodes() {
    const std::size_t count = _fullPathNodes.size();
    if (count == 0) {
        return;
    }
    std::vector<bool> visited(count, false);
    visited[0] = true;
    std::size_t current = 0;
    std::size_t outline = 0;
    const float r = cellRadius;
    // Squared distances are compared, so the default 0.25 means half a unit, well below the
    // roughly 1.77 between neighbouring targets at radius 1.25.
    auto near = [this](Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() < pointsSqrTolerance; };
    while (true) {
        if (_drawPaths.size() <= outline) {
            _drawPaths.resize(outline + 1);
        }
        const PathNode node = _fullPathNodes[current];
        _drawPaths[outline].push_back(node);
        const Vector3 n = node.normal;
        // The walking direction is the normal turned by a quarter, and q is the corner ahead. For
        // a cell at the origin with radius 1.25 and normal (1,0,0), the node is (1.25,0,0), q is
        // (1.25,0,-1.25), and the targets are (2.5,0,-1.25) for an inward corner, (1.25,0,-2.5)
        // straight on and (0,0,-1.25) round the cell's own corner.
        const Vector3 t(n.z, 0.0f, -n.x);
        const Vector3 q = node.position + t * r;
        const Vector3 targets[3] = {q + n * r, q + t * r, q - n * r};
        std::ptrdiff_t slots[3] = {-1, -1, -1};
        int matches = 0;
        for (std::size_t k = 0; k < count && matches < 3; ++k) {
            if (k == current || visited[k]) {
                continue;
            }
            for (int s = 0; s < 3; ++s) {
                if (near(_fullPathNodes[k].position, targets[s])) {
                    slots[s] = static_cast<std::ptrdiff_t>(k);
                    ++matches;
                    break;
                }
            }
        }
        // Stays negative when no target matches or exactly two do, and that ends the outline.
        std::ptrdiff_t next = -1;
        if (matches == 1) {
            for (const std::ptrdiff_t slot : slots) {
                if (slot >= 0) {
                    next = slot;
                    break;
                }
            }
        } else if (matches == 3) {
            // Two cells meeting at a corner: go round the current cell, never across the corner.
            const bool straightBack =
                slots[1] >= 0 && _fullPathNodes[static_cast<std::size_t>(slots[1])].normal == -n;
            next = straightBack ? slots[2] : slots[0];
        }
        if (next >= 0) {
            visited[static_cast<std::size_t>(next)] = true;
            current = static_cast<std::size_t>(next);
            continue;
        }
        // Holes inside the set and separate groups are reached here, each starting an outline of
        // its own.
        const auto unvisited = std::find(visited.begin(), visited.end(), false);
        if (unvisited == visited.end()) {
            return;
        }
        *unvisited = true;
        current = static_cast<std::size_t>(unvisited - visited.begin());
        ++outline;
    }
}

// Drops the middle of three successive nodes with equal normals, so a straight run keeps only its
// first and last. A row of three cells goes from eight nodes to six.
void UnitMoveRangeView::SimplifyPaths() {
    for (std::vector<PathNode>& path : _drawPaths) {
        std::size_t idx = 0;
        // The index stays put after an erase, so a long run shrinks node by node, and the modulo
        // lets a run continue across the end of the list.
        while (path.size() >= 5 && idx < path.size()) {
            const std::size_t count = path.size();
            const std::size_t b = (idx + 1) % count;
            const std::size_t c = (idx + 2) % count;
            if (SameNormal(path[idx].normal, path[b].normal) && SameNormal(path[b].normal, path[c].normal)) {
                path.erase(path.begin() + static_cast<std::ptrdiff_t>(b));
            } else {
                ++idx;
            }
        }
    }
}

void UnitMoveRangeView::RoundPaths() {
    // No arc points without a positive count: the corners stay sharp.
    if (arcPointsCount <= 0) {
        return;
    }
    const float step = 1.0f / static_cast<float>(arcPointsCount);
    if (!(step < 1.0f)) {
        return;
    }
    for (std::vector<PathNode>& path : _drawPaths) {
        std::size_t idx = 0;
        while (idx < path.size()) {
            const PathNode a = path[idx];
            const PathNode b = path[(idx + 1) % path.size()];
            // The centre shares one coordinate with each node. For a at (1.25,0,0) with normal
            // (1,0,0) and b at (0,0,-1.25) it is the origin, the cell's own centre. It is set at
            // height zero, so the arcs expect cell positions at that height.
            const Vector3 centre = a.normal.x != 0.0f ? Vector3(b.position.x, 0.0f, a.position.z)
                                                      : Vector3(a.position.x, 0.0f, b.position.z);
            std::size_t insertAt = idx + 1;
            // The default count of 5 steps by 0.2 and inserts four points, at 0.2, 0.4, 0.6 and
            // 0.8. Normalizing pushes each from the chord out to the arc.
            for (float t = step; t < 1.0f; t += step) {
                const Vector3 towards = (a.position - centre) * (1.0f - t) + (b.position - centre) * t;
                path.insert(path.begin() + static_cast<std::ptrdiff_t>(insertAt),
                            PathNode(centre + towards.normalized() * cellRadius, Vector3{}));
                ++insertAt;
            }
            // Jumps past the inserted points, so a and b are always original nodes; the centre
            // depends on a's normal, which inserted points lack.
            idx = insertAt;
        }
    }
}

void UnitMoveRangeView::ApplyPaths() {
    for (std::size_t k = 0; k < _drawPaths.size(); ++k) {
        // Line k belongs to outline k, and the pool grows only when there are more outlines than
        // ever before.
        while (_borderViews.size() < k + 1) {
            Platform::GameObject* made = nullptr;
            if (lineTemplate) {
                made = &engine().Instantiate(*lineTemplate, &transform());
            } else {
                made = &engine().CreateObject("MoveRangeLine");
                made->SetParent(&gameObject());
            }
            Platform::LineRenderer* line = made->GetComponent<Platform::LineRenderer>();
            if (line == nullptr) {
                line = &made->AddComponent<Platform::LineRenderer>();
            }
            _borderViews.emplace_back(line);
        }
        Platform::LineRenderer* line = _borderViews[k].Get();
        if (line == nullptr) {
            continue;  // its object was destroyed from outside
        }
        const std::vector<PathNode>& path = _drawPaths[k];
        line->SetPositionCount(static_cast<int>(path.size()));
        for (std::size_t m = 0; m < path.size(); ++m) {
            line->SetPosition(static_cast<int>(m), path[m].position + yOffset);
        }
        line->gameObject().SetActive(true);
        line->Simplify(pathTolerance);
    }
}

void UnitMoveRangeView::ApplyMarkers() {
    std::size_t n = 0;
    for (const std::vector<PathNode>& path : _drawPaths) {
        for (const PathNode& node : path) {
            if (_pathMarkers.size() < n + 1) {
                Platform::GameObject& made = markerTemplate
                                                 ? engine().Instantiate(*markerTemplate, &transform())
                                                 : engine().CreateObject("MoveRangeMarker");
                if (!markerTemplate) {
                    made.SetParent(&gameObject());
                }
                _pathMarkers.emplace_back(&made);
            }
            // A marker that is gone still uses up its index, so the other nodes keep theirs.
            // Markers sit at the bare node position, without yOffset.
            if (Platform::GameObject* marker = _pathMarkers[n].Get()) {
                marker->SetActive(true);
                marker->transform().SetPosition(node.position);
            }
            ++n;
        }
    }
}

}  // namespace BrasskeepClient
