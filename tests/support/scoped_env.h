#pragma once
// Sets (or, with nullptr, unsets) one environment variable for a scope and restores what was
// there before, set or not.
//
//     ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg");

#include <cstdlib>
#include <optional>
#include <string>

namespace BrasskeepTest {

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* previous = std::getenv(name)) {
            previous_ = previous;
        }
        Apply(value);
    }
    ~ScopedEnv() { Apply(previous_ ? previous_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Apply(const char* value) const {
        if (value != nullptr) {
            ::setenv(name_.c_str(), value, 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace BrasskeepTest
