#pragma once
// The source behind every random decision of the game. Production has exactly one implementation
// (GameUtils installs it on first use); tests install a scripted one to pin the order of draws.

namespace BrasskeepServer {

class RandomGenerator {
  public:
    virtual ~RandomGenerator() = default;

    // A uniform integer in [minInclusive, maxExclusive). Callers guarantee minInclusive < maxExclusive.
    virtual int Next(int minInclusive, int maxExclusive) = 0;
    // A uniform double in [0, 1).
    virtual double NextDouble() = 0;

    // A uniform integer in [0, maxExclusive); maxExclusive > 0.
    int Next(int maxExclusive) { return Next(0, maxExclusive); }
};

}  // namespace BrasskeepServer
