#pragma once
// Weighted and uniform random picks, drawing from GameUtils' shared generator.

#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/core/game_utils.h"

namespace BrasskeepServer {

// Id → weight, in insertion order: the order decides which id owns which range of draws.
using ProbabilityMap = std::vector<std::pair<int, int>>;

class ProbabilityUtils {
  public:
    ProbabilityUtils() = delete;

    // Each id with a positive weight comes out with probability weight / total, from one draw of
    // GameUtils::Random(total). With no positive weight it returns defaultId without drawing.
    // A total above the int range throws std::overflow_error.
    static int GetRandomObjectAccordingProbability(const ProbabilityMap& probabilityMap, int defaultId);
    // A null map throws std::invalid_argument.
    static int GetRandomObjectAccordingProbability(const ProbabilityMap* probabilityMap, int defaultId);

    // One element: returned without drawing. Empty: throws std::invalid_argument "List is empty!".
    template <typename T>
    static T GetRandomItem(const std::vector<T>& items) {
        if (items.empty()) {
            throw std::invalid_argument("List is empty!");
        }
        if (items.size() == 1) {
            return items.front();
        }
        return items[static_cast<size_t>(GameUtils::Random(static_cast<int>(items.size())))];
    }
};

}  // namespace BrasskeepServer
