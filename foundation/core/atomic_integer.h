#pragma once
// A 32-bit counter safe to share between threads: every access is sequentially consistent and
// arithmetic wraps around at the 32-bit limits.

#include <atomic>
#include <cstdint>

#include "foundation/core/wrapping_int.h"

namespace BrasskeepServer {

class AtomicInteger {
  public:
    AtomicInteger() = default;
    explicit AtomicInteger(int32_t initialValue) : value_(initialValue) {}
    AtomicInteger(const AtomicInteger&) = delete;
    AtomicInteger& operator=(const AtomicInteger&) = delete;

    int32_t Get() const { return value_.load(); }
    // Each returns the new value.
    int32_t Increment() { return Add(1); }
    int32_t Decrement() { return Add(-1); }
    int32_t Add(int32_t delta) {
        // fetch_add wraps by definition; the new value is worked out the same way.
        return WrappingAdd(value_.fetch_add(delta), delta);
    }

  private:
    std::atomic<int32_t> value_{0};
};

}  // namespace BrasskeepServer
