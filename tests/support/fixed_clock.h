#pragma once
// A clock that stands still until told to move, for midnight and day-boundary cases.
//
//     ScopedClock clock(DateTimeUtils::MakeUTC(2020, 1, 1, 0, 0, 0));
//     clock.Advance(1);
//     ScopedServerTime server(63'713'433'600'000);

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/core/clock.h"
#include "foundation/core/date_time_utils.h"

namespace BrasskeepTest {

class FixedClock final : public BrasskeepServer::Clock {
  public:
    explicit FixedClock(int64_t utcMillis, int64_t utcOffsetMillis = 0)
        : utcMillis_(utcMillis), utcOffsetMillis_(utcOffsetMillis) {}

    int64_t UtcMillis() const override { return utcMillis_; }
    // One offset for every moment: the test's zone has no daylight saving.
    int64_t UtcOffsetMillis(int64_t) const override { return utcOffsetMillis_; }

    void Set(int64_t utcMillis) { utcMillis_ = utcMillis; }
    void Advance(int64_t millis) { utcMillis_ += millis; }
    void SetUtcOffset(int64_t utcOffsetMillis) { utcOffsetMillis_ = utcOffsetMillis; }

  private:
    int64_t utcMillis_;
    int64_t utcOffsetMillis_;
};

// Installs a FixedClock as DateTimeUtils' clock for its lifetime, then restores the previous.
class ScopedClock {
  public:
    explicit ScopedClock(int64_t utcMillis, int64_t utcOffsetMillis = 0);
    // The moment of a date; Local and Unspecified dates are read in the given offset.
    explicit ScopedClock(const BrasskeepServer::DateTime& now, int64_t utcOffsetMillis = 0);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

    void Set(int64_t utcMillis) { clock_->Set(utcMillis); }
    void Advance(int64_t millis) { clock_->Advance(millis); }
    void SetUtcOffset(int64_t utcOffsetMillis) { clock_->SetUtcOffset(utcOffsetMillis); }
    int64_t UtcMillis() const { return clock_->UtcMillis(); }

  private:
    FixedClock* clock_;  // owned by DateTimeUtils while installed
    std::unique_ptr<BrasskeepServer::Clock> previous_;
};

// Makes GameUtils::CurrentServerTime() read a settable value, then restores the previous source.
class ScopedServerTime {
  public:
    explicit ScopedServerTime(int64_t millis);
    ~ScopedServerTime();
    ScopedServerTime(const ScopedServerTime&) = delete;
    ScopedServerTime& operator=(const ScopedServerTime&) = delete;

    void Set(int64_t millis) { *millis_ = millis; }
    void Advance(int64_t millis) { *millis_ += millis; }

  private:
    std::shared_ptr<int64_t> millis_;  // shared with the installed source
    std::function<int64_t()> previous_;
};

}  // namespace BrasskeepTest
