#pragma once
// The message a call fails with, for tests that assert exact messages.

#include <exception>
#include <functional>
#include <string>

namespace BrasskeepTest {

// The message of what `f` throws, or "no error".
inline std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace BrasskeepTest
