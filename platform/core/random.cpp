/*
 * Turns a 32-bit seed into four state words, which Next advances by one step per draw; the integer
 * and float ranges are both scaled from such draws. The same seed and order of calls therefore
 * give the same values.
 */
#include "platform/core/random.h"

namespace Platform {

namespace {
std::uint32_t Rotl(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}
}  // namespace

void EngineRandom::InitState(std::uint32_t seed) {
    std::uint64_t z = seed;
    for (std::uint32_t& s : s_) {
        // splitmix64 spreads a small seed over the whole state.
        z += 0x9e3779b97f4a7c15ull;
        std::uint64_t v = z;
        v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
        v = (v ^ (v >> 27)) * 0x94d049bb133111ebull;
        s = static_cast<std::uint32_t>(v ^ (v >> 31));
    }
}

std::uint32_t EngineRandom::Next() {
    // xoshiro128**
    const std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    // Taken before s_[1] changes below; the order of these updates defines the sequence.
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

int EngineRandom::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) {
        return min;
    }
    // Widened to 64 bits because the span of the full int range does not fit in an int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(Next() % span));
}

float EngineRandom::value() {
    // 24 bits fit a float exactly; the largest draw gives 16777215 / 16777215 = 1.
    return static_cast<float>(Next() >> 8) / static_cast<float>((1u << 24) - 1u);
}

float EngineRandom::Range(float min, float max) {
    return min + (max - min) * value();
}

}  // namespace Platform
