#pragma once
// Replaces a file whole: the bytes go to a temporary file beside it, are synced, and the temporary
// is renamed over the target. A failure removes the temporary and leaves the target as it was.

#include <cstdint>
#include <filesystem>
#include <span>

namespace Platform {

// Throws std::system_error with the failing call's error code.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace Platform
