#pragma once
// The order in which the game compares values: ordinary < for everything except floating-point
// numbers, which use a total order where NaN sorts before every number and equals itself, and
// -0.0 equals 0.0. Sorted containers keyed by floats need this to stay well-formed.

#include <cmath>
#include <concepts>

namespace BrasskeepServer {

template <typename T>
struct NaturalLess {
    bool operator()(const T& a, const T& b) const {
        if constexpr (std::floating_point<T>) {
            if (std::isnan(a)) {
                return !std::isnan(b);
            }
            return !std::isnan(b) && a < b;
        } else {
            return a < b;
        }
    }
};

}  // namespace BrasskeepServer
