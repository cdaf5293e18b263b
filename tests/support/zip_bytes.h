/*
 * Has libzip write an archive into a memory buffer, then reads that buffer back as a byte vector.
 * The archive must be closed before the buffer is read, since closing is what writes the data.
 */
#pragma once
// Zip archives as the server sends them, built in memory with libzip's writer.
//
//     MakeZip({{"MissionsDB", content}})                  // deflated
//     MakeZip({{"a", "x"}, {"b", "y"}}, ZIP_CM_STORE)     // stored, several entries

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace BrasskeepTest {

inline std::vector<std::uint8_t> MakeZip(const std::vector<std::pair<std::string, std::string>>& entries,
                                         zip_int32_t method = ZIP_CM_DEFLATE) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The opened archive takes over one reference and zip_close drops it; this extra one keeps the
    // buffer readable afterwards.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(buffer);
        throw std::runtime_error("cannot create a zip archive in memory");
    }
    for (const auto& [name, content] : entries) {
        // The final 0 leaves the memory with `content`, which libzip reads later, so `entries`
        // must stay alive until zip_close.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        // With this flag a repeated name replaces the earlier entry instead of failing.
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0);
    }
    zip_close(archive);

    std::vector<std::uint8_t> bytes;
    zip_source_open(buffer);
    // The position at the end gives the size; the second seek goes back for reading.
    zip_source_seek(buffer, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

inline std::vector<std::uint8_t> MakeZip(std::string_view name, const std::vector<std::uint8_t>& content,
                                         zip_int32_t method = ZIP_CM_DEFLATE) {
    // The string is built from a range, so zero bytes in the content are kept.
    return MakeZip({{std::string(name), std::string(content.begin(), content.end())}}, method);
}

}  // namespace BrasskeepTest
