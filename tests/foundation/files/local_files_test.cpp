/*
 * Checks the persistent files, the read-only packaged resources and the stream copy that serves
 * them. A persistent write goes to an output and replaces the old file only when closed, so an
 * interrupted write loses nothing. Both kinds of file answer a missing name with null, while a
 * name or path that could leave its folder throws UnsafePathException. The folders are
 * process-wide settings, which is why the tests hold scoped directories.
 */
#include "foundation/files/local_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/files/storage_paths.h"
#include "tests/support/scoped_data_dir.h"

namespace Utils {
namespace {

using BrasskeepServer::MemoryStream;
using BrasskeepServer::ReadToEnd;
using BrasskeepServer::UnsafePathException;
using BrasskeepTest::ScopedDataDir;
using BrasskeepTest::ScopedPackagedDir;

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Close completes the write; an output that is merely dropped leaves the earlier file in place.
void WritePersistent(std::string_view name, std::string_view text) {
    auto output = OpenPersistentFileOutput(name);
    output->Write(Bytes(text));
    output->Close();
}

// Counts the direct entries, folders included, without descending. The directory must exist, or
// the iterator throws.
std::size_t FilesIn(const std::filesystem::path& directory) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory), {}));
}

TEST(PersistentFiles, WritingAShorterFileOverALongerLeavesOnlyTheNewBytes) {
    ScopedDataDir data;
    WritePersistent("Level1_saved_game", "a long first version");
    WritePersistent("Level1_saved_game", "short");
    EXPECT_EQ(data.Read("Level1_saved_game"), Bytes("short"));

    auto input = OpenPersistentFileInput("Level1_saved_game");
    ASSERT_NE(input, nullptr);
    // The first version had 20 bytes; a length of 5 shows that no tail of it remains.
    EXPECT_EQ(input->Length(), 5u);
    EXPECT_EQ(ReadToEnd(*input), Bytes("short"));
}

TEST(PersistentFiles, AnOutputDroppedWithoutCloseLeavesTheOldFileAndNoTemporary) {
    ScopedDataDir data;
    WritePersistent("account", "old account");
    {
        auto output = OpenPersistentFileOutput("account");
        output->Write(Bytes("half of a new"));
        // dropped as if an exception had unwound the writer
    }
    EXPECT_EQ(data.Read("account"), Bytes("old account"));
    // The one entry is the account itself, so the temporary file of the dropped output is gone.
    EXPECT_EQ(FilesIn(data.Path()), 1u);
}

TEST(PersistentFiles, TheDirectoryIsCreatedOnFirstWriteAndAMissingFileReadsAsNull) {
    ScopedDataDir data;
    const auto nested = data.Path() / "not" / "yet";
    // The setter returns the former path, which the test puts back at its end because the setting
    // is global.
    const auto previous = BrasskeepServer::StoragePaths::SetPersistentDataPath(nested);
    EXPECT_EQ(OpenPersistentFileInput("account"), nullptr);
    // Reading must not create the folder; only the write below does.
    EXPECT_FALSE(std::filesystem::exists(nested));
    WritePersistent("account", "x");
    EXPECT_TRUE(std::filesystem::is_regular_file(nested / "account"));
    BrasskeepServer::StoragePaths::SetPersistentDataPath(previous);
}

TEST(PersistentFiles, DeletingAMissingFileIsFineAndDeleteAllEmptiesTheDirectory) {
    ScopedDataDir data;
    EXPECT_NO_THROW(DeletePersistentFile("Level1_saved_game"));
    WritePersistent("account", "a");
    WritePersistent("Level1_saved_game", "b");
    WritePersistent("MissionsDB.bytes", "c");
    DeletePersistentFile("Level1_saved_game");
    EXPECT_EQ(OpenPersistentFileInput("Level1_saved_game"), nullptr);
    DeleteAllPersistentFiles();
    EXPECT_EQ(FilesIn(data.Path()), 0u);

    // A folder that does not exist counts as already empty.
    const auto previous = BrasskeepServer::StoragePaths::SetPersistentDataPath(data.Path() / "missing");
    EXPECT_NO_THROW(DeleteAllPersistentFiles());
    BrasskeepServer::StoragePaths::SetPersistentDataPath(previous);
}

TEST(PersistentFiles, NamesThatAreNotOnePlainComponentAreRefused) {
    ScopedDataDir data;
    // The data folder's parent is shared (the system's temporary folder): only a new "x" counts.
    const std::filesystem::path escaped = data.Path().parent_path() / "x";
    const bool escapedBefore = std::filesystem::exists(escaped);
    // Covers both separators, an absolute path, the empty name, the two dot names, a space, a
    // control character and bytes outside ASCII. Reading, writing and deleting must each refuse
    // them.
    for (const std::string_view bad :
         {"../x", "a/b", "a\\b", "/etc/passwd", "", ".", "..", "a b", "x\n", "caf\xc3\xa9"}) {
        EXPECT_THROW(OpenPersistentFileInput(bad), UnsafePathException) << bad;
        EXPECT_THROW(OpenPersistentFileOutput(bad), UnsafePathException) << bad;
        EXPECT_THROW(DeletePersistentFile(bad), UnsafePathException) << bad;
    }
    // Dots are allowed as part of a name: "..a" and ".hidden" are ordinary files, unlike "." and
    // "..".
    for (const std::string_view good :
         {"account", "Level_1-b_saved_game", "MissionsDB.bytes", "..a", ".hidden"}) {
        EXPECT_NO_THROW(WritePersistent(good, "ok")) << good;
    }
    if (!escapedBefore) {
        EXPECT_FALSE(std::filesystem::exists(escaped));
    }
}

TEST(PackagedResources, LoadBinaryStripsExactlyOneLeadingSeparator) {
    ScopedPackagedDir packaged;
    packaged.Put("Export/Level1_events", "events");
    for (const std::string_view path :
         {"Export/Level1_events", "/Export/Level1_events", "\\Export/Level1_events"}) {
        auto stream = LoadBinary(path);
        ASSERT_NE(stream, nullptr) << path;
        EXPECT_EQ(ReadToEnd(*stream), Bytes("events")) << path;
    }
    // After one separator is stripped, the second and third paths still begin with one and so find
    // nothing. They give null like a missing file, not an exception.
    for (const std::string_view path :
         {"", "//Export/Level1_events", "/\\Export/Level1_events", "Export/Missing"}) {
        EXPECT_EQ(LoadBinary(path), nullptr) << path;
    }
    // The mission name is completed to Export/Level1_events, the file stored above.
    auto quest = GetMissionQuestData("Level1");
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(ReadToEnd(*quest), Bytes("events"));
}

// The path exists in the first two cases but is a folder; in the third a file stands where a
// folder is needed. Neither may surface as an error from opening or reading.
TEST(PackagedResources, AFolderOrAPathThroughAFileIsNoResource) {
    ScopedPackagedDir packaged;
    packaged.Put("Export/Level1_events", "events");
    for (const std::string_view path : {"Export", "/Export", "Export/Level1_events/inside"}) {
        EXPECT_EQ(LoadBinary(path), nullptr) << path;
    }
}

// Parent steps are refused outright instead of being reported as missing, also when they arrive
// inside a mission name.
TEST(PackagedResources, PathsResolveInsideThePackagedFolderOnly) {
    ScopedPackagedDir packaged;
    packaged.Put("Export/a", "a");
    EXPECT_THROW(LoadBinary("Export/../../etc/passwd"), UnsafePathException);
    EXPECT_THROW(LoadBinary("/../outside"), UnsafePathException);
    EXPECT_THROW(GetMissionQuestData("../../secret"), UnsafePathException);
}

TEST(CopyStream, EmptyInputWritesNothingAndLongInputsArriveWhole) {
    MemoryStream empty;
    MemoryStream out;
    CopyStream(empty, out);
    EXPECT_EQ(out.Length(), 0u);

    // Three full buffers and 17 bytes more, so the last read fills the buffer only in part.
    std::vector<std::uint8_t> big(3 * COPY_BUFFER_SIZE + 17);
    for (std::size_t i = 0; i < big.size(); ++i) {
        // Neighbouring bytes differ, so a copy that is shifted or has a gap does not compare
        // equal.
        big[i] = static_cast<std::uint8_t>(i * 7);
    }
    MemoryStream in(big);
    // Copying begins at the current position, so the first five bytes must be absent. out is still
    // empty from the first copy, which the length check relies on.
    in.SetPosition(5);
    CopyStream(in, out);
    EXPECT_TRUE(std::equal(out.Bytes().begin(), out.Bytes().end(), big.begin() + 5, big.end()));
    EXPECT_EQ(out.Length(), big.size() - 5);
}

// Thread t copies only bytes of value t + 1 into its own output, so a single foreign byte shows
// that two copies met in the buffer.
TEST(CopyStream, ConcurrentCopiesThroughTheSharedBufferDoNotMix) {
    constexpr int THREADS = 4;
    std::vector<std::vector<std::uint8_t>> inputs(THREADS);
    std::vector<MemoryStream> outputs(THREADS);
    for (int t = 0; t < THREADS; ++t) {
        inputs[t].assign(8 * COPY_BUFFER_SIZE, static_cast<std::uint8_t>(t + 1));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // t is captured by value because the loop changes it while the threads run. The vectors
        // are captured by reference and already have their final size, so no element moves.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                MemoryStream in(inputs[t]);
                CopyStream(in, outputs[t]);
            }
        });
    }
    // The outputs may be read only after every thread has ended.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < THREADS; ++t) {
        // Each of the four rounds appends to the same output, which makes four times the input.
        ASSERT_EQ(outputs[t].Length(), 4 * inputs[t].size());
        EXPECT_TRUE(std::all_of(outputs[t].Bytes().begin(), outputs[t].Bytes().end(),
                                [t](std::uint8_t b) { return b == t + 1; }));
    }
}

}  // namespace
}  // namespace Utils
