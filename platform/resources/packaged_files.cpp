/*
 * Checks a relative path part by part, then reads the named file whole into a string. Read goes
 * through Resolve, so a malformed path throws before the disk is touched.
 */
#include "platform/resources/packaged_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Platform::PackagedFiles {

std::filesystem::path Resolve(const std::filesystem::path& root, const std::string& relative) {
    if (root.empty()) {
        throw std::invalid_argument("No packaged folder is set (BRASSKEEP_PACKAGED_DIR)");
    }
    // A backslash is refused because Windows treats it as a separator, which the split on '/'
    // below would miss.
    if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string::npos ||
        relative.find('\0') != std::string::npos) {
        throw std::invalid_argument("Bad packaged path: \"" + relative + "\"");
    }
    std::size_t start = 0;
    // `<=` lets a trailing slash be seen: for "a/", start becomes 2, the size, and the empty last
    // part is refused.
    while (start <= relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const std::string part =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") {
            throw std::invalid_argument("Bad packaged path: \"" + relative + "\"");
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return root / relative;
}

std::optional<std::string> Read(const std::filesystem::path& root, const std::string& relative) {
    const std::filesystem::path path = Resolve(root, relative);
    std::error_code ec;
    // With an error code, a failed query yields false instead of throwing; a directory also gives
    // nothing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Can't read packaged file: " + path.string());
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace Platform::PackagedFiles
