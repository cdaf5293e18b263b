#include "battle/cells/cell.h"

#include <algorithm>

#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

void Cell::Awake() {
    position = transform().position();
}

void Cell::OnDestroy() {
    for (const Platform::ObjectRef<Cell>& n : neighbours) {
        if (Cell* other = n.Get()) {
            other->RemoveNeighbour(this);
        } else {
            BrasskeepServer::Log::Debug("Cell null neighbour " + gameObject().name() + " Apllication " +
                                        engine().scenes().GetActiveScene().name());
        }
    }
}

bool Cell::CanBeNeighbour(Platform::Vector3 a, Platform::Vector3 b, float size) {
    const Platform::Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z <= 2.0f * size * size;
}

bool Cell::CanBeNeighbour(const Cell* cell) const {
    return cell != nullptr && cell != this && CanBeNeighbour(position, cell->position, size);
}

bool Cell::IsInside(Platform::Vector3 pos) const {
    const float half = size / 2.0f;
    return pos.x > position.x - half && pos.x < position.x + half && pos.z > position.z - half &&
           pos.z < position.z + half;
}

void Cell::AddNeighbour(Cell* cell) {
    if (cell == nullptr || cell == this || IsNeighbour(cell)) {
        return;
    }
    neighbours.emplace_back(cell);
}

void Cell::RemoveNeighbour(const Cell* cell) {
    std::erase_if(neighbours, [cell](const Platform::ObjectRef<Cell>& n) { return n.Get() == cell; });
}

bool Cell::IsNeighbour(const Cell* cell) const {
    if (cell == nullptr) {
        return false;
    }
    return std::any_of(neighbours.begin(), neighbours.end(), [cell](const Platform::ObjectRef<Cell>& n) {
        return n.Get() != nullptr && n->i == cell->i && n->j == cell->j;
    });
}

bool Cell::HasNullNeighbours() const {
    return std::any_of(neighbours.begin(), neighbours.end(),
                       [](const Platform::ObjectRef<Cell>& n) { return n.IsDestroyed(); });
}

void Cell::RemoveNullNeighbours() {
    std::erase_if(neighbours, [](const Platform::ObjectRef<Cell>& n) { return n.IsDestroyed(); });
}

}  // namespace BrasskeepClient
