#pragma once
// A fresh random id for one install of the game, drawn from the system's secure random source
// (never from the game's generator, so making one changes no battle's draws).

#include <cstddef>
#include <string>

namespace Platform {

class InstallId {
  public:
    InstallId() = delete;

    static constexpr std::size_t BYTES = 16;

    // 2 * BYTES lower-case hex digits.
    static std::string Make();
    // True for a text Make could have given.
    static bool IsWellFormed(const std::string& id);
};

}  // namespace Platform
