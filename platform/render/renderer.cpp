/*
 * Gives a renderer its own material copies on demand and works out its flat colour. Copies replace
 * the shared entries in sharedMaterials, while owned_ remembers which entries are copies.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <utility>

namespace Platform {

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    // Drops records of freed copies, so the list does not grow as materials are replaced.
    std::erase_if(owned_, [](const std::weak_ptr<Material>& w) { return w.expired(); });
    for (std::size_t slot = 0; slot < sharedMaterials.size(); ++slot) {
        std::shared_ptr<Material>& m = sharedMaterials[slot];
        if (m != nullptr && !OwnsMaterial(slot)) {
            m = std::make_shared<Material>(*m);
            owned_.push_back(m);
        }
    }
    return sharedMaterials;
}

std::shared_ptr<Material> Renderer::material() {
    // materials() must run first: it puts the copy in the front slot that is then returned.
    return materials().empty() ? nullptr : sharedMaterials.front();
}

// owned_ is kept, so a copy put back here is still recognised and not copied again.
void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
    sharedMaterials = std::move(materials);
}

bool Renderer::OwnsMaterial(std::size_t slot) const {
    if (slot >= sharedMaterials.size() || sharedMaterials[slot] == nullptr) {
        return false;
    }
    const std::shared_ptr<Material>& m = sharedMaterials[slot];
    return std::any_of(owned_.begin(), owned_.end(), [&](const std::weak_ptr<Material>& w) {
        // Neither ordering before the other means both pointers share one control block.
        return !w.owner_before(m) && !m.owner_before(w);
    });
}

Color Renderer::FlatColor() const {
    const Material* m = sharedMaterials.empty() ? nullptr : sharedMaterials.front().get();
    return m != nullptr ? m->color : Color::white();
}

Color SpriteRenderer::FlatColor() const {
    const Color m = Renderer::FlatColor();
    return {m.r * color.r, m.g * color.g, m.b * color.b, m.a * color.a};
}

}  // namespace Platform
