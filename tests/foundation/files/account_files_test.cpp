/*
 * Checks where an account is loaded from and when it is saved, with temporary data and packaged
 * folders. With the offline switch off, loading makes a new account; with it on, the persistent
 * file comes first, then the packaged one, then null. Saving needs a named account and at least
 * one flag that permits it.
 */
#include "foundation/files/account_files.h"

#include <gtest/gtest.h>

#include "foundation/gamedata/framework/game_parameters.h"
#include "tests/support/scoped_data_dir.h"

namespace Utils {
namespace {

using BrasskeepServer::BinaryReader;
using BrasskeepServer::BinaryWriter;
using BrasskeepServer::EndOfStreamException;
using BrasskeepServer::GameData::GameParameters;
using BrasskeepTest::ScopedDataDir;
using BrasskeepTest::ScopedPackagedDir;

// Stands in for the account record: a level and a name in its file.
struct TestAccount {
    TestAccount() = default;
    // Members are initialised in the order of their declaration, not of this list. level must stay
    // declared before name, or the reads would no longer match the order in Write.
    explicit TestAccount(BinaryReader& reader) : level(reader.ReadInt32()), name(reader.ReadString()) {}
    void Write(BinaryWriter& writer) const {
        writer.WriteInt32(level);
        // Needs a name, as dereferencing an empty optional is undefined; SaveAccount must turn a
        // nameless account away before it gets here.
        writer.WriteString(*name);
    }
    void SetCash(std::span<const std::int32_t> values) { cash.assign(values.begin(), values.end()); }

    std::int32_t level = 0;
    std::optional<std::string> name;
    std::vector<std::int32_t> cash;
};
static_assert(AccountRecord<TestAccount>);

// Must write the same fields in the same order as TestAccount::Write, because the saving tests
// compare whole files with it.
std::vector<std::uint8_t> FileOf(std::int32_t level, std::string_view name) {
    BinaryWriter writer;
    writer.WriteInt32(level);
    writer.WriteString(name);
    return writer.Take();
}

class AccountFiles : public ::testing::Test {
  protected:
    // The parameters are static and outlive the fixture, so amounts set by one test would reach
    // the next.
    void TearDown() override { GameParameters::ResetToDefaults(); }

    ScopedDataDir data;
    ScopedPackagedDir packaged;
};

TEST_F(AccountFiles, WithTheOfflineSwitchOffANewLevelOneAccountIsMadeAndTheFileIgnored) {
    GameParameters::accountCash0 = 500;
    GameParameters::accountCash1 = 40;
    GameParameters::accountCash2 = 3;
    GameParameters::accountCash3 = 2;
    GameParameters::accountCash4 = 99;
    data.Put("account", FileOf(17, "stored"));

    const auto account = LoadAccount<TestAccount>(false);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->level, 1);
    EXPECT_FALSE(account->name.has_value());
    // The fifth amount is 0 although accountCash4 was set to 99: only the first four parameters
    // are used.
    EXPECT_EQ(account->cash, (std::vector<std::int32_t>{500, 40, 3, 2, 0}));
}

TEST_F(AccountFiles, OfflineTheAccountFileWinsAndAnEmptyFileCountsAsMissing) {
    data.Put("account", FileOf(17, "stored"));
    packaged.Put("Export/fake_account_data", FileOf(3, "fake"));
    EXPECT_EQ(LoadAccount<TestAccount>(true)->name, "stored");

    // The file still exists but has no bytes, so loading goes on to the packaged account.
    data.Put("account", std::string_view{});
    EXPECT_EQ(LoadAccount<TestAccount>(true)->name, "fake");

    std::filesystem::remove(packaged.Path() / "Export/fake_account_data");
    EXPECT_EQ(LoadAccount<TestAccount>(true), nullptr);
}

TEST_F(AccountFiles, ADamagedAccountFileFailsWithoutFallingBackToThePackagedOne) {
    // Two bytes are too few for the 32-bit level, but the file is not empty, so it counts as
    // present and its error reaches the caller.
    data.Put("account", std::vector<std::uint8_t>{1, 2});
    packaged.Put("Export/fake_account_data", FileOf(3, "fake"));
    EXPECT_THROW(LoadAccount<TestAccount>(true), EndOfStreamException);
}

TEST_F(AccountFiles, SavingWritesOnlyOfflineOrForTestsAndEditorAndNeverANamelessAccount) {
    TestAccount named;
    named.level = 4;
    named.name = "pilot";
    TestAccount nameless;

    // This content is the marker: the three saves below must leave it as it is. The nameless
    // account is refused even with both flags set.
    data.Put("account", FileOf(9, "before"));
    SaveAccount(named, false, false);
    SaveAccount(nameless, true, true);
    // The output is already open here, but the old file survives because only Close puts new
    // content in its place.
    SaveAccount(OpenPersistentFileOutput(ACCOUNT_FILE_NAME), named, false, false, false);
    EXPECT_EQ(data.Read("account"), FileOf(9, "before"));

    // One flag is enough; each save uses another level so that its own write can be recognised.
    SaveAccount(named, false, true);
    EXPECT_EQ(data.Read("account"), FileOf(4, "pilot"));
    named.level = 5;
    SaveAccount(named, true, false);
    EXPECT_EQ(data.Read("account"), FileOf(5, "pilot"));
    named.level = 6;
    SaveAccount(OpenPersistentFileOutput(ACCOUNT_FILE_NAME), named, true, false, false);
    EXPECT_EQ(data.Read("account"), FileOf(6, "pilot"));
}

TEST_F(AccountFiles, SavingWithTheSwitchOffCreatesNoFile) {
    TestAccount named;
    named.name = "pilot";
    SaveAccount(named, false, false);
    EXPECT_FALSE(data.Read("account").has_value());
}

}  // namespace
}  // namespace Utils
