#pragma once
// Dates on the game clock (milliseconds since 0001-01-01T00:00:00 in the proleptic Gregorian
// calendar), their text forms and the clock that says what "now" is. The clock is replaceable so
// tests can stand at any moment (tests/support/fixed_clock.h).

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/core/clock.h"
#include "foundation/core/format_exception.h"

namespace BrasskeepServer {

enum class DateTimeKind { Unspecified, Utc, Local };

// A moment as wall-clock milliseconds since 0001-01-01T00:00:00 of its kind's zone. Unspecified
// values are taken as local time when converted to UTC.
struct DateTime {
    int64_t millis = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

class DateTimeUtils {
  public:
    DateTimeUtils() = delete;

    static constexpr std::string_view FORMAT_YYYY_MM_DD = "yyyy-MM-dd";
    static constexpr std::string_view FORMAT_YYYY_MM_DD_HH_MM_SS = "yyyy-MM-dd HH:mm:ss";

    // Installs the clock and returns the one it replaces; nullptr restores the system clock.
    static std::unique_ptr<Clock> SetClock(std::unique_ptr<Clock> clock);

    static std::string ToYYYYMMDD(const DateTime& date);
    static std::string ToYYYYMMDD_HHMMSS(const DateTime& date);

    // Exact formats, no surrounding blanks; anything else throws FormatException. Kind Unspecified.
    static DateTime FromYYYMMDD(std::string_view text);
    static DateTime FromYYYMMDD_hhmmss(std::string_view text);
    static DateTime FromYYYYMMDD_UTC(std::string_view text);

    // Whole days since 0001-01-01 UTC of the date converted to UTC.
    static int GetDayFrom0001YearUTC(const DateTime& date);
    static int GetNowDayFrom0001YearUTC();

    // Out-of-range fields (month 13, 30 February, year 0) throw std::out_of_range.
    static DateTime MakeUTC(int year, int month, int day, int hours, int minutes, int seconds);
    static DateTime DayToDateUTC(int64_t dayFrom0001Year);

    static int64_t CurrentTimeInMillisUTC();
    // Local wall-clock time counted the same way (milliseconds since local 0001-01-01 midnight).
    static int64_t CurrentTimeinMillisLocal();
    static int64_t TimeTillNextDayUTC();

    // The date as UTC milliseconds: Local and Unspecified values are shifted by the clock's zone.
    static int64_t ToUniversalMillis(const DateTime& date);
};

}  // namespace BrasskeepServer
