// The bytes of every file the build packages, pinned by the digest list beside this test
// (tests/tools/packaged_digests.txt, "md5  path" lines): a change in how a file format lays out
// our content shows here even when every round trip still passes. After changing the content in
// data/ on purpose, run scripts/update_packaged_digests.sh and commit the list it writes.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/core/game_utils.h"
#include "platform/core/data_paths.h"

namespace BrasskeepTools {
namespace {

using Digests = std::map<std::string, std::string>;

constexpr const char* UPDATE_HINT =
    "a content change made on purpose? run scripts/update_packaged_digests.sh and commit the list";

Digests RecordedDigests() {
    std::ifstream in(std::filesystem::path(BRASSKEEP_SOURCE_DIR) / "tests/tools/packaged_digests.txt");
    Digests digests;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string digest;
        std::string path;
        if (fields >> digest >> path) {
            digests[path] = digest;
        }
    }
    return digests;
}

std::string LowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

Digests PackagedDigests() {
    const std::filesystem::path root = Platform::DefaultPackagedDirectory();
    Digests digests;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        digests[entry.path().lexically_relative(root).generic_string()] =
            LowerCase(BrasskeepServer::GameUtils::CalculateMD5HashString(bytes));
    }
    return digests;
}

TEST(PackagedDigests, EveryPackagedFileKeepsItsRecordedBytes) {
    const Digests recorded = RecordedDigests();
    const Digests packaged = PackagedDigests();
    ASSERT_FALSE(recorded.empty()) << "the digest list is missing";
    for (const auto& [path, digest] : recorded) {
        const auto found = packaged.find(path);
        if (found == packaged.end()) {
            ADD_FAILURE() << path << " is no longer packaged; " << UPDATE_HINT;
        } else {
            EXPECT_EQ(found->second, digest) << path << " changed its bytes; " << UPDATE_HINT;
        }
    }
    for (const auto& [path, digest] : packaged) {
        EXPECT_TRUE(recorded.contains(path)) << path << " has no recorded digest; " << UPDATE_HINT;
    }
}

}  // namespace
}  // namespace BrasskeepTools
