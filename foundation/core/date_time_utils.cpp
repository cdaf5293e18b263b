/*
 * Converts between milliseconds counted from 0001-01-01, calendar fields and fixed-width text, and
 * tells the current time through a replaceable clock. Text goes through Parse, which checks the
 * fields before FromCivil turns them into milliseconds; Format goes the other way through ToCivil.
 * Both directions use day numbers from 0001-01-01, shifted to and from chrono's 1970 epoch by
 * DAYS_TO_UNIX_EPOCH. Readings of now and conversions from local time to UTC share one clock slot,
 * filled on first use and not guarded by a lock.
 */
#include "foundation/core/date_time_utils.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace BrasskeepServer {

namespace {

constexpr int64_t MILLIS_PER_DAY = 86'400'000;
// 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t DAYS_TO_UNIX_EPOCH = 719'162;
// 62,135,596,800,000: added to Unix milliseconds to reach the game clock's count, subtracted to go
// back.
constexpr int64_t UNIX_EPOCH_MILLIS = DAYS_TO_UNIX_EPOCH * MILLIS_PER_DAY;

// Integer division in C++ truncates toward zero; this rounds down instead. FloorDiv(-1, 1000) is 0
// - 1 = -1, where -1 / 1000 is 0. b must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t quotient = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

bool IsValidDate(int year, int month, int day) {
    // Range first: chrono leaves month and day values above 255 unspecified.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
           std::chrono::year_month_day{std::chrono::year{year},
                                       std::chrono::month{static_cast<unsigned>(month)},
                                       std::chrono::day{static_cast<unsigned>(day)}}
               .ok();
}

// Callers check the date first.
constexpr int64_t DaysFromCivil(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days days{year_month_day{std::chrono::year{year},
                                       std::chrono::month{static_cast<unsigned>(month)},
                                       std::chrono::day{static_cast<unsigned>(day)}}};
    // chrono counts from 1970-01-01, so that date gives 0 + 719,162 and 0001-01-01 gives 0.
    return days.time_since_epoch().count() + DAYS_TO_UNIX_EPOCH;
}

// One past the last millisecond of 9999-12-31.
constexpr int64_t END_MILLIS = DaysFromCivil(9999, 12, 31) * MILLIS_PER_DAY + MILLIS_PER_DAY;

// Month and day count from 1. There is no field for milliseconds, so going through Civil drops
// them.
struct Civil {
    int year, month, day, hours, minutes, seconds;
};

Civil ToCivil(int64_t millis) {
    // Past this check the count is never negative, so plain / and % below split it correctly.
    if (millis < 0 || millis >= END_MILLIS) {
        throw std::out_of_range("Date outside years 1 to 9999: " + std::to_string(millis) + " ms");
    }
    using namespace std::chrono;
    const int64_t dayNumber = millis / MILLIS_PER_DAY;
    // Whole seconds into the day. 3,725 splits into hour 1 (3725 / 3600), minute 2 (62 % 60) and
    // second 5.
    const int64_t ofDay = millis % MILLIS_PER_DAY / 1000;
    const year_month_day date{sys_days{days{dayNumber - DAYS_TO_UNIX_EPOCH}}};
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(ofDay / 3600),
            static_cast<int>(ofDay / 60 % 60),
            static_cast<int>(ofDay % 60)};
}

// Does no checking of its own: Parse and MakeUTC validate the fields first. 60LL makes the sum
// 64-bit; 01:02:05 adds ((60 + 2) * 60 + 5) * 1000 = 3,725,000.
int64_t FromCivil(const Civil& c) {
    return DaysFromCivil(c.year, c.month, c.day) * MILLIS_PER_DAY +
           ((c.hours * 60LL + c.minutes) * 60 + c.seconds) * 1000;
}

class SystemClock final : public Clock {
  public:
    int64_t UtcMillis() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() +
               UNIX_EPOCH_MILLIS;
    }

    int64_t UtcOffsetMillis(int64_t utcMillis) const override {
        // Rounding down matters before 1970: half a second before the epoch belongs to second -1,
        // not 0.
        const std::time_t seconds = static_cast<std::time_t>(FloorDiv(utcMillis - UNIX_EPOCH_MILLIS, 1000));
        std::tm local{};
        if (localtime_r(&seconds, &local) == nullptr) {
            // When the time cannot be broken down, local time is taken to equal UTC.
            return 0;
        }
        // tm_gmtoff is in seconds, positive east of UTC, and includes daylight saving: two hours
        // ahead is 7,200, giving 7,200,000.
        return static_cast<int64_t>(local.tm_gmtoff) * 1000;
    }
};

// The static lives inside the function, so it exists by the first call whatever the order in which
// globals are initialised. It is returned by reference so that SetClock can swap it.
std::unique_ptr<Clock>& CurrentClock() {
    static std::unique_ptr<Clock> clock;
    return clock;
}

// The reference holds only while this clock stays alive; after SetClock, its lifetime is up to
// whoever received the old one.
const Clock& TheClock() {
    std::unique_ptr<Clock>& clock = CurrentClock();
    if (!clock) {
        clock = std::make_unique<SystemClock>();
    }
    return *clock;
}

// Reads exactly `count` decimal digits at `pos`.
bool ReadDigits(std::string_view text, size_t& pos, size_t count, int& value) {
    if (pos + count > text.size()) {
        return false;
    }
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    // The position moves only on success; on failure value may hold the digits read so far.
    pos += count;
    return true;
}

bool ReadChar(std::string_view text, size_t& pos, char expected) {
    if (pos >= text.size() || text[pos] != expected) {
        return false;
    }
    ++pos;
    return true;
}

DateTime Parse(std::string_view text, bool withTime, std::string_view format) {
    Civil c{0, 0, 0, 0, 0, 0};
    size_t pos = 0;
    // The chain stops at the first mismatch, so each field is read from where the previous one
    // ended.
    bool ok = ReadDigits(text, pos, 4, c.year) && ReadChar(text, pos, '-') &&
              ReadDigits(text, pos, 2, c.month) && ReadChar(text, pos, '-') &&
              ReadDigits(text, pos, 2, c.day);
    if (ok && withTime) {
        ok = ReadChar(text, pos, ' ') && ReadDigits(text, pos, 2, c.hours) && ReadChar(text, pos, ':') &&
             ReadDigits(text, pos, 2, c.minutes) && ReadChar(text, pos, ':') &&
             ReadDigits(text, pos, 2, c.seconds);
    }
    // The position test rejects trailing text such as "2024-02-29x". Only digits are accepted, so
    // no field can be negative and upper bounds suffice for the time, which stays 0 when none is
    // read.
    ok = ok && pos == text.size() && IsValidDate(c.year, c.month, c.day) && c.hours < 24 && c.minutes < 60 &&
         c.seconds < 60;
    if (!ok) {
        throw FormatException("String '" + std::string(text) + "' is not a valid date in the format \"" +
                              std::string(format) + "\"");
    }
    return {FromCivil(c), DateTimeKind::Unspecified};
}

std::string Format(const DateTime& date, bool withTime) {
    const Civil c = ToCivil(date.millis);
    // The longer form takes 19 characters and the terminator, as ToCivil limits years to four
    // digits.
    char buffer[32];
    if (withTime) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hours,
                      c.minutes, c.seconds);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", c.year, c.month, c.day);
    }
    return buffer;
}

}  // namespace

std::unique_ptr<Clock> DateTimeUtils::SetClock(std::unique_ptr<Clock> clock) {
    if (!clock) {
        clock = std::make_unique<SystemClock>();
    }
    // After the swap the parameter holds the old clock, which is nullptr if none had been
    // installed or used yet.
    std::swap(CurrentClock(), clock);
    return clock;
}

std::string DateTimeUtils::ToYYYYMMDD(const DateTime& date) {
    return Format(date, false);
}

std::string DateTimeUtils::ToYYYYMMDD_HHMMSS(const DateTime& date) {
    return Format(date, true);
}

DateTime DateTimeUtils::FromYYYMMDD(std::string_view text) {
    return Parse(text, false, FORMAT_YYYY_MM_DD);
}

DateTime DateTimeUtils::FromYYYMMDD_hhmmss(std::string_view text) {
    return Parse(text, true, FORMAT_YYYY_MM_DD_HH_MM_SS);
}

DateTime DateTimeUtils::FromYYYYMMDD_UTC(std::string_view text) {
    DateTime date = FromYYYMMDD(text);
    // Only the label changes; the milliseconds are not shifted, so the text is read as UTC
    // wall-clock time.
    date.kind = DateTimeKind::Utc;
    return date;
}

int64_t DateTimeUtils::ToUniversalMillis(const DateTime& date) {
    if (date.kind == DateTimeKind::Utc) {
        return date.millis;
    }
    // The offset depends on the UTC moment we are looking for; a second look settles it except
    // inside a daylight-saving change.
    const Clock& clock = TheClock();
    // The first lookup treats the local time as if it were UTC. At a steady +2 h, 12:00 gives a
    // guess of 10:00, and the second lookup, made at 10:00, confirms it.
    const int64_t guess = date.millis - clock.UtcOffsetMillis(date.millis);
    return date.millis - clock.UtcOffsetMillis(guess);
}

// The day is the UTC one: Local 01:00 at +2 h is 23:00 UTC the day before, so the result is one
// less than the local calendar's day.
int DateTimeUtils::GetDayFrom0001YearUTC(const DateTime& date) {
    return static_cast<int>(ToUniversalMillis(date) / MILLIS_PER_DAY);
}

int DateTimeUtils::GetNowDayFrom0001YearUTC() {
    // The Local label makes the conversion take the offset off again; labelled Utc, this would
    // count the local day.
    return GetDayFrom0001YearUTC({CurrentTimeinMillisLocal(), DateTimeKind::Local});
}

DateTime DateTimeUtils::MakeUTC(int year, int month, int day, int hours, int minutes, int seconds) {
    if (!IsValidDate(year, month, day) || hours < 0 || hours > 23 || minutes < 0 || minutes > 59 ||
        seconds < 0 || seconds > 59) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "Not a valid UTC date and time: %d-%d-%d %d:%d:%d", year, month,
                      day, hours, minutes, seconds);
        throw std::out_of_range(buffer);
    }
    return {FromCivil({year, month, day, hours, minutes, seconds}), DateTimeKind::Utc};
}

DateTime DateTimeUtils::DayToDateUTC(int64_t dayFrom0001Year) {
    // The upper bound is 3,652,059, one past the day number of 9999-12-31. Checking first also
    // keeps the multiplication below from overflowing.
    if (dayFrom0001Year < 0 || dayFrom0001Year >= END_MILLIS / MILLIS_PER_DAY) {
        throw std::out_of_range("Day number outside years 1 to 9999: " + std::to_string(dayFrom0001Year));
    }
    return {dayFrom0001Year * MILLIS_PER_DAY, DateTimeKind::Utc};
}

int64_t DateTimeUtils::CurrentTimeInMillisUTC() {
    return TheClock().UtcMillis();
}

int64_t DateTimeUtils::CurrentTimeinMillisLocal() {
    const Clock& clock = TheClock();
    // One reading serves both terms, so the offset belongs to the same moment as the time.
    const int64_t utc = clock.UtcMillis();
    return utc + clock.UtcOffsetMillis(utc);
}

int64_t DateTimeUtils::TimeTillNextDayUTC() {
    // At 23:59:59.000 this leaves 1,000; at exact midnight the remainder is 0 and the answer is a
    // full day, not 0.
    return MILLIS_PER_DAY - CurrentTimeInMillisUTC() % MILLIS_PER_DAY;
}

}  // namespace BrasskeepServer
