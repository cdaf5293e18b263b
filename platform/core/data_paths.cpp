/*
 * Chooses folder paths from environment overrides first and fallbacks after. An override that is
 * set but empty counts as unset, and one that is used is returned without checking that the folder
 * exists. No folder is created here.
 */
#include "platform/core/data_paths.h"

#include <cstdlib>
#include <system_error>

namespace Platform {

namespace {

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool IsDirectory(const std::filesystem::path& path) {
    std::error_code error;
    // The error-code overload makes an unreadable or absent path plain false instead of an
    // exception.
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::filesystem::path DefaultDataDirectory() {
    if (const char* dir = NonEmptyEnv("BRASSKEEP_DATA_DIR")) {
        return dir;
    }
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME")) {
        return std::filesystem::path(xdg) / "brasskeep";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / ".local" / "share" / "brasskeep";
}

std::filesystem::path DefaultPackagedDirectory() {
    if (const char* dir = NonEmptyEnv("BRASSKEEP_PACKAGED_DIR")) {
        return dir;
    }
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // With the executable at /opt/game/run this is /opt/game/packaged; if the link can't be read,
    // it is relative to the working directory.
    const std::filesystem::path nextToExe =
        error ? std::filesystem::path("packaged") : exe.parent_path() / "packaged";
    if (IsDirectory(nextToExe)) {
        return nextToExe;
    }
#ifdef BRASSKEEP_BUILD_PACKAGED_DIR
    if (IsDirectory(BRASSKEEP_BUILD_PACKAGED_DIR)) {
        return BRASSKEEP_BUILD_PACKAGED_DIR;
    }
#endif
    return nextToExe;
}

}  // namespace Platform
