// Every file of fuzz/corpus/<target>/ (the seeds and every input that ever failed) through its
// target's entry point, so each build re-checks what the fuzzers found.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/core/type_name.h"

namespace BrasskeepFuzz {

// Test names and failure lines show the target by its name.
void PrintTo(const FuzzTarget& target, std::ostream* out) {
    *out << target.name;
}

namespace {

const std::filesystem::path kCorpus = BRASSKEEP_FUZZ_CORPUS_DIR;

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    // Binary mode keeps the bytes free of line-end translation. A file that can't be opened reads
    // as empty, with no error of its own.
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> SortedEntries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        entries.push_back(entry.path());
    }
    // The order of a directory iterator is unspecified; sorting makes each run replay and report
    // in the same order.
    std::sort(entries.begin(), entries.end());
    return entries;
}

class CorpusReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(CorpusReplay, EveryCorpusFileIsHandledByItsTarget) {
    const FuzzTarget& target = GetParam();
    const std::filesystem::path folder = kCorpus / target.name;
    // Must come before the listing, since directory_iterator throws on a missing folder.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    const std::vector<std::filesystem::path> files = SortedEntries(folder);
    // Without this an empty folder would pass with nothing replayed.
    ASSERT_FALSE(files.empty()) << "no seeds in " << folder;
    for (const std::filesystem::path& file : files) {
        // The try block is inside the loop, so one failing file is reported by name and the rest
        // still run.
        try {
            target.run(ReadBytes(file));
        } catch (const std::exception& e) {
            ADD_FAILURE() << file.filename() << ": " << Platform::TypeName(typeid(e)) << ": " << e.what();
        }
    }
}

// begin and end come from two separate calls, so FuzzTargets() has to refer to the same sequence
// both times. The target names become test names, which must be unique and valid for GoogleTest.
INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, ::testing::ValuesIn(FuzzTargets().begin(), FuzzTargets().end()),
                         [](const ::testing::TestParamInfo<FuzzTarget>& param) {
                             return std::string(param.param.name);
                         });

// The reverse of the check above: a folder left behind after its target is renamed or removed
// would otherwise never be replayed. Plain files directly under the corpus root are looked up as
// well.
TEST(CorpusFolders, EachFolderBelongsToATarget) {
    for (const std::filesystem::path& folder : SortedEntries(kCorpus)) {
        EXPECT_NE(FindFuzzTarget(folder.filename().string()), nullptr) << folder;
    }
}

}  // namespace
}  // namespace BrasskeepFuzz
