/*
 * Decides where local files live and turns names into full paths inside those directories. Each of
 * the two roots is an optional override held for the whole process, with the platform's default
 * used while none is set. The file resolvers ask for their root on each call, so a changed
 * override takes effect at once. Names are checked before they are joined to the persistent root,
 * and for packaged resources the check is left to the resolver, whose refusal is turned into this
 * module's own exception.
 */
#include "foundation/files/storage_paths.h"

#include <string>
#include <system_error>
#include <utility>

#include "foundation/files/file_streams.h"
#include "platform/core/data_paths.h"
#include "platform/resources/packaged_files.h"

namespace BrasskeepServer {

namespace {

// Returned by reference so that the getter and the setter work on one object. Being a local
// static, it is built on first use and does not depend on initialization order between source
// files.
std::optional<std::filesystem::path>& PersistentOverride() {
    static std::optional<std::filesystem::path> path;
    return path;
}

std::optional<std::filesystem::path>& PackagedOverride() {
    static std::optional<std::filesystem::path> path;
    return path;
}

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool IsDirectory(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted += text;
    quoted += "'";
    return quoted;
}

}  // namespace

std::filesystem::path StoragePaths::PersistentDataPath() {
    if (PersistentOverride()) {
        return *PersistentOverride();
    }
    // The engine's settings store resolves the same chain; both must name one directory.
    return Platform::DefaultDataDirectory();
}

std::filesystem::path StoragePaths::EnsurePersistentDataPath() {
    std::filesystem::path path = PersistentDataPath();
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // The second test catches a path that is taken by something other than a directory when no
    // error was reported; the message then reads "not a directory".
    if (error || !IsDirectory(path)) {
        throw FileIoException("Cannot create the persistent data directory '" + path.string() +
                              "': " + (error ? error.message() : std::string("not a directory")));
    }
    return path;
}

std::optional<std::filesystem::path> StoragePaths::SetPersistentDataPath(
    std::optional<std::filesystem::path> path) {
    // The old value is handed back so that a caller can restore it later with a second call.
    return std::exchange(PersistentOverride(), std::move(path));
}

std::filesystem::path StoragePaths::PackagedPath() {
    if (PackagedOverride()) {
        return *PackagedOverride();
    }
    return Platform::DefaultPackagedDirectory();
}

std::optional<std::filesystem::path> StoragePaths::SetPackagedPath(
    std::optional<std::filesystem::path> path) {
    return std::exchange(PackagedOverride(), std::move(path));
}

void StoragePaths::ValidatePersistentFileName(std::string_view fileName) {
    // "." and ".." consist of allowed characters, so the loop below would accept them; they have
    // to be refused by name.
    bool plain = !fileName.empty() && fileName != "." && fileName != "..";
    for (const char c : fileName) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-' || c == '.';
        plain = plain && allowed;
    }
    if (!plain) {
        throw UnsafePathException(
            "Persistent file name must be a plain file name (letters, digits, '_', '-', '.'): " +
            Quoted(fileName));
    }
}

std::filesystem::path StoragePaths::PersistentFilePath(std::string_view fileName) {
    // Must come before the join: joining an absolute path with / would discard the data directory.
    ValidatePersistentFileName(fileName);
    return PersistentDataPath() / std::string(fileName);
}

std::optional<std::filesystem::path> StoragePaths::PackagedFilePath(std::string_view resourcePath) {
    if (resourcePath.empty() || resourcePath.front() == '/' || resourcePath.front() == '\\') {
        return std::nullopt;
    }
    try {
        // Resolve reports a bad path as std::invalid_argument, which the handler narrows to
        // UnsafePathException with the path quoted.
        return Platform::PackagedFiles::Resolve(PackagedPath(), std::string(resourcePath));
    } catch (const std::invalid_argument&) {
        throw UnsafePathException("Packaged resource path must stay inside the packaged folder: " +
                                  Quoted(resourcePath));
    }
}

}  // namespace BrasskeepServer
