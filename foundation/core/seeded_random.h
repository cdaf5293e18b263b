#pragma once
// SeededRandom: a generator whose whole sequence follows from one 64-bit seed, the same with every
// compiler and standard library (the standard distributions are not), so that a seeded headless
// battle can be played again draw for draw. SplitMix64 steps; ranges by rejection, unbiased.

#include <cstdint>

#include "foundation/core/random_generator.h"

namespace BrasskeepServer {

class SeededRandom final : public RandomGenerator {
  public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    using RandomGenerator::Next;

    int Next(int minInclusive, int maxExclusive) override {
        const std::uint64_t range =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
        // The largest multiple of range below 2^64 keeps every residue equally likely.
        const std::uint64_t threshold = (0 - range) % range;
        std::uint64_t x = NextBits();
        while (x < threshold) {
            x = NextBits();
        }
        return static_cast<int>(minInclusive + static_cast<std::int64_t>(x % range));
    }

    double NextDouble() override { return static_cast<double>(NextBits() >> 11) * 0x1p-53; }

  private:
    std::uint64_t NextBits() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};

}  // namespace BrasskeepServer
