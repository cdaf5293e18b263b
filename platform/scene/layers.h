#pragma once
// Layer names by number (0 to 31). The engine's built-in layers are defined from the start; the
// game defines its own (e.g. "Cell", "Units") at start-up.

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Platform {

class LayerTable {
  public:
    LayerTable();
    // Throws std::out_of_range for a number outside 0..31.
    void Define(int layer, std::string name);
    // -1 for an unknown name.
    int NameToLayer(std::string_view name) const;
    const std::string& LayerToName(int layer) const;
    // The mask of the named layers; unknown names add nothing.
    int GetMask(std::initializer_list<std::string_view> names) const;

    static constexpr int DEFAULT = 0;
    static constexpr int IGNORE_RAYCAST = 2;
    static constexpr int DEFAULT_RAYCAST_LAYERS = ~(1 << IGNORE_RAYCAST);

  private:
    std::array<std::string, 32> names_;
};

}  // namespace Platform
