/*
 * Makes a unique directory for each object and points a global storage path at it for the object's
 * lifetime. The order rests on inheritance: the TempDir base is built first, so Path() is ready
 * for the derived initialisers, and destroyed last, after the path has been restored.
 */
#include "tests/support/scoped_data_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include "foundation/files/storage_paths.h"

namespace BrasskeepTest {

using BrasskeepServer::StoragePaths;

TempDir::TempDir() {
    // mkdtemp replaces the X characters in place, so it needs a writable string, and path_ is set
    // only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "brasskeep-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("Cannot create a temporary directory from " + pattern);
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error_code a failed removal is not thrown out of the destructor, which would end the
    // program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::Put(std::string_view relativePath, std::span<const std::uint8_t> bytes) const {
    const std::filesystem::path file = path_ / relativePath;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("Cannot write " + file.string());
    }
}

void TempDir::Put(std::string_view relativePath, std::string_view text) const {
    Put(relativePath, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<std::uint8_t>> TempDir::Read(std::string_view relativePath) const {
    std::ifstream in(path_ / relativePath, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Members are set in declaration order: first the path is swapped, then the variable is set. On
// exit the path goes back first, then the variable.
ScopedDataDir::ScopedDataDir()
    : previous_(StoragePaths::SetPersistentDataPath(Path())), env_("BRASSKEEP_DATA_DIR", Path().c_str()) {}

ScopedDataDir::~ScopedDataDir() {
    StoragePaths::SetPersistentDataPath(previous_);
}

ScopedPackagedDir::ScopedPackagedDir() : previous_(StoragePaths::SetPackagedPath(Path())) {}
ScopedPackagedDir::~ScopedPackagedDir() {
    StoragePaths::SetPackagedPath(previous_);
}

}  // namespace BrasskeepTest
