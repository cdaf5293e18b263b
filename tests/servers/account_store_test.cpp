// The game server's account files: their names, their writes through a disk that fails for a
// while, and the store of the counters the account file does not hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/files/account_files.h"
#include "foundation/files/file_streams.h"
#include "servers/account_store.h"
#include "servers/account_writer.h"
#include "tests/servers/servers_fixture.h"

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer;
using namespace std::chrono_literals;
using Servers::AccountStore;
using Servers::AccountWriter;

std::vector<std::uint8_t> BytesIn(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    BrasskeepServer::ReadWholeFile(path, bytes);
    return bytes;
}

// A directory where the file's rename must land: every write fails until it goes.
void BlockWrites(const AccountStore& store, const std::string& login) {
    std::filesystem::create_directories(store.PathOf(login) / "in-the-way");
}

bool LogHas(const CaptureLog& log, const std::string& text) {
    return std::any_of(log.Lines().begin(), log.Lines().end(),
                       [&](const LogLine& line) { return line.text.find(text) != std::string::npos; });
}

TEST_F(ServersTest, AFailedAccountWriteIsTriedAgainUntilItsFileHoldsIt) {
    TempDir folder;
    const AccountStore store(folder.Path());
    BlockWrites(store, "ada");
    AccountWriter writer(store, 10ms);
    writer.Write("ada", {1, 2, 3});
    writer.Flush();
    EXPECT_EQ(writer.Unwritten(), 1U);

    std::filesystem::remove_all(store.PathOf("ada"));  // the disk has room again
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (writer.Unwritten() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(writer.Unwritten(), 0U);
    EXPECT_EQ(BytesIn(store.PathOf("ada")), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(ServersTest, AWriterThatEndsOnAFailingDiskNamesEachAccountItCouldNotWriteByItsTag) {
    TempDir folder;
    const AccountStore store(folder.Path());
    BlockWrites(store, "ada");
    {
        AccountWriter writer(store, 10ms);
        writer.Write("ada", {1});
        writer.Write("bob", {2});
    }
    EXPECT_EQ(BytesIn(store.PathOf("bob")), std::vector<std::uint8_t>{2});
    EXPECT_TRUE(LogHas(log_, "account " + AccountStore::Tag("ada") + " could not be saved"));
    for (const LogLine& line : log_.Lines()) {
        EXPECT_EQ(line.text.find("ada"), std::string::npos) << line.text;
    }
}

TEST_F(ServersTest, AnAccountFileIsNamedByItsLoginsHashAndAnEarlierHexNameIsRenamedAtItsLoad) {
    TempDir folder;
    const AccountStore store(folder.Path());
    EXPECT_EQ(store.PathOf("ada").filename(),
              "account_fdee430d40bd57deeac186cd9790033d0f06f909a8806e7ce6e717ab7c7d5029");
    EXPECT_EQ(AccountStore::Tag("ada").size(), 12U);
    EXPECT_EQ(store.PathOf("ada").filename().string().find("616461"), std::string::npos);

    AccountData account = *store.Load("ada");
    account.pvpRating = 77;
    const std::filesystem::path legacy = folder.Path() / "account_616461";  // "ada" in hex
    {
        AtomicFileOutput file(legacy);
        file.Write(AccountStore::Bytes(account));
        file.Commit();
    }
    EXPECT_EQ(store.Load("ada")->pvpRating, 77);
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_TRUE(std::filesystem::exists(store.PathOf("ada")));
}

}  // namespace
}  // namespace BrasskeepTest
