/*
 * Picks an id by laying the positive weights end to end and finding the stretch a single draw
 * lands in. The pointer overload only rejects null and forwards to the reference one.
 */
#include "foundation/core/probability_utils.h"

#include <cstdint>
#include <limits>
#include <string>

namespace BrasskeepServer {

int ProbabilityUtils::GetRandomObjectAccordingProbability(const ProbabilityMap& probabilityMap,
                                                          int defaultId) {
    // Summed wide: a 32-bit total could wrap and hand the draws to the wrong ids.
    int64_t sum = 0;
    for (const auto& [id, weight] : probabilityMap) {
        if (weight > 0) {
            sum += weight;
        }
    }
    if (sum <= 0) {
        return defaultId;
    }
    if (sum > std::numeric_limits<int>::max()) {
        throw std::overflow_error("Probability weights add up to " + std::to_string(sum) +
                                  ", more than a draw can cover");
    }
    // With weights 2, 0 and 3 the sum is 5: a draw of 0 or 1 gives the first id, because the
    // running total 2 exceeds it, and 2 to 4 give the third.
    const int r = GameUtils::Random(static_cast<int>(sum));
    int64_t total = 0;
    int lastId = defaultId;
    for (const auto& [id, weight] : probabilityMap) {
        if (weight <= 0) {
            continue;
        }
        total += weight;
        if (total > r) {
            return id;
        }
        lastId = id;
    }
    // Reached only if r is not below the sum; the last id with a positive weight then takes the
    // draw.
    return lastId;
}

int ProbabilityUtils::GetRandomObjectAccordingProbability(const ProbabilityMap* probabilityMap,
                                                          int defaultId) {
    if (probabilityMap == nullptr) {
        throw std::invalid_argument("GetRandomObjectAccordingProbability: probabilityMap is null");
    }
    return GetRandomObjectAccordingProbability(*probabilityMap, defaultId);
}

}  // namespace BrasskeepServer
