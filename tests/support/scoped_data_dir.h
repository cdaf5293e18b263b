#pragma once
// Fresh temporary directories standing in for the persistent data directory and the packaged
// resources folder while a test runs; both are removed with everything in them afterwards.
// CTest runs tests in parallel, so no test may share a persistent directory:
//
//     ScopedDataDir data;              // Utils' persistent files (and, through BRASSKEEP_DATA_DIR,
//                                      // the settings store's default directory) live in data.Path()
//     ScopedPackagedDir packaged;      // LoadBinary("Export/x") reads packaged.Path()/"Export/x"
//     packaged.Put("Export/x", bytes);

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scoped_env.h"

namespace BrasskeepTest {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes a file under the directory, creating the folders on its way.
    void Put(std::string_view relativePath, std::span<const std::uint8_t> bytes) const;
    void Put(std::string_view relativePath, std::string_view text) const;
    // The bytes of a file under the directory; nullopt when it is missing.
    std::optional<std::vector<std::uint8_t>> Read(std::string_view relativePath) const;

  private:
    std::filesystem::path path_;
};

class ScopedDataDir : public TempDir {
  public:
    ScopedDataDir();
    ~ScopedDataDir();

  private:
    std::optional<std::filesystem::path> previous_;
    ScopedEnv env_;
};

class ScopedPackagedDir : public TempDir {
  public:
    ScopedPackagedDir();
    ~ScopedPackagedDir();

  private:
    std::optional<std::filesystem::path> previous_;
};

}  // namespace BrasskeepTest
