/*
 * Keeps a table of 32 layer names, indexed by number, and turns names into numbers and bit masks.
 */
#include "platform/scene/layers.h"

#include <stdexcept>

namespace Platform {

LayerTable::LayerTable() {
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[4] = "Water";
    names_[5] = "UI";
}

void LayerTable::Define(int layer, std::string name) {
    if (layer < 0 || layer > 31) {
        throw std::out_of_range("Layer number must be 0 to 31: " + std::to_string(layer));
    }
    names_[static_cast<std::size_t>(layer)] = std::move(name);
}

int LayerTable::NameToLayer(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        // Unnamed slots are skipped, so asking for an empty name gives -1 and not the first free
        // slot. Of duplicates, the lowest number wins.
        if (!names_[i].empty() && names_[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const std::string& LayerTable::LayerToName(int layer) const {
    // Static, so the returned reference stays valid after the call.
    static const std::string none;
    return layer >= 0 && layer < 32 ? names_[static_cast<std::size_t>(layer)] : none;
}

int LayerTable::GetMask(std::initializer_list<std::string_view> names) const {
    int mask = 0;
    for (std::string_view n : names) {
        const int layer = NameToLayer(n);
        if (layer >= 0) {
            // {"Default", "UI"} gives 1 | 32 = 33.
            mask |= 1 << layer;
        }
    }
    return mask;
}

}  // namespace Platform
