/*
 * Maps between world positions and grid slots for the level's tiles. BuildMap sizes map_ from the
 * two counts and files every Cell it finds; cells_ also keeps those that got no slot. The lookups
 * end in GetCell, which checks bounds first. BuildMap and FindCell share ToIndex, so a tile is
 * looked up by the same rounding that placed it. RegisterCellTypes gives the scene loader the
 * fields it may fill.
 */
#include "battle/cells/cell_map.h"

#include "battle/cells/material_manager.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/scene/component_types.h"

namespace BrasskeepClient {

// Only the numbers change here. Bounds and row stride follow them at once, but map_ keeps its old
// length until BuildMap runs, so rebuild before any lookup.
void CellMap::Setup(int numX, int numZ, float size) {
    cellNumX = numX;
    cellNumZ = numZ;
    cellSize = size;
}

void CellMap::BuildMap() {
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    // Assigning also drops the handles of an earlier build.
    map_.assign(
        static_cast<std::size_t>(std::max(cellNumX, 0)) * static_cast<std::size_t>(std::max(cellNumZ, 0)),
        {});
    const std::vector<Cell*> found = engine().FindObjectsOfType<Cell>();
    cells_.assign(found.begin(), found.end());
    for (Cell* cell : found) {
        if (!(cellSize > 0.0f)) {
            // No size, no place for any tile: every one is out of the grid.
            BrasskeepServer::Log::Error("Cell out of bound : " + cell->gameObject().name());
            continue;
        }
        // With cellSize 2 and cellNumZ 10, a tile at x 5, z 7 gets i 2 and j 3, so slot 2 * 10 + 3
        // = 23. If two tiles share a slot, the later one holds it.
        const int i = ToIndex(cell->position.x);
        const int j = ToIndex(cell->position.z);
        if (OutOfMap(i, j)) {
            BrasskeepServer::Log::Error("Cell out of bound : " + cell->gameObject().name());
            continue;
        }
        map_[static_cast<std::size_t>(i) * static_cast<std::size_t>(cellNumZ) + static_cast<std::size_t>(j)] =
            cell;
        // The low byte equals the index for 0 to 255. CalculateUnitPosition counts on from these
        // two numbers.
        cell->i = i & 0xFF;
        cell->j = j & 0xFF;
    }
}

bool CellMap::OutOfMap(int i, int j) const {
    return i < 0 || j < 0 || i >= cellNumX || j >= cellNumZ;
}

Cell* CellMap::GetCell(int i, int j) const {
    // The empty test covers counts that are set while no map has been built yet.
    if (OutOfMap(i, j) || map_.empty()) {
        return nullptr;
    }
    return map_[static_cast<std::size_t>(i) * static_cast<std::size_t>(cellNumZ) +
                static_cast<std::size_t>(j)]
        .Get();
}

int CellMap::ToIndex(float coordinate) const {
    // The negated comparison turns away a NaN size as well as zero and negative ones.
    if (!(cellSize > 0.0f)) {
        return -1;
    }
    const float index = coordinate / cellSize;
    // Truncated toward zero; what no int holds (or NaN) lies outside every grid.
    if (!(index > -2147483648.0f && index < 2147483648.0f)) {
        return -1;
    }
    // With cellSize 2, coordinate 5 gives 2 and -1 gives 0, so a point less than one cell below
    // the origin still counts as the first column or row.
    return static_cast<int>(index);
}

Cell* CellMap::FindCell(Platform::Vector3 position) const {
    return GetCell(ToIndex(position.x), ToIndex(position.z));
}

bool CellMap::IsExist(int i, int j) const {
    return GetCell(i, j) != nullptr;
}

bool CellMap::IsExistAndCanJumpOver(int i, int j) const {
    const Cell* cell = GetCell(i, j);
    return cell != nullptr && cell->canJumpOver;
}

bool CellMap::IsShootable(int i, int j) const {
    const Cell* cell = GetCell(i, j);
    return cell == nullptr || cell->IsShootable();
}

void CellMap::UpdateGrid() {
    // Done after every action, while only the few cells an action lit changed: a cell already
    // cleared is left as it is. The manager is looked up as SetMaterial would, on the first cell.
    bool looked = false;
    const std::shared_ptr<Platform::Material>* none = nullptr;
    for (const Platform::ObjectRef<Cell>& ref : cells_) {
        Cell* cell = ref.Get();
        if (cell == nullptr) {
            continue;
        }
        if (!looked) {
            looked = true;
            if (MaterialManager::IsExists()) {
                none = MaterialManager::Instance()->Find(Cell::Materials::None);
            }
        }
        cell->visibleGrid = false;
        if (!cell->ShowsCleared(none)) {
            cell->SetMaterial(Cell::Materials::None, false);
        }
    }
}

Platform::Vector3 CellMap::CalculateUnitPosition(int unitSize, const Cell& cell) const {
    if (unitSize <= 1) {
        return cell.position;
    }
    // A size 2 unit on cell (3, 4) ends on (4, 5); centres (3.5, 4.5) and (4.5, 5.5) put it at (4,
    // 5).
    const Cell* last = GetCell(cell.i + unitSize - 1, cell.j + unitSize - 1);
    if (last == nullptr) {
        return cell.position;
    }
    return (cell.position + last->position) * 0.5f;
}

void RegisterCellTypes(Platform::ComponentTypes& types) {
    using Platform::Field;
    // Entries name objects by path, so the list is filled by deferred callbacks and not while the
    // array is read. A path that resolves to null adds nothing.
    Platform::FieldBinding<Cell> neighbours{
        "neighbours", [](Cell& self, const nlohmann::json& j, Platform::FieldContext& context) {
            if (!j.is_array()) {
                throw std::invalid_argument("expected an array of {\"ref\": \"path\"}");
            }
            self.neighbours.clear();
            self.neighbours.reserve(j.size());
            // The references are resolved before the file's objects can go (none is live yet), so
            // the cell is held bare: a handle would make each of a grid's thousands of
            // references allocate.
            Cell* owner = &self;
            for (const nlohmann::json& item : j) {
                const auto ref = item.is_object() ? item.find("ref") : item.end();
                if (!item.is_object() || ref == item.end() || !ref->is_string()) {
                    throw std::invalid_argument("expected {\"ref\": \"path\"}");
                }
                context.Defer(ref->get_ref<const std::string&>(), [owner](Platform::GameObject* o) {
                    if (o != nullptr) {
                        owner->neighbours.emplace_back(o->GetComponent<Cell>());
                    }
                });
            }
        }};
    types.Register<Cell>("Cell",
                         {Field("visibleGrid", &Cell::visibleGrid), Field("size", &Cell::size), neighbours});
    types.Register<MaterialManager>("MaterialManager", {});
    types.Register<CellMap>("CellMap",
                            {Field("cellSize", &CellMap::cellSize), Field("cellNumX", &CellMap::cellNumX),
                             Field("cellNumZ", &CellMap::cellNumZ)});
}

}  // namespace BrasskeepClient
