/*
 * Checks how an account is saved to and loaded from the data file "account". The last argument of
 * both calls selects offline mode: offline, the file is written and read back, or a packaged
 * account is used when there is none; online, loading builds a starting account and saving writes
 * nothing. Each test works in its own ScopedDataDir, declared before the first storage call.
 */
#include "account/account_storage.h"

#include <gtest/gtest.h>

#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/io/binary_writer.h"
#include "tests/support/scoped_data_dir.h"
#include "tests/support/test_account.h"

namespace Utils {
namespace {

using BrasskeepServer::AccountData;
using BrasskeepServer::BinaryWriter;
using BrasskeepServer::GameData::GameParameters;
using BrasskeepTest::MakeTestAccount;

// Built with AccountData::Write alone, so comparing it with the saved file shows that storage adds
// no header or trailer.
std::vector<std::uint8_t> FileOf(const AccountData& account) {
    BinaryWriter writer;
    account.Write(writer);
    return writer.Take();
}

TEST(AccountStorage, AnOfflineSaveIsReadBackWhole) {
    BrasskeepTest::ScopedDataDir data;
    SaveAccount(MakeTestAccount(), false, true);
    EXPECT_EQ(data.Read("account"), FileOf(MakeTestAccount()));
    const auto loaded = LoadAccount(true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(*loaded, MakeTestAccount());
}

TEST(AccountStorage, OnlineAFreshLevelOneAccountWithTheStartWalletAndNothingWritten) {
    BrasskeepTest::ScopedDataDir data;
    // Changed before loading to show that the wallet is read from the parameters at that moment.
    // The fifth kind has no parameter in the expected wallet and starts at 0.
    GameParameters::accountCash0 = 700;
    const auto account = LoadAccount(false);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->level, 1);
    EXPECT_EQ(account->cash,
              (std::vector<std::int32_t>{700, GameParameters::accountCash1, GameParameters::accountCash2,
                                         GameParameters::accountCash3, 0}));
    SaveAccount(MakeTestAccount(), false, false);
    EXPECT_FALSE(data.Read("account").has_value());
    GameParameters::ResetToDefaults();
}

TEST(AccountStorage, ADamagedAccountFileFailsTheLoadAndIsNotReplacedByTheFakeAccount) {
    BrasskeepTest::ScopedDataDir data;
    std::vector<std::uint8_t> bytes = FileOf(MakeTestAccount());
    // Half a record makes the read run out of data.
    bytes.resize(bytes.size() / 2);
    data.Put("account", bytes);
    EXPECT_THROW(LoadAccount(true), std::runtime_error);
    // The damaged bytes must stay on disk as they were, so a failed load destroys nothing.
    EXPECT_EQ(data.Read("account"), bytes);
}

// The packaged fake account is built from data/fake_account_data.json by the content pipeline.
TEST(AccountStorage, WithoutAFileThePackagedFakeAccountIsLoaded) {
    BrasskeepTest::ScopedDataDir data;
    const auto account = LoadAccount(true);
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(account->name.has_value());
    ASSERT_TRUE(account->cash.has_value());
    // Sizes and presence are checked rather than exact amounts, so the packaged content can be
    // rebalanced without touching this test.
    EXPECT_EQ(account->cash->size(), 5u);
    ASSERT_TRUE(account->matesData.has_value());
    EXPECT_EQ(account->matesData->size(), 6u);
    EXPECT_TRUE(account->IsArmorUnlocked(AccountData::ArmorType::PowerArmor));
    ASSERT_NE(account->GetActiveDeck(), nullptr);
    EXPECT_GT(account->GetActiveDeck()->GetCardsCount(), 0);
}

}  // namespace
}  // namespace Utils
