/*
 * Checks the binary account file from both sides: bytes laid out by hand go through the
 * AccountData reader constructor, and accounts go through Write to be read back or compared byte
 * for byte. FileBuilder appends items in call order and the format has no field names, so a chain
 * of calls must follow the file's item order for the version under test. Versions 6 to 10 are
 * built here; they differ in how owned cards and decks are stored and in how far the file reaches.
 * Damaged input is expected to throw while reading, and an account that cannot be stored is
 * expected to throw before a byte is written.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>

#include "account/account_data.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "tests/support/test_account.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeTestAccount;
using DeckCard = AccountData::DeckCard;

std::vector<std::uint8_t> Written(const AccountData& account) {
    BinaryWriter writer;
    account.Write(writer);
    return writer.Take();
}

// A successful read does not show that the reader reached the end of the bytes, since nothing here
// looks at what is left over.
AccountData Read(const std::vector<std::uint8_t>& bytes) {
    BinaryReader reader(bytes);
    return AccountData(reader);
}

// Builds an account file item by item, starting with the version and items 2 to 7.
class FileBuilder {
  public:
    // The header stops before the cash list, so the next call on the builder has to supply cash.
    // Taken at once, it gives a file that breaks off there.
    explicit FileBuilder(std::int32_t version) {
        w_.WriteInt32(version);
        w_.WriteInt32(7);        // id
        w_.WriteString("old");   // name
        w_.WriteInt32(3);        // level
        w_.WriteInt32(5);        // heroExperience
        w_.WriteByte(1);         // selectedArmor: Juggernaut
        w_.WriteBoolean(false);  // isOssyanAddonPurchased
    }
    FileBuilder& I32(std::int32_t v) {
        w_.WriteInt32(v);
        return *this;
    }
    FileBuilder& Bool(bool v) {
        w_.WriteBoolean(v);
        return *this;
    }
    // A count, then the values.
    FileBuilder& Ints(std::initializer_list<std::int32_t> values) {
        // The count is a full Int32 even for an empty list, so Ints({}) adds one zero integer and
        // Ints({1}) adds two ones.
        w_.WriteInt32(static_cast<std::int32_t>(values.size()));
        for (std::int32_t v : values) {
            w_.WriteInt32(v);
        }
        return *this;
    }
    FileBuilder& Bytes(std::initializer_list<std::uint8_t> values) {
        // The count is an Int32 although each value takes one byte: Bytes({9, 8, 7}) adds seven
        // bytes.
        w_.WriteInt32(static_cast<std::int32_t>(values.size()));
        for (std::uint8_t v : values) {
            w_.WriteByte(v);
        }
        return *this;
    }
    // Items 9 to 11 with one mate (level 4, rested at 9), challenges [1] and upgrades [].
    FileBuilder& MatesChallengesUpgrades(bool withV6Flag) {
        w_.WriteInt32(1);
        w_.WriteInt32(4);
        w_.WriteInt64(9);
        // The flag belongs to the mate entry and follows its rest time. Passing the wrong choice
        // for the version shifts every later item by one byte.
        if (withV6Flag) {
            w_.WriteBoolean(true);
        }
        return Ints({1}).Ints({});
    }
    // Items 14 to 16: no selected mate, the reserved int, random missions [12].
    FileBuilder& MatesReservedMissions() { return Ints({}).I32(0).Ints({12}); }
    // Items 12 and 13 of version 7 and later: owned {101: 2}, decks [(101, 2)], -, -.
    FileBuilder& OwnedAndDecks() {
        I32(1).I32(101).I32(2);
        // Three deck slots, each opening with a presence flag. The present one goes on with a card
        // count and pairs of card id and copies; an absent one ends at its flag.
        return I32(3).Bool(true).I32(1).I32(101).I32(2).Bool(false).Bool(false);
    }
    std::vector<std::uint8_t> Take() { return w_.Take(); }

  private:
    BinaryWriter w_;
};

TEST(AccountFile, VersionTenWriteThenReadGivesTheAccountWithTheFieldsOffTheFileAtTheirDefaults) {
    AccountData original = MakeTestAccount();
    // Members the file does not hold:
    original.savedMissionId = 5;
    original.facebookVisited = true;
    original.twitterVisited = true;
    original.daysInGame = 40;
    original.lastVisit = 12;
    original.registrationDate = "2026-01-02";
    original.extraMates = {5};
    original.ratings[3] = 2;
    original.paymentsCount = 1;
    original.isTesterAccount = true;
    original.login = "tester";
    original.payedUser = true;
    original.completedChallengesByMoney = {9};

    const std::vector<std::uint8_t> bytes = Written(original);
    const AccountData copy = Read(bytes);
    // The comparison is with a fresh test account, not with the original, because the members set
    // above are expected to be lost on the way.
    EXPECT_EQ(copy, MakeTestAccount());
    // A second write must give the same bytes, so a stored item that the reader dropped or changed
    // shows up here.
    EXPECT_EQ(Written(copy), bytes);
}

TEST(AccountFile, VersionTenLayoutIsItemByItem) {
    // Neighbouring numeric fields get different values, so two items written in the wrong order
    // change the bytes.
    AccountData account;
    account.id = 2;
    account.name = "ab";
    account.level = 3;
    account.heroExperience = 4;
    account.selectedArmor = AccountData::ArmorType::Scout;
    account.isOssyanAddonPurchased = true;
    account.cash = std::vector<std::int32_t>{1, 2, 3, 4, 5};
    account.matesData = std::vector<AccountData::MateConfig>(1);
    (*account.matesData)[0].level = 6;
    (*account.matesData)[0].timeWhenRested = 0x0000000100000007;
    account.completedChallenges = {8};
    account.upgrades = {9};
    account.cardsOwned.Add(10, AccountData::AccountCard(10, 11));
    // Filling the middle slot alone also covers the flags of the absent decks before and after it.
    account.decks[1].emplace();
    account.decks[1]->cards = {{12, 13}};
    account.selectedMates = {AccountData::PlayerUnits::None};
    account.randomMissions = {14};
    account.prefs[1] = 0xAB;
    account.craftGroups = {15};
    account.legendaryLadderPlace = 16;
    account.pvpRating = 17;

    BinaryWriter e;
    e.WriteInt32(10);
    e.WriteInt32(2);
    e.WriteString("ab");
    e.WriteInt32(3);
    e.WriteInt32(4);
    e.WriteByte(2);
    e.WriteBoolean(true);
    // The leading 5 is the count; the amounts 1 to 5 follow.
    for (std::int32_t v : {5, 1, 2, 3, 4, 5}) e.WriteInt32(v);
    e.WriteInt32(1);
    e.WriteInt32(6);
    // The value needs more than 32 bits: a time cut to its low half would come out as 7 and fail
    // the comparison.
    e.WriteInt64(0x0000000100000007);
    // Read as groups: one challenge 8, one upgrade 9, one owned entry of card 10 with 11 copies,
    // then the count of 3 deck slots.
    for (std::int32_t v : {1, 8, 1, 9, 1, 10, 11, 3}) e.WriteInt32(v);
    e.WriteBoolean(false);
    e.WriteBoolean(true);
    // The deck holds one card entry: card 12, 13 copies.
    for (std::int32_t v : {1, 12, 13}) e.WriteInt32(v);
    e.WriteBoolean(false);
    e.WriteInt32(1);
    e.WriteByte(255);  // PlayerUnits::None as its low byte
    // The reserved 0, one random mission 14, then 48 as the count of the preference bytes that
    // follow.
    for (std::int32_t v : {0, 1, 14, 48}) e.WriteInt32(v);
    for (int i = 0; i < 48; ++i) e.WriteByte(i == 1 ? 0xAB : 0);
    // One craft group 15, then the ladder place 16 and the rating 17, which have no count.
    for (std::int32_t v : {1, 15, 16, 17}) e.WriteInt32(v);

    // Comparing with bytes built apart from the reader catches a mistake that Write and the reader
    // share, which a round trip would hide.
    EXPECT_EQ(Written(account), e.Bytes());
}

TEST(AccountFile, AnEmptyStreamGivesTheEmptyAccount) {
    // No bytes at all is accepted as an empty account, while a file cut after its first byte is an
    // error.
    const AccountData account = Read({});
    EXPECT_EQ(account, AccountData());
    EXPECT_FALSE(account.cash.has_value());
    // Cash and mates stay absent rather than empty, so this account cannot be written back as it
    // is: Write refuses both cases.
    EXPECT_FALSE(account.matesData.has_value());
    EXPECT_EQ(account.decks, std::vector<std::optional<AccountData::AccountDeck>>(3));
    EXPECT_EQ(account.prefs, std::vector<std::uint8_t>(48));
    EXPECT_EQ(account.craftGroups, std::vector<std::int32_t>{0});
    EXPECT_EQ(account.legendaryLadderPlace, -1);
}

TEST(AccountFile, VersionSixListsCopiesAndDecksNameThemByIndex) {
    FileBuilder file(6);
    file.Ints({100, 0, 0, 0, 0}).MatesChallengesUpgrades(true);
    file.Ints({101, 101, 205});                                      // one entry per owned copy
    // Indices 0 and 1 both point at a copy of 101 and index 2 at 205, so the deck becomes two
    // copies of 101 and one of 205.
    file.I32(3).Bool(true).Ints({0, 1, 2}).Bool(false).Bool(false);  // indices into the copies
    file.MatesReservedMissions();
    const AccountData account = Read(file.Take());

    // Three list entries become two owned cards, because equal ids are counted together.
    ASSERT_EQ(account.cardsOwned.size(), 2u);
    EXPECT_EQ(account.cardsOwned.at(101), AccountData::AccountCard(101, 2));
    EXPECT_EQ(account.cardsOwned.at(205), AccountData::AccountCard(205, 1));
    ASSERT_TRUE(account.decks[0].has_value());
    EXPECT_EQ(account.decks[0]->cards, (std::vector<DeckCard>{{101, 2}, {205, 1}}));
    EXPECT_FALSE(account.decks[1].has_value());
    ASSERT_TRUE(account.matesData.has_value());
    EXPECT_EQ((*account.matesData)[0].level, 4);
    EXPECT_EQ((*account.matesData)[0].timeWhenRested, 9);
    EXPECT_EQ(account.randomMissions, std::vector<std::int32_t>{12});
}

TEST(AccountFile, OlderVersionsEndEarlierAndLeaveTheLaterItemsAtTheirDefaults) {
    FileBuilder v7(7);
    // A version 7 file ends with the random missions; asking it for preferences or later items
    // would run past its end.
    v7.Ints({1, 2, 3, 4, 5}).MatesChallengesUpgrades(false).OwnedAndDecks().MatesReservedMissions();
    const AccountData a7 = Read(v7.Take());
    EXPECT_EQ(a7.cash, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(a7.decks[0]->cards, (std::vector<DeckCard>{{101, 2}}));
    EXPECT_EQ(a7.prefs, std::vector<std::uint8_t>(48));
    EXPECT_EQ(a7.craftGroups, std::vector<std::int32_t>{0});
    EXPECT_EQ(a7.legendaryLadderPlace, -1);
    EXPECT_EQ(a7.pvpRating, 0);

    FileBuilder v8(8);
    v8.Ints({1, 2, 3, 4, 5}).MatesChallengesUpgrades(false).OwnedAndDecks().MatesReservedMissions();
    // Version 8 adds the preferences as its last item. Three are given, and the other 45 keep
    // their zero.
    v8.Bytes({9, 8, 7});
    const AccountData a8 = Read(v8.Take());
    EXPECT_EQ(a8.prefs[0], 9);
    EXPECT_EQ(a8.prefs[2], 7);
    EXPECT_EQ(a8.prefs[3], 0);
    EXPECT_EQ(a8.craftGroups, std::vector<std::int32_t>{0});
}

TEST(AccountFile, PreferencesBeyondTheFortyEighthAreSkippedAndTheNextItemStillReads) {
    FileBuilder v9(9);
    v9.Ints({1, 2, 3, 4, 5}).MatesChallengesUpgrades(false).OwnedAndDecks().MatesReservedMissions();
    v9.I32(50);
    for (int i = 0; i < 50; ++i) v9.Bool(true);  // 50 bytes of 1
    // These groups read correctly only if the two surplus preference bytes were consumed; left in
    // place, they would be taken as part of this list's count.
    v9.Ints({4, 6});
    const AccountData account = Read(v9.Take());
    EXPECT_EQ(account.prefs, std::vector<std::uint8_t>(48, 1));
    EXPECT_EQ(account.craftGroups, (std::vector<std::int32_t>{4, 6}));
}

TEST(AccountFile, AnEmptyCraftGroupListKeepsTheStartingGroup) {
    FileBuilder v9(9);
    v9.Ints({1, 2, 3, 4, 5}).MatesChallengesUpgrades(false).OwnedAndDecks().MatesReservedMissions();
    // Both lists are present with a count of zero. The empty craft group list does not replace the
    // default of one group 0.
    v9.Bytes({}).Ints({});
    EXPECT_EQ(Read(v9.Take()).craftGroups, std::vector<std::int32_t>{0});
}

TEST(AccountFile, AShortCashListLeavesTheLastKindsAtZero) {
    FileBuilder v7(7);
    v7.Ints({1, 2, 3}).MatesChallengesUpgrades(false).OwnedAndDecks().MatesReservedMissions();
    // The list is filled up to five amounts, so the two kinds missing from the file read as 0.
    EXPECT_EQ(Read(v7.Take()).cash, (std::vector<std::int32_t>{1, 2, 3, 0, 0}));
}

TEST(AccountFile, ASelectedMateOfMinusOneTravelsAsTheByte255) {
    AccountData account = MakeTestAccount();
    account.selectedMates = {AccountData::PlayerUnits::None};
    const AccountData copy = Read(Written(account));
    ASSERT_EQ(copy.selectedMates.size(), 1u);
    // The byte is widened without its sign, so the value read back is 255 and no longer equals
    // None.
    EXPECT_EQ(static_cast<std::int32_t>(copy.selectedMates[0]), 255);
}

TEST(AccountFile, BytesAfterTheLastItemAreIgnored) {
    std::vector<std::uint8_t> bytes = Written(MakeTestAccount());
    // The extra bytes follow a complete version 10 file, so every item is already read when they
    // are reached.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
    EXPECT_EQ(Read(bytes), MakeTestAccount());
}

TEST(AccountFile, ASixthCashAmountOrAFourthPresentDeckRejectsTheFile) {
    FileBuilder sixCash(10);
    sixCash.Ints({1, 2, 3, 4, 5, 6}).MatesChallengesUpgrades(false).OwnedAndDecks();
    EXPECT_THROW(Read(sixCash.Take()), FormatException);

    const auto withDecks = [](bool fourthPresent) {
        FileBuilder file(7);
        file.Ints({1, 2, 3, 4, 5}).MatesChallengesUpgrades(false).Ints({});
        file.I32(4).Bool(false).Bool(false).Bool(false).Bool(fourthPresent);
        if (fourthPresent) {
            // The fourth deck has no cards, so its being present is enough to reject the file.
            file.Ints({});
        }
        file.MatesReservedMissions();
        return file.Take();
    };
    EXPECT_THROW(Read(withDecks(true)), FormatException);
    // An absent fourth entry is read and ignored.
    EXPECT_EQ(Read(withDecks(false)).decks.size(), 3u);
}

TEST(AccountFile, AVersionSixDeckIndexWithoutACopyRejectsTheFile) {
    FileBuilder file(6);
    file.Ints({1, 2, 3, 4, 5}).MatesChallengesUpgrades(true).Ints({101});
    // With one copy in the list, 0 is the sole valid index; 1 is the first one past the end.
    file.I32(1).Bool(true).Ints({1}).MatesReservedMissions();
    EXPECT_THROW(Read(file.Take()), FormatException);
}

// A negative mate level would make the mate's level-up price a payment.
TEST(AccountFile, ANegativeMateLevelRejectsTheFile) {
    AccountData account = MakeTestAccount();
    ASSERT_FALSE(account.matesData->empty());
    account.matesData->front().level = -3;
    try {
        Read(Written(account));
        // ADD_FAILURE does not leave the test, so the check of level 0 below still runs.
        ADD_FAILURE() << "no exception";
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "Damaged account file: mate level -3 is negative");
    }
    // Zero is the lowest level accepted, which places the limit between -1 and 0.
    account.matesData->front().level = 0;
    EXPECT_EQ(Read(Written(account)).matesData->front().level, 0);
}

TEST(AccountFile, EveryTruncationOfAFileFailsCleanly) {
    const std::vector<std::uint8_t> bytes = Written(MakeTestAccount());
    // Length 0 is left out because an empty stream is valid, and the full length because it is the
    // whole file.
    for (std::size_t length = 1; length < bytes.size(); ++length) {
        const std::vector<std::uint8_t> cut(bytes.begin(),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(length));
        // EXPECT_THROW also accepts classes derived from runtime_error, so the kind of failure may
        // differ with where the cut falls.
        EXPECT_THROW(Read(cut), std::runtime_error) << "length " << length;
    }
}

TEST(AccountFile, HugeNegativeOrUnknownValuesFailWithoutAllocating) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"version 0", FileBuilder(0).Take()});
    // One above the version that Write puts out.
    cases.push_back({"version 11", FileBuilder(11).Take()});
    cases.push_back({"negative cash count", FileBuilder(10).I32(-1).Take()});
    cases.push_back({"huge mates count", FileBuilder(10).Ints({}).I32(0x7FFFFFFF).Take()});
    // At four bytes each, 0x40000000 values take 2^32 bytes, a size that wraps to 0 in 32-bit
    // arithmetic.
    cases.push_back({"huge challenge count", FileBuilder(10).Ints({}).Ints({}).I32(0x40000000).Take()});
    // The five empty lists are cash, mates, challenges, upgrades and owned cards; the huge number
    // is then the card count of the first deck.
    cases.push_back({"huge deck entry count", FileBuilder(10)
                                                  .Ints({})
                                                  .Ints({})
                                                  .Ints({})
                                                  .Ints({})
                                                  .Ints({})
                                                  .I32(1)
                                                  .Bool(true)
                                                  .I32(0x7FFFFFF0)
                                                  .Take()});
    for (Case& c : cases) {
        // bad_alloc and length_error are not runtime_errors, so an attempt to reserve the claimed
        // size that failed in that way would fail the check.
        EXPECT_THROW(Read(c.bytes), std::runtime_error) << c.what;
    }
}

TEST(AccountFile, WritingAnAccountWithoutNameCashOrMatesFailsBeforeAnyByte) {
    const auto fails = [](AccountData account) {
        BinaryWriter writer;
        EXPECT_THROW(account.Write(writer), std::logic_error);
        // Not even the version may be in the writer, so the checks have to come before the first
        // write.
        EXPECT_EQ(writer.Size(), 0u);
    };
    // Each account lacks one member alone, so a check that is dropped cannot hide behind another.
    AccountData noName = MakeTestAccount();
    noName.name.reset();
    fails(noName);
    AccountData noCash = MakeTestAccount();
    noCash.cash.reset();
    fails(noCash);
    AccountData noMates = MakeTestAccount();
    noMates.matesData.reset();
    fails(noMates);
}

// The reader rejects a sixth amount, so writing one would produce a file that cannot be loaded
// again.
TEST(AccountFile, AnAccountWithMoreCashAmountsThanTheFileHoldsIsNotWritten) {
    AccountData account = MakeTestAccount();
    account.cash = std::vector<std::int32_t>{1, 2, 3, 4, 5, 6};
    BinaryWriter writer;
    try {
        account.Write(writer);
        // FAIL returns from the test, so the size check at the end is reached only after the
        // expected exception.
        FAIL() << "six amounts were written";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "cash holds 6 amounts, at most 5");
    }
    EXPECT_EQ(writer.Size(), 0u);
}

}  // namespace
}  // namespace BrasskeepServer
