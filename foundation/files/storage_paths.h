#pragma once
// Where the local files live.
//
// Persistent data (the account, saved games, downloaded tables): one flat directory, by the first
// of: SetPersistentDataPath (tests), $BRASSKEEP_DATA_DIR, $XDG_DATA_HOME/brasskeep,
// ~/.local/share/brasskeep. It is created when a file is first written.
//
// Packaged resources (read-only, produced by the build from data/): by the first of
// SetPackagedPath, $BRASSKEEP_PACKAGED_DIR, a "packaged" folder next to the running executable,
// the build tree's packaged folder.
//
// Names come from downloaded tables and server answers, so both resolvers refuse anything that
// could reach outside their directory.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace BrasskeepServer {

// A file name or resource path that would leave its directory.
class UnsafePathException : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

class StoragePaths {
  public:
    StoragePaths() = delete;

    static std::filesystem::path PersistentDataPath();
    // As PersistentDataPath, creating the directory when it is missing.
    static std::filesystem::path EnsurePersistentDataPath();
    // Overrides the persistent directory (nullopt: back to the environment); returns the previous
    // override.
    static std::optional<std::filesystem::path> SetPersistentDataPath(
        std::optional<std::filesystem::path> path);

    static std::filesystem::path PackagedPath();
    static std::optional<std::filesystem::path> SetPackagedPath(std::optional<std::filesystem::path> path);

    // A persistent file name is one path component of letters, digits, '_', '-' and '.', other than
    // "." and ".."; anything else throws UnsafePathException.
    static void ValidatePersistentFileName(std::string_view fileName);
    static std::filesystem::path PersistentFilePath(std::string_view fileName);

    // The file of a packaged resource path given without its leading separator. Nullopt when the
    // path names no resource (empty, or still starting with a separator); a path that is not plain
    // names separated by '/' (a "..", ".", empty part, backslash or NUL) throws UnsafePathException.
    static std::optional<std::filesystem::path> PackagedFilePath(std::string_view resourcePath);
};

}  // namespace BrasskeepServer
