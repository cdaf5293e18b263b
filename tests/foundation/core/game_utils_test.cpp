/*
 * Covers GameUtils: random draws, the game and server clocks, MD5 digests, clamping and appending.
 * The random generator, the clock and the server time source are shared by the whole process, so
 * tests replace them through scoped helpers or set them explicitly first. The scripted generator
 * also records each request, which shows the exact range asked for and whether a draw took place
 * at all.
 */
#include "foundation/core/game_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string_view>

#include "foundation/core/date_time_utils.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ScopedClock;
using BrasskeepTest::ScopedRandom;
using BrasskeepTest::ScopedServerTime;

// Views the characters without copying, so the text must outlive the span; the callers pass string
// literals.
std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

constexpr int64_t JAN_1_2020 = 63'713'433'600'000;

TEST(GameUtilsRandom, AsksTheGeneratorForTheHalfOpenRange) {
    ScopedRandom random{99, 7, 3};
    EXPECT_EQ(GameUtils::Random(100), 99);
    EXPECT_EQ(GameUtils::RandomRange(-5, 8), 7);
    EXPECT_EQ(GameUtils::RandomRange(3, 6), 3);
    ASSERT_EQ(random.Draws(), 3);
    // The upper bound is passed on unchanged because the generator itself excludes it.
    EXPECT_EQ(random.Requests()[0].ToString(), "Next(0, 100)");
    EXPECT_EQ(random.Requests()[1].ToString(), "Next(-5, 8)");
    EXPECT_EQ(random.Requests()[2].ToString(), "Next(3, 6)");
}

TEST(GameUtilsRandom, EmptyOrSingleValueRangesAnswerWithoutDrawing) {
    // Nothing is scripted, so these calls must find their answer without the generator. Skipping
    // the draw also keeps later scripted values in step.
    ScopedRandom random;
    EXPECT_EQ(GameUtils::Random(0), 0);
    EXPECT_EQ(GameUtils::RandomRange(5, 5), 5);
    EXPECT_EQ(random.Draws(), 0);
}

TEST(GameUtilsRandom, NegativeMaxAndInvertedRangeFail) {
    ScopedRandom random;
    EXPECT_THROW(GameUtils::Random(-1), std::out_of_range);
    EXPECT_THROW(GameUtils::RandomRange(3, 1), std::out_of_range);
    // The range is checked before the generator is asked, so a failed call uses up no value.
    EXPECT_EQ(random.Draws(), 0);
}

TEST(GameUtilsRandom, FloatFormNarrowsTheDoubleBeforeMultiplying) {
    // In double 0.3 * 100 rounds to 30 exactly; narrowed first, 0.3f * 100 in float does not.
    ScopedRandom random{0.3, 0.0};
    const float narrowedFirst = GameUtils::Random(100.0f);
    // Narrowed, 0.3 is about 0.300000012, and times 100 it rounds to about 30.0000019, the next
    // float above 30.
    EXPECT_EQ(narrowedFirst, 0.3f * 100.0f);
    EXPECT_NE(narrowedFirst, 30.0f);
    EXPECT_EQ(GameUtils::Random(5.0f), 0.0f);
}

TEST(GameUtilsRandom, DefaultGeneratorStaysInsideItsRanges) {
    // Null selects the default generator, so this test does not depend on what ran before.
    GameUtils::SetRandomGenerator(nullptr);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(GameUtils::Random(1), 0);
        const int r = GameUtils::RandomRange(3, 6);
        ASSERT_GE(r, 3);
        ASSERT_LT(r, 6);
        seen.insert(r);
        const float f = GameUtils::Random(1.0f);
        ASSERT_GE(f, 0.0f);
        // The limit itself is allowed: a double just below 1 can round up to 1.0f when narrowed.
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
    // The width of this range is 2^32 - 1, which overflows an int, so the generator has to compute
    // it in a wider type.
    const int wide = GameUtils::RandomRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(GameUtilsRandom, ReplacingTheGeneratorHandsBackThePreviousOne) {
    auto first = std::make_unique<BrasskeepTest::ScriptedRandom>(
        std::initializer_list<BrasskeepTest::ScriptedDraw>{4});
    // A plain view for the comparison below; ownership moves into GameUtils.
    BrasskeepTest::ScriptedRandom* firstView = first.get();
    std::unique_ptr<RandomGenerator> original = GameUtils::SetRandomGenerator(std::move(first));
    EXPECT_EQ(GameUtils::Random(10), 4);
    // Puts the original generator back for later tests and returns the scripted one to the caller,
    // which now owns it.
    std::unique_ptr<RandomGenerator> back = GameUtils::SetRandomGenerator(std::move(original));
    EXPECT_EQ(back.get(), firstView);
}

TEST(GameUtilsClock, GameClockCountsFromYearOne) {
    ScopedClock clock(DateTimeUtils::MakeUTC(2020, 1, 1, 0, 0, 0));
    EXPECT_EQ(GameUtils::CurrentTime(), JAN_1_2020);
    EXPECT_EQ(GameUtils::CurrentDay(), 737'424);
    // Only the local time follows the offset.
    clock.SetUtcOffset(3 * 3'600'000);
    EXPECT_EQ(GameUtils::CurrentTimeLocal(), JAN_1_2020 + 3 * 3'600'000);
}

TEST(GameUtilsClock, TimeTillNextDayIsAWholeDayAtMidnight) {
    ScopedClock clock(JAN_1_2020);
    // At midnight the answer is a full day and not 0, because the next day is the one that starts
    // 24 hours later.
    EXPECT_EQ(GameUtils::TimeTillNextDay(), 86'400'000);
    clock.Advance(1);
    EXPECT_EQ(GameUtils::TimeTillNextDay(), 86'399'999);
    // Now 86,399,999 ms into the day, which leaves 1.
    clock.Advance(86'399'998);
    EXPECT_EQ(GameUtils::TimeTillNextDay(), 1);
}

TEST(GameUtilsClock, DayArithmetic) {
    EXPECT_EQ(GameUtils::DayToTimeInSeconds(-1), -86'400);
    // Too large for 32 bits, so the seconds have to be computed in 64.
    EXPECT_EQ(GameUtils::DayToTimeInSeconds(737'424), 63'713'433'600);
    EXPECT_EQ(GameUtils::TimeInMilisToDay(86'399'999), 0);
    // The division rounds towards zero, so the whole day before day 0 also counts as day 0, and -1
    // first appears at a full day back.
    EXPECT_EQ(GameUtils::TimeInMilisToDay(-1), 0);
    EXPECT_EQ(GameUtils::TimeInMilisToDay(-86'400'000), -1);
}

TEST(GameUtilsClock, ServerTimeReadsZeroUntilASourceIsSet) {
    GameUtils::SetServerTimeSource(nullptr);
    EXPECT_EQ(GameUtils::CurrentServerTime(), 0);
    {
        // The source lasts until the end of this block; after that the time reads 0 again.
        ScopedServerTime server(JAN_1_2020 + 86'400'000);
        EXPECT_EQ(GameUtils::CurrentServerTime(), JAN_1_2020 + 86'400'000);
        EXPECT_EQ(GameUtils::CurrentServerDay(), 737'425);
    }
    EXPECT_EQ(GameUtils::CurrentServerTime(), 0);
}

TEST(GameUtilsDigest, Md5OfKnownInputs) {
    struct Case {
        std::string_view input;
        std::string_view hex;
    };
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameUtils::CalculateMD5HashString(Bytes(c.input)), c.hex) << c.input;
    }
}

TEST(GameUtilsDigest, IntFormIsTheSumOfUnsignedDigestBytes) {
    // d4 1d 8c d9 8f 00 b2 04 e9 80 09 98 ec f8 42 7e
    EXPECT_EQ(GameUtils::CalculateMD5HashInt(Bytes("")), 0xd4 + 0x1d + 0x8c + 0xd9 + 0x8f + 0x00 + 0xb2 +
                                                             0x04 + 0xe9 + 0x80 + 0x09 + 0x98 + 0xec + 0xf8 +
                                                             0x42 + 0x7e);
    EXPECT_EQ(GameUtils::CalculateMD5Hash(Bytes(""))[0], 0xd4);
}

TEST(GameUtilsClamp, MaxTestComesFirst) {
    // The limits are swapped: 5 is above the max of 0, so 0 is returned. Testing the min first
    // would give 10.
    EXPECT_EQ(GameUtils::Clamp(5, 10, 0), 0);
    EXPECT_EQ(GameUtils::Clamp(-1, 0, 10), 0);
    EXPECT_EQ(GameUtils::Clamp(11, 0, 10), 10);
    EXPECT_EQ(GameUtils::Clamp(7, 0, 10), 7);
    EXPECT_EQ(GameUtils::Clamp(2.5f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(GameUtils::Clamp<int64_t>(-5, 0, 3), 0);
    // Works for a type that only has an order: "m" sorts after "k".
    EXPECT_EQ(GameUtils::Clamp<std::string>("m", "a", "k"), "k");
}

TEST(GameUtilsClamp, FloatNaNGivesMin) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparing NaN with a number is false, so the min must be what a failed test falls back to; a
    // plain "value < min" would let NaN through.
    EXPECT_EQ(GameUtils::Clamp(nan, -1.0f, 1.0f), -1.0f);
    EXPECT_EQ(GameUtils::Clamp<double>(std::nan(""), 2.0, 3.0), 2.0);
}

TEST(GameUtilsAddToArray, AppendsAtTheEnd) {
    std::vector<int> numbers{1, 2};
    GameUtils::AddToArray(3, numbers);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    const int a = 1;
    std::vector<const int*> refs;
    GameUtils::AddToArray(&a, refs);
    // The type is spelled out because a bare nullptr does not deduce as const int*. A null is
    // stored like any other element.
    GameUtils::AddToArray<const int*>(nullptr, refs);
    EXPECT_EQ(refs, (std::vector<const int*>{&a, nullptr}));
}

}  // namespace
}  // namespace BrasskeepServer
