#pragma once
// GameUtils: the one shared random generator, the game clock and small helpers the rules use.
//
// Randomness: every random decision draws from a single process-wide RandomGenerator, created on
// first use and seeded from the system clock. Tests replace it with SetRandomGenerator (see
// tests/support/scripted_random.h) to pin the exact sequence of draws. A call with an empty range
// (Random(0), RandomRange(5, 5)) answers its lower bound without drawing.
//
// Time: the game clock counts milliseconds since 0001-01-01T00:00:00 UTC and comes from
// DateTimeUtils' clock. The server clock is a hook (SetServerTimeSource, the request facade's to
// fill); without a source it reads 0. Main thread only; nothing here takes a lock.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/natural_order.h"
#include "foundation/core/random_generator.h"

namespace BrasskeepServer {

class GameUtils {
  public:
    GameUtils() = delete;

    static constexpr int64_t MILLIS_PER_DAY = 86'400'000;
    static constexpr int64_t SECONDS_PER_DAY = 86'400;

    // Installs the generator every draw goes through and returns the one it replaces (nullptr if
    // none had been created yet). nullptr installs a fresh default generator on next use.
    static std::unique_ptr<RandomGenerator> SetRandomGenerator(std::unique_ptr<RandomGenerator> generator);

    // Uniform in [0, max); max 0 gives 0; a negative max throws std::out_of_range.
    static int Random(int max);
    // Uniform in [min, max); min == max gives min; min > max throws std::out_of_range.
    static int RandomRange(int min, int max);
    // A double in [0, 1) narrowed to float, then multiplied by max in single precision.
    static float Random(float max);

    static int64_t CurrentTime();
    static int64_t CurrentTimeLocal();
    static int64_t CurrentServerTime();
    // Installs the server clock (game-clock units) and returns the previous source.
    static std::function<int64_t()> SetServerTimeSource(std::function<int64_t()> source);

    static int CurrentDay();
    static int CurrentServerDay();
    static int TimeInMilisToDay(int64_t ms);
    static int64_t DayToTimeInSeconds(int day);
    // 1 to 86,400,000: at exactly UTC midnight a whole day remains.
    static int64_t TimeTillNextDay();

    static std::array<uint8_t, 16> CalculateMD5Hash(std::span<const uint8_t> input);
    // Sum of the digest bytes as unsigned values, 0 to 4,080.
    static int CalculateMD5HashInt(std::span<const uint8_t> input);
    // 32 upper-case hexadecimal digits.
    static std::string CalculateMD5HashString(std::span<const uint8_t> input);

    // The max test comes first, so with min > max a value above max yields max.
    static int Clamp(int value, int min, int max);
    // NaN orders below every number, so a NaN value yields min.
    static float Clamp(float value, float min, float max);
    template <typename T>
    static T Clamp(const T& value, const T& min, const T& max) {
        const NaturalLess<T> less;
        if (less(max, value)) {
            return max;
        }
        if (less(value, min)) {
            return min;
        }
        return value;
    }

    // 1 when the mission forces a mate on the squad, else 2. A template so that the core helpers
    // need not see the missions table.
    template <typename Mission>
    static int GetMissionMatesCount(const Mission& mission) {
        return mission.forcedMateId > 0 ? 1 : 2;
    }

    template <typename T>
    static void AddToArray(T item, std::vector<T>& array) {
        array.push_back(std::move(item));
    }
};

}  // namespace BrasskeepServer
