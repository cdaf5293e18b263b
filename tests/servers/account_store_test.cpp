// The game server's account files: their names, their writes through a disk that fails for a
// while, and the store of the counters the account file does not hold.

#include "servers/account_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/core/format_exception.h"
#include "foundation/files/account_files.h"
#include "foundation/files/file_streams.h"
#include "servers/account_writer.h"
#include "tests/servers/servers_fixture.h"

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer;
using namespace std::chrono_literals;
using Servers::AccountStore;
using Servers::AccountWriter;

// A directory where the file's rename must land: every write fails until it goes.
void BlockWrites(const AccountStore& store, const std::string& login) {
    // Two levels are created: the directory at the account's own path and one inside it. With
    // something inside, the directory cannot simply be replaced by a renamed file.
    std::filesystem::create_directories(store.PathOf(login) / "in-the-way");
}

// Matches a piece of the text in any captured line, whatever its level.
bool LogHas(const CaptureLog& log, const std::string& text) {
    return std::any_of(log.Lines().begin(), log.Lines().end(),
                       [&](const LogLine& line) { return line.text.find(text) != std::string::npos; });
}

TEST_F(ServersTest, AFailedAccountWriteIsTriedAgainUntilItsFileHoldsIt) {
    TempDir folder;
    const AccountStore store(folder.Path());
    BlockWrites(store, "ada");
    AccountData account = *store.Load("ada");
    account.pvpRating = 31;
    AccountWriter writer(store, 10ms);
    writer.Write("ada", AccountStore::Bytes(account));
    // Flush comes back although the write failed, and the account still counts as unwritten. It is
    // no promise that the bytes are on the disk.
    writer.Flush();
    EXPECT_EQ(writer.Unwritten(), 1U);

    // The blocking directory goes with everything in it. Write is not called again, so it is the
    // writer itself that must try once more.
    std::filesystem::remove_all(store.PathOf("ada"));  // the disk has room again
    // The later attempt happens in its own time, so the test polls for up to 5 seconds instead of
    // trusting one fixed sleep.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (writer.Unwritten() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(writer.Unwritten(), 0U);
    // Read back from the file, to show that the bytes kept through the failure are the ones with
    // rating 31.
    EXPECT_EQ(store.Load("ada")->pvpRating, 31);
}

TEST_F(ServersTest, AWriterThatEndsOnAFailingDiskNamesEachAccountItCouldNotWriteByItsTag) {
    TempDir folder;
    const AccountStore store(folder.Path());
    BlockWrites(store, "ada");
    AccountData account = *store.Load("bob");
    account.pvpRating = 32;
    {
        // The inner block exists to destroy the writer: its end is when remaining writes are
        // settled and failures reported, so the checks must stand after the closing brace.
        AccountWriter writer(store, 10ms);
        writer.Write("ada", AccountStore::Bytes(account));
        writer.Write("bob", AccountStore::Bytes(account));
    }
    // The failing write for "ada", queued first, must not stop the one for "bob".
    EXPECT_EQ(store.Load("bob")->pvpRating, 32);
    EXPECT_TRUE(LogHas(log_, "account " + AccountStore::Tag("ada") + " could not be saved"));
    // The log may identify the account by its tag but not by its login. The search covers every
    // captured line, so an unrelated message with the letters "ada" in it would fail here as well.
    for (const LogLine& line : log_.Lines()) {
        EXPECT_EQ(line.text.find("ada"), std::string::npos) << line.text;
    }
}

TEST_F(ServersTest, AnAccountFileIsNamedByItsLoginsHashAndAnEarlierHexNameIsRenamedAtItsLoad) {
    TempDir folder;
    const AccountStore store(folder.Path());
    // The full name is pinned because existing files are found by it: a change to the naming would
    // leave saved accounts behind.
    EXPECT_EQ(store.PathOf("ada").filename(),
              "account_fdee430d40bd57deeac186cd9790033d0f06f909a8806e7ce6e717ab7c7d5029");
    EXPECT_EQ(AccountStore::Tag("ada").size(), 12U);
    // The letters a, d, a are 61, 64, 61 in hex; the new name must not give the login away in that
    // form.
    EXPECT_EQ(store.PathOf("ada").filename().string().find("616461"), std::string::npos);

    AccountData account = *store.Load("ada");
    account.pvpRating = 77;
    const std::filesystem::path legacy = folder.Path() / "account_616461";  // "ada" in hex
    {
        // Puts an account under the earlier name by hand, in the store's own file format, so that
        // Load has something to carry over.
        AtomicFileOutput file(legacy);
        file.Write(AccountStore::FileBytes(account));
        file.Commit();
    }
    // The load both returns the old content and moves it: afterwards the earlier name is gone and
    // the hashed one exists.
    EXPECT_EQ(store.Load("ada")->pvpRating, 77);
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_TRUE(std::filesystem::exists(store.PathOf("ada")));
}

TEST_F(ServersTest, TheCountersTheAccountFileLacksComeBackFromTheirOwnFileAndADamagedOneIsRefused) {
    TempDir folder;
    const AccountStore store(folder.Path());
    AccountData account = *store.Load("ada");
    account.ratings[static_cast<std::size_t>(AccountData::PlayerRating::LastRewardDay)] = 4321;
    account.ratings[static_cast<std::size_t>(AccountData::PlayerRating::SkullsMatches)] = 7;
    account.extraMates = {4};
    account.completedChallengesByMoney = {12, 13};
    store.Save("ada", account);
    const std::unique_ptr<AccountData> loaded = store.Load("ada");
    EXPECT_EQ(loaded->ratings, account.ratings);
    EXPECT_EQ(loaded->extraMates, account.extraMates);
    EXPECT_EQ(loaded->completedChallengesByMoney, account.completedChallengesByMoney);

    // Each entry breaks a different check. In the third, the four bytes after version 1, low byte
    // first, come to 2147483647 with nothing behind them, so the count must be checked before it
    // is used.
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},                                                   // no version
        {2, 0, 0, 0},                                         // an unknown version
        {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},                 // a count beyond the bytes
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9},  // trailing bytes
    };
    for (const std::vector<std::uint8_t>& bytes : damaged) {
        AtomicFileOutput file(store.CountersPathOf("ada"));
        file.Write(bytes);
        file.Commit();
        // The account file saved above is still intact, yet the load throws instead of returning
        // an account with its counters silently reset. The size tells the cases apart: 0, 4, 8 and
        // 17 bytes.
        EXPECT_THROW(store.Load("ada"), FormatException) << bytes.size();
    }
}

}  // namespace
}  // namespace BrasskeepTest
