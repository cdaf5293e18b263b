/*
 * Supplies random draws, time readings, MD5 digests and clamping. Draws go through one generator
 * slot, filled on first use and open to replacement; server time comes from a similar slot that
 * holds a callback. Game time is read from DateTimeUtils, and day numbers follow by whole
 * division. The digest's sum and text forms both build on CalculateMD5Hash. The two slots have no
 * lock, while the digest context is kept per thread.
 */
#include "foundation/core/game_utils.h"

#include <openssl/evp.h>

#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>

#include "foundation/core/date_time_utils.h"

namespace BrasskeepServer {

namespace {

class MersenneTwisterGenerator final : public RandomGenerator {
  public:
    MersenneTwisterGenerator()
        : engine_(static_cast<std::mt19937::result_type>(
              std::chrono::system_clock::now().time_since_epoch().count())) {}

    using RandomGenerator::Next;

    // The distribution includes both ends, hence the - 1: Next(0, 5) draws 0 to 4. The range must
    // not be empty; Random and RandomRange answer that case before they get here.
    int Next(int minInclusive, int maxExclusive) override {
        // 64-bit bounds: the width of [INT_MIN, INT_MAX) does not fit in an int.
        std::uniform_int_distribution<int64_t> distribution(minInclusive, int64_t{maxExclusive} - 1);
        return static_cast<int>(distribution(engine_));
    }

    // 53 random bits over 2^53: exactly representable and never 1.0 (generate_canonical can be).
    double NextDouble() override {
        // The shifts keep 27 and 26 of each output's 32 bits, 53 together. Separate statements fix
        // which output becomes the high part, so a seed gives one sequence; each double uses up
        // two outputs.
        const uint64_t high = engine_() >> 5;
        const uint64_t low = engine_() >> 6;
        return static_cast<double>((high << 26) | low) * 0x1p-53;
    }

  private:
    std::mt19937 engine_;
};

std::unique_ptr<RandomGenerator>& CurrentGenerator() {
    static std::unique_ptr<RandomGenerator> generator;
    return generator;
}

RandomGenerator& Generator() {
    std::unique_ptr<RandomGenerator>& generator = CurrentGenerator();
    if (!generator) {
        generator = std::make_unique<MersenneTwisterGenerator>();
    }
    return *generator;
}

std::function<int64_t()>& ServerTimeSource() {
    static std::function<int64_t()> source;
    return source;
}

}  // namespace

std::unique_ptr<RandomGenerator> GameUtils::SetRandomGenerator(std::unique_ptr<RandomGenerator> generator) {
    std::swap(CurrentGenerator(), generator);
    return generator;
}

int GameUtils::Random(int max) {
    if (max < 0) {
        throw std::out_of_range("GameUtils::Random: max must not be negative, was " + std::to_string(max));
    }
    return max == 0 ? 0 : Generator().Next(max);
}

int GameUtils::RandomRange(int min, int max) {
    if (min > max) {
        throw std::out_of_range("GameUtils::RandomRange: min " + std::to_string(min) +
                                " is greater than max " + std::to_string(max));
    }
    return min == max ? min : Generator().Next(min, max);
}

float GameUtils::Random(float max) {
    // Draws even when max is 0. Narrowing can round a draw just below 1 up to 1.0f, so the result
    // can equal max.
    return static_cast<float>(Generator().NextDouble()) * max;
}

int64_t GameUtils::CurrentTime() {
    return DateTimeUtils::CurrentTimeInMillisUTC();
}

int64_t GameUtils::CurrentTimeLocal() {
    return DateTimeUtils::CurrentTimeinMillisLocal();
}

int64_t GameUtils::CurrentServerTime() {
    const std::function<int64_t()>& source = ServerTimeSource();
    return source ? source() : 0;
}

std::function<int64_t()> GameUtils::SetServerTimeSource(std::function<int64_t()> source) {
    std::swap(ServerTimeSource(), source);
    return source;
}

int GameUtils::CurrentDay() {
    return TimeInMilisToDay(CurrentTime());
}

int GameUtils::CurrentServerDay() {
    return TimeInMilisToDay(CurrentServerTime());
}

int GameUtils::TimeInMilisToDay(int64_t ms) {
    // 86,399,999 gives day 0 and 86,400,000 gives day 1.
    return static_cast<int>(ms / MILLIS_PER_DAY);
}

int64_t GameUtils::DayToTimeInSeconds(int day) {
    // Widened before multiplying: as an int the product would overflow from day 24,856 on.
    return int64_t{day} * SECONDS_PER_DAY;
}

int64_t GameUtils::TimeTillNextDay() {
    return DateTimeUtils::TimeTillNextDayUTC();
}

std::array<uint8_t, 16> GameUtils::CalculateMD5Hash(std::span<const uint8_t> input) {
    // Every data file read is digested: the implementation is fetched once, not looked up per call,
    // and each thread keeps its context.
    static const EVP_MD* const md5 = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
        // Falls back to the built-in handle when the fetch fails. A fetched one is kept for the
        // life of the process.
        return fetched != nullptr ? fetched : EVP_md5();
    }();
    struct ContextFree {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    // Freed when its thread ends. Each call initialises it anew, so nothing carries over from the
    // previous input.
    thread_local const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    std::array<uint8_t, 16> digest{};
    unsigned int length = 0;
    // OpenSSL returns 1 on success. The chain stops at the first failure, so length is compared
    // only after the final step has set it.
    if (!context || EVP_DigestInit_ex2(context.get(), md5, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), input.data(), input.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
        throw std::runtime_error("MD5 digest failed");
    }
    return digest;
}

// Adding ignores the order of the bytes, so different digests can share a sum.
int GameUtils::CalculateMD5HashInt(std::span<const uint8_t> input) {
    int sum = 0;
    for (const uint8_t byte : CalculateMD5Hash(input)) {
        sum += byte;
    }
    return sum;
}

std::string GameUtils::CalculateMD5HashString(std::span<const uint8_t> input) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(32);
    for (const uint8_t byte : CalculateMD5Hash(input)) {
        // High half first, so the byte 0xAF becomes "AF".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

int GameUtils::Clamp(int value, int min, int max) {
    // The explicit <int> selects the template; a plain Clamp call would pick this overload again
    // and recurse without end. The float version needs <float> for the same reason.
    return Clamp<int>(value, min, max);
}

float GameUtils::Clamp(float value, float min, float max) {
    return Clamp<float>(value, min, max);
}

}  // namespace BrasskeepServer
