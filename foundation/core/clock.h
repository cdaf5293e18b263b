#pragma once
// Where "now" and the local time zone come from. Production reads the system clock and zone;
// tests install a fixed clock (see DateTimeUtils::SetClock).

#include <cstdint>

namespace BrasskeepServer {

class Clock {
  public:
    virtual ~Clock() = default;

    // Now, on the game clock: milliseconds since 0001-01-01T00:00:00 UTC.
    virtual int64_t UtcMillis() const = 0;
    // Local time minus UTC, in milliseconds, in force at the given game-clock moment.
    virtual int64_t UtcOffsetMillis(int64_t utcMillis) const = 0;
};

}  // namespace BrasskeepServer
