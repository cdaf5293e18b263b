/*
 * Covers the date helpers, which count milliseconds or whole days from 1 January of year 1 and
 * carry a kind that says how the count relates to UTC. Building from fields, parsing and
 * formatting are checked with fixed values. The functions that read the current time run under a
 * ScopedClock with a chosen instant and offset, except for the last test, which compares the
 * default clock with the system's.
 */
#include "foundation/core/date_time_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/fixed_clock.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ScopedClock;

constexpr int64_t HOUR = 3'600'000;
// Day 737,424 counted from year 1: 737,424 * 86,400,000 ms.
constexpr int64_t JAN_1_2020 = 63'713'433'600'000;

TEST(DateTimeUtils, MakeUTCCountsFromYearOne) {
    EXPECT_EQ(DateTimeUtils::MakeUTC(1, 1, 1, 0, 0, 0).millis, 0);
    // The distance from year 1 to the Unix epoch, used again below to compare with the system
    // clock.
    EXPECT_EQ(DateTimeUtils::MakeUTC(1970, 1, 1, 0, 0, 0).millis, 62'135'596'800'000);
    EXPECT_EQ(DateTimeUtils::MakeUTC(2020, 1, 1, 0, 0, 0), (DateTime{JAN_1_2020, DateTimeKind::Utc}));
    // 01:02:03 is one hour plus 2 * 60 + 3 = 123 seconds.
    EXPECT_EQ(DateTimeUtils::MakeUTC(2020, 1, 1, 1, 2, 3).millis, JAN_1_2020 + HOUR + 123'000);
    EXPECT_EQ(DateTimeUtils::DayToDateUTC(737'424), (DateTime{JAN_1_2020, DateTimeKind::Utc}));
}

TEST(DateTimeUtils, MakeUTCRejectsImpossibleFields) {
    // One bad field per row: 29 February in a common year, month 13, year 0, hour 24, minute 60
    // and day 300.
    const int cases[][6] = {{2021, 2, 29, 0, 0, 0}, {2020, 13, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0},
                            {2020, 1, 1, 24, 0, 0}, {2020, 1, 1, 0, 60, 0}, {2020, 1, 300, 0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_THROW(DateTimeUtils::MakeUTC(c[0], c[1], c[2], c[3], c[4], c[5]), std::out_of_range) << c[0];
    }
    EXPECT_NO_THROW(DateTimeUtils::MakeUTC(2020, 2, 29, 23, 59, 59));
    EXPECT_THROW(DateTimeUtils::DayToDateUTC(-1), std::out_of_range);
}

TEST(DateTimeUtils, TextFormsRoundTrip) {
    const DateTime date = DateTimeUtils::FromYYYMMDD_hhmmss("2019-03-07 21:05:09");
    // The text names no time zone, so the kind stays open; only the parser with UTC in its name
    // sets it.
    EXPECT_EQ(date.kind, DateTimeKind::Unspecified);
    EXPECT_EQ(DateTimeUtils::ToYYYYMMDD_HHMMSS(date), "2019-03-07 21:05:09");
    EXPECT_EQ(DateTimeUtils::ToYYYYMMDD(date), "2019-03-07");
    EXPECT_EQ(DateTimeUtils::ToYYYYMMDD(DateTimeUtils::FromYYYMMDD("0001-01-01")), "0001-01-01");
    EXPECT_EQ(DateTimeUtils::FromYYYMMDD("2020-01-01").millis, JAN_1_2020);
    EXPECT_EQ(DateTimeUtils::FromYYYYMMDD_UTC("2020-01-01"), (DateTime{JAN_1_2020, DateTimeKind::Utc}));
}

TEST(DateTimeUtils, ParsingIsStrict) {
    // Both a wrong shape and a well-formed but impossible date, such as 30 February, give
    // FormatException, unlike MakeUTC, which throws std::out_of_range.
    const char* dates[] = {"2020-1-01",  "2020-01-01 ", " 2020-01-01",         "20-01-01", "2020/01/01",
                           "2020-02-30", "0000-01-01",  "2020-01-01 00:00:00", ""};
    for (const char* text : dates) {
        EXPECT_THROW(DateTimeUtils::FromYYYMMDD(text), FormatException) << '"' << text << '"';
    }
    const char* dateTimes[] = {"2020-01-01",          "2020-01-01 24:00:00", "2020-01-01 12:60:00",
                               "2020-01-01T12:00:00", "2020-01-01 1:00:00",  "2020-01-01 12:00:00.5"};
    for (const char* text : dateTimes) {
        EXPECT_THROW(DateTimeUtils::FromYYYMMDD_hhmmss(text), FormatException) << '"' << text << '"';
    }
}

TEST(DateTimeUtils, FormatExceptionNamesTextAndFormat) {
    // Caught by hand because EXPECT_THROW cannot check the message.
    try {
        DateTimeUtils::FromYYYMMDD("soon");
        FAIL() << "no error";
    } catch (const FormatException& e) {
        EXPECT_EQ(std::string(e.what()), "String 'soon' is not a valid date in the format \"yyyy-MM-dd\"");
    }
}

TEST(DateTimeUtils, DayNumberConvertsLocalDatesToUtc) {
    // Three hours east of UTC: local 02:00 on 2 January is still 1 January in UTC.
    ScopedClock clock(JAN_1_2020, 3 * HOUR);
    const DateTime local = DateTimeUtils::FromYYYMMDD_hhmmss("2020-01-02 02:00:00");
    // An unspecified kind is treated as local: 02:00 minus 3 hours is 23:00 on the day before.
    EXPECT_EQ(DateTimeUtils::GetDayFrom0001YearUTC(local), 737'424);
    // The same count marked as UTC is not shifted, so it stays on 2 January.
    EXPECT_EQ(DateTimeUtils::GetDayFrom0001YearUTC(DateTime{local.millis, DateTimeKind::Utc}), 737'425);
    EXPECT_EQ(DateTimeUtils::GetDayFrom0001YearUTC(DateTime{local.millis, DateTimeKind::Local}), 737'424);
}

TEST(DateTimeUtils, NowReadsTheInstalledClock) {
    // The last millisecond of 2019 in UTC. The day number and the time left ignore the offset of
    // minus two hours.
    ScopedClock clock(JAN_1_2020 - 1, -2 * HOUR);
    EXPECT_EQ(DateTimeUtils::CurrentTimeInMillisUTC(), JAN_1_2020 - 1);
    EXPECT_EQ(DateTimeUtils::CurrentTimeinMillisLocal(), JAN_1_2020 - 1 - 2 * HOUR);
    EXPECT_EQ(DateTimeUtils::GetNowDayFrom0001YearUTC(), 737'423);
    EXPECT_EQ(DateTimeUtils::TimeTillNextDayUTC(), 1);
}

TEST(DateTimeUtils, SystemClockIsCloseToUnixTime) {
    // Passing null brings back the default clock, whatever an earlier test installed.
    DateTimeUtils::SetClock(nullptr);
    const int64_t unixMillis = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    // The two clocks are read one after the other, so 5 seconds are allowed for a slow machine.
    EXPECT_NEAR(static_cast<double>(DateTimeUtils::CurrentTimeInMillisUTC() - 62'135'596'800'000),
                static_cast<double>(unixMillis), 5'000.0);
    const int64_t offset =
        DateTimeUtils::CurrentTimeinMillisLocal() - DateTimeUtils::CurrentTimeInMillisUTC();
    // Real zones reach 14 hours from UTC; the extra hour absorbs the gap between the two reads.
    EXPECT_LE(std::abs(offset), 15 * HOUR);
}

}  // namespace
}  // namespace BrasskeepServer
