// The zip reader on an archive from the server. The cap is lower than the loader's so that an
// archive claiming more reaches the limit quickly; the checks are the same.

#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/archive/zip_reader.h"

namespace BrasskeepFuzz {

namespace {
constexpr std::uint64_t kMaxEntrySize = 1024 * 1024;
}

void FuzzZipReader(Input input) {
    AcceptOnly<Platform::ZipException>([&] {
        const Platform::ZipReader reader(std::vector<std::uint8_t>(input.begin(), input.end()),
                                         {.maxEntrySize = kMaxEntrySize});
        reader.EntryCount();
        AcceptOnly<Platform::ZipException>([&] { reader.FirstEntryName(); });
        const std::vector<std::uint8_t> content = reader.ReadFirstEntry();
        if (content.size() > kMaxEntrySize) {
            throw FuzzFinding("An entry above the size limit was read");
        }
    });
}

}  // namespace BrasskeepFuzz
