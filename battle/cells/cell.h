#pragma once
// The scene side of one grid cell: a floor tile's component. It knows where it stands, its size,
// the tiles next to it (linked at authoring time, cell_generator.h) and, once the map is built,
// its column and row. Bound to the rules' cell of the client level (SetData), it mirrors that
// cell's busy, cover and jump-over state as the rules change them, and it shows one highlight
// material from the scene's MaterialManager at a time.
//
// The binding is a look both ways: the rules cell points at this component as its listener. The
// cell takes itself off when it dies; whoever destroys the level first unbinds its cells with
// SetData(nullptr), so neither side is left pointing at the other.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/gamedata/battle/battle_types.h"
#include "platform/math/vector.h"
#include "platform/render/renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "rules/cells/cell_data.h"

namespace Platform {
class Renderer;
struct Material;
}  // namespace Platform

namespace BrasskeepClient {

class Cell : public Platform::Component, public BrasskeepServer::CellData::IListener {
  public:
    // The highlight states; a value outside them applies no material.
    enum class Materials : int {
        None = 0,
        MoveNear = 1,
        MoveFar = 2,
        MoveSelected = 3,
        MoveEnd = 4,
        TargetNormal = 5,
        TargetSelected = 6,
        TargetSelectedFriend = 7,
        TargetRadius = 8,
        TargetRadiusFriend = 9,
        TargetRange = 10,
        ExtendedRange = 11,
    };

    bool visibleGrid = false;
    Platform::Vector3 position;  // the tile's centre; taken from the object when it wakes
    float size = 1.0f;
    std::vector<Platform::ObjectRef<Cell>> neighbours;
    bool isBusy = false;
    BrasskeepServer::CoverType coverType = BrasskeepServer::CoverType::None;
    bool canJumpOver = true;
    int i = 0;
    int j = 0;

    void Awake() override;
    void OnDestroy() override;

    BrasskeepServer::CellData* data() const { return data_; }
    // Binds the rules cell (null unbinds): this cell becomes its listener and copies its state.
    void SetData(BrasskeepServer::CellData* data);

    // CellData::IListener: the mirror follows at once; nothing is repainted.
    void SetBusy(bool busy) override { isBusy = busy; }
    void SetCanJumpOver(bool value) override { canJumpOver = value; }
    void SetCoverType(BrasskeepServer::CoverType value) override { coverType = value; }

    // Target highlights show on busy cells; the others only when alwaysShowBusy asks for it.
    void SetMaterial(Materials matId, bool alwaysShowBusy);
    void SetVisibleGrid(bool value);
    // Whether the tile is drawn now, and with which material (null: none given yet).
    bool IsDrawn() const { return drawn_; }
    const Platform::Material* CurrentMaterial() const { return material_; }
    Materials CurrentMaterialId() const { return materialId_; }
    // Whether SetMaterial(None, false) without the grid look would leave everything as it is: no
    // highlight, not drawn, and a renderer (if any) off with `none` (the manager's, or null) alone.
    // Inline: asked of every cell after every action.
    bool ShowsCleared(const std::shared_ptr<Platform::Material>* none) {
        const Platform::Material* material = none != nullptr ? none->get() : nullptr;
        if (visibleGrid || drawn_ || materialId_ != Materials::None || material_ != material) {
            return false;
        }
        const Platform::Renderer* renderer =
            gameObject().componentsStamp() == searchedAt_ ? renderer_.Get() : FindRenderer();
        return renderer == nullptr || (!renderer->enabled() && renderer->sharedMaterials.size() == 1 &&
                                       renderer->sharedMaterials.front().get() == material);
    }

    bool IsShootable() const { return coverType != BrasskeepServer::CoverType::Full; }
    // One of the eight tiles of equal size around this one (or this one's twin at the same place).
    static bool CanBeNeighbour(Platform::Vector3 a, Platform::Vector3 b, float size);
    bool CanBeNeighbour(const Cell* cell) const;
    bool IsInside(Platform::Vector3 pos) const;
    void AddNeighbour(Cell* cell);
    void RemoveNeighbour(const Cell* cell);
    bool IsNeighbour(const Cell* cell) const;
    bool HasNullNeighbours() const;
    void RemoveNullNeighbours();

  private:
    // GetComponent<Renderer>, searched again only once the object's components changed: a grid's cells are
    // drawn anew after every action, and a search of the object's components each time is most of that.
    Platform::Renderer* FindRenderer();

    void SetVisible(bool visible, bool showBusy);

    BrasskeepServer::CellData* data_ = nullptr;
    const Platform::Material* material_ = nullptr;
    Materials materialId_ = Materials::None;
    bool drawn_ = false;
    Platform::ObjectRef<Platform::Renderer> renderer_;
    std::uint64_t searchedAt_ = 0;  // the object's components stamp when renderer_ was found
};

}  // namespace BrasskeepClient
