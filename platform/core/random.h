#pragma once
// The engine's own random source, for presentation only; the rules draw from their one generator
// elsewhere. Seeded, so a run is repeatable.

#include <cstdint>

namespace Platform {

class EngineRandom {
  public:
    explicit EngineRandom(std::uint32_t seed = 0x5eed1234u) { InitState(seed); }
    void InitState(std::uint32_t seed);
    // min to max - 1; min when max <= min.
    int Range(int min, int maxExclusive);
    // min to max, both included.
    float Range(float min, float max);
    // 0 to 1, both included.
    float value();

  private:
    std::uint32_t Next();
    std::uint32_t s_[4]{};
};

}  // namespace Platform
