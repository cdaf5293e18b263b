#pragma once
// Light probes: points of the scene that each hold second-order spherical harmonics, 27 floats
// ordered by basis function, each as red, green and blue. The set's baked coefficients are what
// it was made with; `LightProbeGroup` gives a scene its set.

#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace Platform {

struct SphericalHarmonicsL2 {
    static constexpr int kCoefficients = 27;
    std::array<float, kCoefficients> coefficients{};

    // channel 0 red, 1 green, 2 blue; basis 0..8.
    float& at(int channel, int basis) { return coefficients[static_cast<std::size_t>(basis * 3 + channel)]; }
    float at(int channel, int basis) const {
        return coefficients[static_cast<std::size_t>(basis * 3 + channel)];
    }
    friend bool operator==(const SphericalHarmonicsL2&, const SphericalHarmonicsL2&) = default;
};

class LightProbes {
  public:
    std::vector<Vector3> positions;
    std::vector<SphericalHarmonicsL2> bakedProbes;  // one per position

    int count() const { return static_cast<int>(positions.size()); }
    // The baked coefficients of every probe, one after the other.
    std::vector<float> BakedCoefficients() const;
    // Takes count() * 27 floats; throws std::invalid_argument for another count.
    void SetBakedCoefficients(const std::vector<float>& coefficients);
};

class LightProbeGroup : public Component {
  public:
    // Shared with whatever keeps the scene's probe set (render settings, effects).
    std::shared_ptr<LightProbes> probes = std::make_shared<LightProbes>();
};

// A probe as an array of 27 numbers in the scene format.
void ReadJsonValue(const nlohmann::json& j, SphericalHarmonicsL2& out);

}  // namespace Platform
