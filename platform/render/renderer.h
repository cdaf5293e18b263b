#pragma once
// Renderers: what an object shows and with which materials. `sharedMaterials` may be shared with
// other renderers; `materials()` gives the renderer its own copies, made from the shared ones on
// first use (one copy per slot, once), which from then on are its shared materials too. Only the
// renderer's shape, its first material's colour and its sorting reach a picture
// (render/rasterizer.h); every other property is kept for the game to read back.

#include <memory>
#include <vector>

#include "platform/math/geometry.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace Platform {

// The shapes a picture draws, in the object's local space: a unit cube, a sphere of diameter 1,
// a capsule of height 2 and radius 0.5 along y, and a unit square in the x-y plane.
enum class PrimitiveShape { None = 0, Box = 1, Sphere = 2, Capsule = 3, Quad = 4 };

class Renderer : public Component {
  public:
    Renderer() = default;

    // Shared with other renderers, as materials are; an entry may be empty.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    PrimitiveShape shape = PrimitiveShape::None;
    // Among surfaces at the same depth, the higher layer, then the higher order, is drawn on top.
    int sortingLayerID = 0;
    int sortingOrder = 0;

    // The first shared material, or none.
    std::shared_ptr<Material> sharedMaterial() const {
        return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
    }
    void SetSharedMaterial(std::shared_ptr<Material> material) {
        sharedMaterials.assign(1, std::move(material));
    }
    // This renderer's own material instances; an empty slot stays empty.
    const std::vector<std::shared_ptr<Material>>& materials();
    std::shared_ptr<Material> material();
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials);
    // Whether a slot's material is this renderer's own instance.
    bool OwnsMaterial(std::size_t slot) const;

    // The colour a picture shows: the first material's main colour (white without one).
    virtual Color FlatColor() const;

    // A copied renderer shares its source's materials but owns none of them.
    Renderer(const Renderer& other)
        : Component(other),
          sharedMaterials(other.sharedMaterials),
          shape(other.shape),
          sortingLayerID(other.sortingLayerID),
          sortingOrder(other.sortingOrder) {}

  private:
    // Weak, so a freed instance's place cannot be mistaken for a new material's.
    std::vector<std::weak_ptr<Material>> owned_;
};

class MeshRenderer : public Renderer {};

class SkinnedMeshRenderer : public Renderer {};

// A flat picture: a square in the x-y plane of `size`, tinted by `color`.
class SpriteRenderer : public Renderer {
  public:
    SpriteRenderer() { shape = PrimitiveShape::Quad; }
    Color color = Color::white();
    Vector2 size{1.0f, 1.0f};
    Color FlatColor() const override;
};

}  // namespace Platform
