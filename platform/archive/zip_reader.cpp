/*
 * Opens a zip archive over a buffer the reader owns and inflates its first entry into a vector,
 * reporting failures to open or read as ZipException. libzip works on the buffer itself, not a
 * copy, so the archive handle must not outlive it. ReadFirstEntry checks the listed size, inflates
 * in chunks under the limit, then checks the total and the close result before it returns
 * anything.
 */
#include "platform/archive/zip_reader.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <memory>

namespace Platform {

namespace {

// The message belongs to the error object, so it is copied out before zip_error_fini frees it.
std::string ErrorText(zip_error_t& error) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string ErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    return ErrorText(error);
}

struct FileCloser {
    void operator()(zip_file_t* file) const {
        if (file != nullptr) {
            zip_fclose(file);
        }
    }
};

}  // namespace

ZipReader::ZipReader(std::vector<std::uint8_t> archive, ZipLimits limits)
    : bytes_(std::move(archive)), limits_(limits) {
    // The library would take no bytes for a new, empty archive.
    if (bytes_.empty()) {
        throw ZipException("Not a zip archive: no data");
    }
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: bytes_ keeps ownership and must not be changed
    // while the archive is open.
    zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    if (source == nullptr) {
        throw ZipException("Not a zip archive: " + ErrorText(error));
    }
    archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive_ == nullptr) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // and frees it.
        zip_source_free(source);
        throw ZipException("Not a zip archive: " + ErrorText(error));
    }
    zip_error_fini(&error);
}

ZipReader::~ZipReader() {
    if (archive_ != nullptr) {
        // Frees the handle and its source without writing anything back. This runs before bytes_
        // is destroyed, as members go after the destructor body.
        zip_discard(archive_);
    }
}

std::uint64_t ZipReader::EntryCount() const {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

std::string ZipReader::FirstEntryName() const {
    if (EntryCount() == 0) {
        throw ZipException("Zip archive has no entries");
    }
    const char* name = zip_get_name(archive_, 0, ZIP_FL_ENC_GUESS);
    return name == nullptr ? std::string() : std::string(name);
}

std::vector<std::uint8_t> ZipReader::ReadFirstEntry() const {
    const std::string name = FirstEntryName();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, 0, 0, &stat) != 0) {
        throw ZipException("Zip entry '" + name + "' is corrupt: " + zip_strerror(archive_));
    }
    // Checked before the size is used in reserve, so a huge listed size can't cause a huge
    // allocation.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > limits_.maxEntrySize) {
        throw ZipException("Zip entry '" + name + "' is too large: " + std::to_string(stat.size) +
                           " bytes, the limit is " + std::to_string(limits_.maxEntrySize));
    }
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_, 0, 0));
    if (!file) {
        throw ZipException("Zip entry '" + name + "' can't be read: " + zip_strerror(archive_));
    }

    std::vector<std::uint8_t> content;
    if ((stat.valid & ZIP_STAT_SIZE) != 0) {
        content.reserve(static_cast<std::size_t>(stat.size));
    }
    std::array<std::uint8_t, 65536> chunk;
    // The header's size is only a claim: the limit holds for what actually inflates.
    const std::uint64_t readCap = limits_.maxEntrySize + 1;
    while (true) {
        // Reading may go one byte past the limit, enough to tell a full entry from an oversized
        // one. With a limit of 10 and 10 bytes read, want is 1: one more byte makes 11 and throws,
        // while 0 means the entry ended exactly at the limit.
        const zip_uint64_t want = std::min<std::uint64_t>(chunk.size(), readCap - content.size());
        const zip_int64_t got = zip_fread(file.get(), chunk.data(), want);
        if (got < 0) {
            throw ZipException("Zip entry '" + name +
                               "' is corrupt: " + zip_error_strerror(zip_file_get_error(file.get())));
        }
        // libzip compares the CRC when it reaches the end of the data, so the loop reads on until
        // 0 even if the listed size is already there.
        if (got == 0) {
            break;
        }
        content.insert(content.end(), chunk.begin(), chunk.begin() + got);
        if (content.size() > limits_.maxEntrySize) {
            throw ZipException("Zip entry '" + name + "' is too large: more than the limit of " +
                               std::to_string(limits_.maxEntrySize) + " bytes");
        }
    }
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && content.size() != stat.size) {
        throw ZipException("Zip entry '" + name + "' is corrupt: " + std::to_string(content.size()) +
                           " bytes where the archive lists " + std::to_string(stat.size));
    }
    // release() keeps FileCloser from closing the handle a second time; on the throws above,
    // FileCloser does the closing.
    const int closed = zip_fclose(file.release());
    if (closed != 0) {
        throw ZipException("Zip entry '" + name + "' is corrupt: " + ErrorText(closed));
    }
    return content;
}

std::vector<std::uint8_t> ReadFirstZipEntry(std::vector<std::uint8_t> archive, ZipLimits limits) {
    return ZipReader(std::move(archive), limits).ReadFirstEntry();
}

}  // namespace Platform
