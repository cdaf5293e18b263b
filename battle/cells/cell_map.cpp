#include "battle/cells/cell_map.h"

#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/scene/component_types.h"

namespace BrasskeepClient {

void CellMap::Setup(int numX, int numZ, float size) {
    cellNumX = numX;
    cellNumZ = numZ;
    cellSize = size;
}

void CellMap::BuildMap() {
    map_.assign(
        static_cast<std::size_t>(std::max(cellNumX, 0)) * static_cast<std::size_t>(std::max(cellNumZ, 0)),
        {});
    cells_ = engine().FindObjectsOfType<Cell>();
    for (Cell* cell : cells_) {
        const int i = static_cast<int>(cell->position.x / cellSize);
        const int j = static_cast<int>(cell->position.z / cellSize);
        if (OutOfMap(i, j)) {
            BrasskeepServer::Log::Error("Cell out of bound : " + cell->gameObject().name());
            break;
        }
        map_[static_cast<std::size_t>(i) * static_cast<std::size_t>(cellNumZ) + static_cast<std::size_t>(j)] =
            cell;
        cell->i = i & 0xFF;
        cell->j = j & 0xFF;
    }
}

bool CellMap::OutOfMap(int i, int j) const {
    return i < 0 || j < 0 || i >= cellNumX || j >= cellNumZ;
}

Cell* CellMap::GetCell(int i, int j) const {
    if (OutOfMap(i, j) || map_.empty()) {
        return nullptr;
    }
    return map_[static_cast<std::size_t>(i) * static_cast<std::size_t>(cellNumZ) +
                static_cast<std::size_t>(j)]
        .Get();
}

Cell* CellMap::FindCell(Platform::Vector3 position) const {
    return GetCell(static_cast<int>(position.x / cellSize), static_cast<int>(position.z / cellSize));
}

bool CellMap::IsExist(int i, int j) const {
    return GetCell(i, j) != nullptr;
}

void RegisterCellTypes(Platform::ComponentTypes& types) {
    using Platform::Field;
    Platform::FieldBinding<Cell> neighbours{
        "neighbours", [](Cell& self, const nlohmann::json& j, Platform::FieldContext& context) {
            if (!j.is_array()) {
                throw std::invalid_argument("expected an array of {\"ref\": \"path\"}");
            }
            self.neighbours.clear();
            const Platform::ObjectRef<Cell> owner(&self);
            for (const nlohmann::json& item : j) {
                if (!item.is_object() || !item.contains("ref") || !item["ref"].is_string()) {
                    throw std::invalid_argument("expected {\"ref\": \"path\"}");
                }
                context.Defer(item["ref"].get<std::string>(), [owner](Platform::GameObject* o) {
                    if (Cell* cell = owner.Get(); cell != nullptr && o != nullptr) {
                        cell->neighbours.emplace_back(o->GetComponent<Cell>());
                    }
                });
            }
        }};
    types.Register<Cell>("Cell",
                         {Field("visibleGrid", &Cell::visibleGrid), Field("size", &Cell::size), neighbours});
    types.Register<CellMap>("CellMap",
                            {Field("cellSize", &CellMap::cellSize), Field("cellNumX", &CellMap::cellNumX),
                             Field("cellNumZ", &CellMap::cellNumZ)});
}

}  // namespace BrasskeepClient
