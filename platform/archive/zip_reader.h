#pragma once
// Reads a zip archive held in memory (the server sends its newer data files zipped). Only the
// first entry is of use to the game. The archive comes from the network, so every read is bounded:
// the entry's uncompressed size is capped before and while inflating, and the entry's CRC is
// checked, so a damaged or hostile archive ends in a ZipException, never in a partial result.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

typedef struct zip zip_t;

namespace Platform {

// The bytes are not a readable zip archive, or its first entry can't be had whole.
class ZipException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ZipLimits {
    static constexpr std::uint64_t DEFAULT_MAX_ENTRY_SIZE = 64ull * 1024 * 1024;
    // Largest uncompressed entry accepted, in bytes.
    std::uint64_t maxEntrySize = DEFAULT_MAX_ENTRY_SIZE;
};

class ZipReader {
  public:
    // Opens the archive; throws ZipException when the bytes are not a zip archive.
    explicit ZipReader(std::vector<std::uint8_t> archive, ZipLimits limits = {});
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    std::uint64_t EntryCount() const;
    // Throws ZipException for an archive without entries.
    std::string FirstEntryName() const;
    // The uncompressed content of the first entry. Throws ZipException for an archive without
    // entries, an entry above the size limit, and an entry that is damaged (CRC, truncated data),
    // encrypted or compressed with a method this reader lacks.
    std::vector<std::uint8_t> ReadFirstEntry() const;

  private:
    std::vector<std::uint8_t> bytes_;  // the archive reads straight from this buffer
    ZipLimits limits_;
    zip_t* archive_ = nullptr;
};

// ZipReader(archive, limits).ReadFirstEntry().
std::vector<std::uint8_t> ReadFirstZipEntry(std::vector<std::uint8_t> archive, ZipLimits limits = {});

}  // namespace Platform
