/*
 * Each guard here swaps its own source into a global slot, keeps the one it displaced and puts
 * that back when destroyed. Nested guards must therefore end in reverse order of creation.
 */
#include "tests/support/fixed_clock.h"

#include "foundation/core/game_utils.h"

namespace BrasskeepTest {

using BrasskeepServer::DateTime;
using BrasskeepServer::DateTimeKind;
using BrasskeepServer::DateTimeUtils;
using BrasskeepServer::GameUtils;

ScopedClock::ScopedClock(int64_t utcMillis, int64_t utcOffsetMillis) {
    auto clock = std::make_unique<FixedClock>(utcMillis, utcOffsetMillis);
    // Taken before the move empties `clock`; later Set and Advance calls reach the installed
    // object through it.
    clock_ = clock.get();
    previous_ = DateTimeUtils::SetClock(std::move(clock));
}

ScopedClock::ScopedClock(const DateTime& now, int64_t utcOffsetMillis)
    : ScopedClock(now.kind == DateTimeKind::Utc ? now.millis : now.millis - utcOffsetMillis,
                  utcOffsetMillis) {}

ScopedClock::~ScopedClock() {
    DateTimeUtils::SetClock(std::move(previous_));
}

ScopedServerTime::ScopedServerTime(int64_t millis) : millis_(std::make_shared<int64_t>(millis)) {
    // The lambda holds its own share of the value, so it never reads freed memory.
    previous_ = GameUtils::SetServerTimeSource([value = millis_] { return *value; });
}

ScopedServerTime::~ScopedServerTime() {
    GameUtils::SetServerTimeSource(std::move(previous_));
}

}  // namespace BrasskeepTest
