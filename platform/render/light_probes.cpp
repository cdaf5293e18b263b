/*
 * Converts a probe set between its structured form and one flat run of floats, and reads single
 * probes from JSON. Both directions use the same layout, 27 floats a probe in probe order, so what
 * BakedCoefficients returns can go back into SetBakedCoefficients as long as there is one baked
 * probe per position.
 */
#include "platform/render/light_probes.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace Platform {

std::vector<float> LightProbes::BakedCoefficients() const {
    std::vector<float> all;
    all.reserve(bakedProbes.size() * SphericalHarmonicsL2::kCoefficients);
    for (const SphericalHarmonicsL2& probe : bakedProbes) {
        all.insert(all.end(), probe.coefficients.begin(), probe.coefficients.end());
    }
    return all;
}

void LightProbes::SetBakedCoefficients(const std::vector<float>& coefficients) {
    const std::size_t expected = positions.size() * SphericalHarmonicsL2::kCoefficients;
    if (coefficients.size() != expected) {
        throw std::invalid_argument(std::to_string(positions.size()) + " light probes take " +
                                    std::to_string(expected) + " coefficients, not " +
                                    std::to_string(coefficients.size()));
    }
    // The count was checked first, so a wrong one throws with the old probes still in place.
    bakedProbes.assign(positions.size(), {});
    for (std::size_t k = 0; k < coefficients.size(); ++k) {
        // Float 30 goes to probe 30 / 27 = 1, coefficient 30 % 27 = 3, which is red of basis 1.
        bakedProbes[k / SphericalHarmonicsL2::kCoefficients]
            .coefficients[k % SphericalHarmonicsL2::kCoefficients] = coefficients[k];
    }
}

void ReadJsonValue(const nlohmann::json& j, SphericalHarmonicsL2& out) {
    if (!j.is_array() || j.size() != SphericalHarmonicsL2::kCoefficients) {
        throw std::invalid_argument("expected an array of 27 numbers");
    }
    for (std::size_t k = 0; k < j.size(); ++k) {
        if (!j[k].is_number()) {
            throw std::invalid_argument("expected an array of 27 numbers");
        }
        out.coefficients[k] = j[k].get<float>();
    }
}

}  // namespace Platform
