#pragma once
// Rendering records, as far as the game reads them: a renderer lists its shared materials, a
// material its main texture. Nothing is drawn; a texture notes when its size was first asked for,
// which is when a real engine would have to have it loaded.

#include <memory>
#include <vector>

#include "platform/math/geometry.h"
#include "platform/scene/component.h"

namespace Platform {

class Texture {
  public:
    Texture(int width, int height) : width_(width), height_(height) {}
    int width() const {
        loaded_ = true;
        return width_;
    }
    int height() const {
        loaded_ = true;
        return height_;
    }
    bool isLoaded() const { return loaded_; }

  private:
    int width_;
    int height_;
    mutable bool loaded_ = false;
};

struct Material {
    std::shared_ptr<Texture> mainTexture;  // shared by every material that uses it
    Color color = Color::white();
};

class Renderer : public Component {
  public:
    // Shared with other renderers, as materials are; an entry may be empty.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
};

}  // namespace Platform
