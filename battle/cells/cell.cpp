/*
 * Ties a scene tile to its rules cell and decides whether and with which material the tile is
 * drawn. SetData installs the listener and copies the current state; from then on the rules cell
 * pushes changes into the mirror. SetMaterial records the highlight, hands the material to the
 * renderer and ends in SetVisible, which weighs the request against the busy flag. A busy change
 * therefore shows only at the next SetMaterial or SetVisibleGrid call. AddNeighbour links one way,
 * so both cells must add each other.
 */
#include "battle/cells/cell.h"

#include <algorithm>

#include "battle/cells/material_manager.h"
#include "foundation/core/log.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

namespace {

bool IsTargetHighlight(Cell::Materials matId) {
    const int v = static_cast<int>(matId);
    // Relies on the order of the enum: values 5 to 9 pass, while TargetRange (10) and
    // ExtendedRange (11) do not.
    return v >= static_cast<int>(Cell::Materials::TargetNormal) &&
           v <= static_cast<int>(Cell::Materials::TargetRadiusFriend);
}

}  // namespace

void Cell::Awake() {
    position = transform().position();
    SetVisible(false, false);
}

void Cell::OnDestroy() {
    // Unbinds first, so the rules cell no longer points at a dying listener.
    SetData(nullptr);
    for (const Platform::ObjectRef<Cell>& n : neighbours) {
        if (Cell* other = n.Get()) {
            other->RemoveNeighbour(this);
        } else {
            BrasskeepServer::Log::Debug("Cell null neighbour " + gameObject().name() + " Apllication " +
                                        engine().scenes().GetActiveScene().name());
        }
    }
}

void Cell::SetData(BrasskeepServer::CellData* data) {
    // Another tile may have become the listener since, and its binding must not be cut.
    if (data_ != nullptr && data_->GetListener() == this) {
        data_->SetListener(nullptr);
    }
    data_ = data;
    if (data_ == nullptr) {
        return;
    }
    data_->SetListener(this);
    // The listener hears only of later changes, so the present state is copied once here.
    isBusy = data_->IsBusy();
    coverType = data_->GetCoverType();
    canJumpOver = data_->CanJumpOver();
}

void Cell::SetMaterial(Materials matId, bool alwaysShowBusy) {
    const MaterialManager* manager = MaterialManager::IsExists() ? MaterialManager::Instance() : nullptr;
    const std::shared_ptr<Platform::Material>* material = manager != nullptr ? manager->Find(matId) : nullptr;
    if (matId == Materials::None && (material == nullptr || *material == nullptr)) {
        SetVisible(false, false);
    }
    const int v = static_cast<int>(matId);
    // An id outside the range keeps the previous material and id, yet the visibility step below
    // still runs.
    if (v >= static_cast<int>(Materials::None) && v <= static_cast<int>(Materials::ExtendedRange)) {
        materialId_ = matId;
        material_ = material != nullptr ? material->get() : nullptr;
        if (auto* renderer = FindRenderer()) {
            // Leaves exactly one entry, null when there is no material; ShowsCleared checks for
            // just that.
            renderer->sharedMaterials.assign(1, material != nullptr ? *material : nullptr);
        }
    }
    if (matId != Materials::None || visibleGrid) {
        SetVisible(true, alwaysShowBusy || IsTargetHighlight(matId));
    } else {
        SetVisible(false, false);
    }
}

Platform::Renderer* Cell::FindRenderer() {
    const std::uint64_t stamp = gameObject().componentsStamp();
    // A search that found nothing is remembered too, so a tile without a renderer is not searched
    // again until its components change.
    if (stamp != searchedAt_) {
        renderer_ = Platform::ObjectRef<Platform::Renderer>(GetComponent<Platform::Renderer>());
        searchedAt_ = stamp;
    }
    return renderer_.Get();
}

void Cell::SetVisibleGrid(bool value) {
    visibleGrid = value;
    // Repainting with None also drops any highlight the tile was showing.
    SetMaterial(Materials::None, false);
}

void Cell::SetVisible(bool visible, bool showBusy) {
    // A busy tile is drawn only if showBusy is set. The result is kept even without a renderer, so
    // IsDrawn still answers.
    drawn_ = visible && (showBusy || !isBusy);
    if (auto* renderer = FindRenderer()) {
        renderer->SetEnabled(drawn_);
    }
}

bool Cell::CanBeNeighbour(Platform::Vector3 a, Platform::Vector3 b, float size) {
    const Platform::Vector3 d = a - b;
    // Compares squares, so no root is needed. With size 1 the limit is 2: a diagonal tile gives 1
    // + 1 = 2 and passes, one two tiles away gives 4 and fails. Height counts as well.
    return d.x * d.x + d.y * d.y + d.z * d.z <= 2.0f * size * size;
}

bool Cell::CanBeNeighbour(const Cell* cell) const {
    return cell != nullptr && cell != this && CanBeNeighbour(position, cell->position, size);
}

bool Cell::IsInside(Platform::Vector3 pos) const {
    const float half = size / 2.0f;
    // Height is ignored and the edges are excluded: a tile of size 1 at x = 3 takes x between 2.5
    // and 3.5, but neither end.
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
    // Matches the object itself, unlike IsNeighbour, which compares column and row.
    std::erase_if(neighbours, [cell](const Platform::ObjectRef<Cell>& n) { return n.Get() == cell; });
}

bool Cell::IsNeighbour(const Cell* cell) const {
    if (cell == nullptr) {
        return false;
    }
    return std::any_of(neighbours.begin(), neighbours.end(), [cell](const Platform::ObjectRef<Cell>& n) {
        // The null test comes first because a destroyed neighbour has no coordinates to read.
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
