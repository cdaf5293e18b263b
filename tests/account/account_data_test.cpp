/*
 * Exercises the account record itself: starting values, preference changes, cash, decks, unlocks,
 * unit lookups and the wire form. Tests begin either with a default account, whose optional parts
 * are absent, or with MakeTestAccount, which already holds cash and other data. Checks of refused
 * cash operations also compare the balance afterwards, because a refusal must leave it untouched.
 * Two pieces of state are shared beyond one account: GameParameters, reset after each test, and
 * the cash listener, which its test puts back by hand.
 */
#include "account/account_data.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/serializer/serializer.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/round_trip.h"
#include "tests/support/test_account.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeTestAccount;
using GameData::GameParameters;
using Mate = AccountData::Mate;
using PlayerUnits = AccountData::PlayerUnits;
using ArmorType = AccountData::ArmorType;

// Resetting in TearDown also covers a test that an ASSERT ends early, so changed parameters do not
// leak into the next one.
class AccountRecord : public ::testing::Test {
  protected:
    void TearDown() override { GameParameters::ResetToDefaults(); }
};

TEST_F(AccountRecord, AFreshAccountHasTheStartingValues) {
    const AccountData account;
    // Name and cash start absent, not as an empty string or a row of zeros, so code must check
    // them before dereferencing.
    EXPECT_FALSE(account.name.has_value());
    EXPECT_EQ(account.level, 0);
    EXPECT_FALSE(account.cash.has_value());
    EXPECT_EQ(account.decks.size(), 3u);
    // The sized constructor fills with zeros: 48 preference bytes and 15 ratings, all 0.
    EXPECT_EQ(account.prefs, std::vector<std::uint8_t>(48));
    EXPECT_EQ(account.ratings, std::vector<std::int32_t>(15));
    EXPECT_EQ(account.craftGroups, std::vector<std::int32_t>{0});
    EXPECT_EQ(account.legendaryLadderPlace, -1);
    EXPECT_EQ(account.selectedArmor, ArmorType::PowerArmor);
    EXPECT_FALSE(account.IsPrefsChanged());
}

TEST_F(AccountRecord, APreferenceMarksAChangeOnlyWhenItDiffersAndTheChangeIsTakenOnce) {
    AccountData account;
    // Preference 5 is already 0 in a new account, so writing 0 again must not mark a change.
    account.SetPref(5, 0);
    EXPECT_EQ(account.GetPrefsIfChanged(), nullptr);
    account.SetPref(5, 1);
    const std::vector<std::uint8_t>* prefs = account.GetPrefsIfChanged();
    ASSERT_NE(prefs, nullptr);
    // The result points at the account's own vector, not at a copy, so it must not outlive the
    // account.
    EXPECT_EQ(prefs, &account.prefs);
    EXPECT_EQ((*prefs)[5], 1);
    // Taking the change clears the mark. A caller that drops the first result gets null until
    // another preference differs.
    EXPECT_EQ(account.GetPrefsIfChanged(), nullptr);
    // There are 48 preferences, so 47 is the last valid index.
    EXPECT_THROW(account.SetPref(48, 1), std::out_of_range);
}

TEST_F(AccountRecord, ChargingMoreThanHeldNamesTheFirstKindAndChangesNothing) {
    AccountData account = MakeTestAccount();  // cash 1500, 320, 4, 2, 1
    // Holding exactly the price is enough, and a single kind that falls short makes the whole
    // price unaffordable.
    EXPECT_TRUE(account.HasEnoughCash(std::vector<std::int32_t>{1500, 320, 4, 2, 1}));
    EXPECT_FALSE(account.HasEnoughCash(std::vector<std::int32_t>{0, 0, 5, 0, 0}));

    const std::vector<std::int32_t> before = *account.cash;
    try {
        // Kinds 2 and 3 both fall short (4 - 5 and 2 - 3), and the message names the lower index.
        // The text is checked, which is why this uses try and catch instead of EXPECT_THROW.
        account.ChargeCash(std::vector<std::int32_t>{0, 0, 5, 3, 0});
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cash2 became negative after operation!");
    }
    EXPECT_EQ(*account.cash, before);

    // A conversion may mix signs: 1500 - 500, 320 - 20, 4 - 4, 2 - 0 and 1 + 3. Ending at exactly
    // 0 is allowed.
    account.ChargeCash(std::vector<std::int32_t>{500, 20, 4, 0, -3}, CashOperationType::ConvertCash, 7);
    EXPECT_EQ(*account.cash, (std::vector<std::int32_t>{1000, 300, 0, 2, 4}));

    // A gain so large that the amount would pass the int range is refused, not stored negative.
    EXPECT_THROW(account.ChargeCash(std::vector<std::int32_t>{-2147483647, 0, 0, 0, 0},
                                    CashOperationType::ConvertCash, -1),
                 std::runtime_error);
    // 1000 + 2147483647 does not fit in 32 signed bits, and the refused call leaves the first kind
    // at 1000.
    EXPECT_EQ(*account.cash, (std::vector<std::int32_t>{1000, 300, 0, 2, 4}));
}

// Only a conversion pack is signed; any other negative price would pay the account.
TEST_F(AccountRecord, ANegativePriceIsRefusedOutsideACashConversion) {
    AccountData account = MakeTestAccount();  // cash 1500, 320, 4, 2, 1
    const std::vector<std::int32_t> before = *account.cash;
    // A missing type is held to the same rule as a named one that is not a conversion.
    const std::optional<CashOperationType> types[] = {std::nullopt, CashOperationType::MateLevelUp,
                                                      CashOperationType::FinishMateRest};
    for (const std::optional<CashOperationType> type : types) {
        // A negative price raises invalid_argument, so callers can tell it from the runtime_error
        // raised when the account holds too little.
        EXPECT_THROW(account.ChargeCash(std::vector<std::int32_t>{0, -100, 0, 0, 0}, type, -1),
                     std::invalid_argument);
        EXPECT_EQ(*account.cash, before);
    }
}

TEST_F(AccountRecord, EveryCashChangeTellsTheLobbyListenerAndNothingWithoutOne) {
    AccountData account = MakeTestAccount();
    int told = 0;
    // The listener is static, so it hears changes of any account. It captures told by reference
    // and must be replaced before told goes out of scope; the previous listener is kept for that.
    const auto previous = AccountData::SetCashChangedListener([&told] { ++told; });
    account.AddCash(std::vector<std::int32_t>{1, 1, 1, 1, 1});
    account.ChargeCash(std::vector<std::int32_t>{1, 0, 0, 0, 0});
    account.SetCash(std::vector<std::int32_t>{9, 9, 9, 9, 9});
    EXPECT_THROW(account.ChargeCash(std::vector<std::int32_t>{10, 0, 0, 0, 0}), std::runtime_error);
    // The add, the successful charge and the set count once each. The refused charge of 10 against
    // 9 tells nobody.
    EXPECT_EQ(told, 3);
    AccountData::SetCashChangedListener(previous);
    account.AddCash(std::vector<std::int32_t>{1, 1, 1, 1, 1});
    EXPECT_EQ(told, 3);
    // 9 + 1 in every kind, which also shows that the refused charge took nothing.
    EXPECT_EQ(*account.cash, (std::vector<std::int32_t>{10, 10, 10, 10, 10}));
}

TEST_F(AccountRecord, SetCashGivesAFreshAccountItsFiveKinds) {
    AccountData account;
    // SetCash creates the missing wallet, so it can be called on an account whose cash is absent.
    account.SetCash(std::vector<std::int32_t>{5, 4, 3, 2, 1});
    EXPECT_EQ(account.cash, (std::vector<std::int32_t>{5, 4, 3, 2, 1}));
    // An amount list has to cover all five kinds; a shorter one is refused instead of being
    // padded.
    EXPECT_THROW(account.AddCash(std::vector<std::int32_t>{1, 2}), std::invalid_argument);
}

TEST_F(AccountRecord, CardsUsedCountTheDecksSeparately) {
    AccountData account;
    account.decks[0].emplace();
    account.decks[0]->cards = {{7, 1}, {8, 1}, {7, 2}};
    account.decks[1].emplace();
    account.decks[1]->cards = {{7, 4}};
    account.decks[2].emplace();
    account.decks[2]->cards = {{7, 2}};
    // Decks share the owned cards, so the result is the largest use in one deck, not the sum. Card
    // 7 is used 1 + 2 = 3, 4 and 2 times, which gives 4 and not 9.
    EXPECT_EQ(account.HowManyCardsUsed(7), 4);
    EXPECT_EQ(account.HowManyCardsUsed(9), 0);
    // Ignoring the Juggernaut deck; both entries of the card in the first deck count.
    EXPECT_EQ(account.HowManyCardsUsed(7, 1), 3);
    // Leaving out deck 0 keeps the 4 of deck 1.
    EXPECT_EQ(account.HowManyCardsUsed(7, 0), 4);
    EXPECT_EQ(account.decks[0]->GetCardsCount(), 4);
    // The list follows the order of the entries and repeats each by its count, while the
    // dictionary below merges the two entries of card 7 into 3.
    EXPECT_EQ(account.decks[0]->ToCardsIdsList(), (std::vector<std::int32_t>{7, 8, 7, 7}));
    const auto counts = account.decks[0]->ToCardsDictionary();
    EXPECT_EQ(counts.at(7), 3);
    EXPECT_EQ(counts.at(8), 1);
}

TEST_F(AccountRecord, ArmourAndMateUnlocksFollowTheDeckSlotsAndTheExtraMates) {
    AccountData account;
    EXPECT_FALSE(account.IsMateUnlocked(Mate::Jugg));
    // Unlocking the Juggernaut armour is what unlocks the Jugg mate. The Scout mate stays locked
    // because its own armour was not unlocked.
    account.SetArmorTypeUnlocked(ArmorType::Juggernaut);
    EXPECT_TRUE(account.IsArmorUnlocked(ArmorType::Juggernaut));
    EXPECT_TRUE(account.IsMateUnlocked(Mate::Jugg));
    EXPECT_TRUE(account.IsMateUnlocked(PlayerUnits::Jugg));
    EXPECT_FALSE(account.IsMateUnlocked(Mate::Scout));

    EXPECT_FALSE(account.IsMateUnlocked(Mate::Mate6));
    // Mate6 does not depend on armour; the entry 5 in extraMates unlocks it.
    account.extraMates = {5};
    EXPECT_TRUE(account.IsMateUnlocked(Mate::Mate6));

    account.matesData = std::vector<AccountData::MateConfig>(6);
    // Addresses are compared, so both enumerations must reach the same stored mate. The hero has
    // no entry there and throws.
    EXPECT_EQ(&account.GetMateData(PlayerUnits::Mate1), &account.GetMateData(Mate::Mate1));
    EXPECT_EQ(&account.GetMateData(Mate::Mate1), &(*account.matesData)[0]);
    EXPECT_THROW(account.GetMateData(PlayerUnits::Hero), std::out_of_range);
    EXPECT_EQ(AccountData::MateToTarget(Mate::Scout), 7);
    EXPECT_EQ(AccountData::MateToPlayerUnit(Mate::Mate6), PlayerUnits::Mate6);
}

TEST_F(AccountRecord, UnitIdsAndTargetTypesByPlayerUnit) {
    // Three different ids make a mix-up visible: the Scout armour worn by the hero and the Scout
    // mate use separate parameters.
    GameParameters::prefabScout = 30;
    GameParameters::mate4Prefab = 44;
    GameParameters::mate5Prefab = 55;
    AccountData account;
    account.selectedArmor = ArmorType::Scout;
    // The hero's unit follows the selected armour, here 30. The Scout and Jugg mates take
    // mate4Prefab and mate5Prefab whatever the hero wears.
    EXPECT_EQ(account.GetPlayerUnitDataId(PlayerUnits::Hero), 30);
    EXPECT_EQ(account.GetPlayerUnitDataId(PlayerUnits::Scout), 44);
    EXPECT_EQ(account.GetPlayerUnitDataId(PlayerUnits::Jugg), 55);
    EXPECT_EQ(account.GetPlayerUnitDataId(PlayerUnits::None), -1);
    EXPECT_EQ(account.GetPlayerUnitDataId(PlayerUnits::ForcedMate), -1);
    EXPECT_TRUE(AccountData::IsMateType(PlayerUnits::Mate6));
    EXPECT_FALSE(AccountData::IsMateType(PlayerUnits::Hero));

    using TargetType = GameData::UpgradeData::TargetType;
    // The hero maps to HeroGenetic whatever the armour; the upgrade type of the worn armour comes
    // from GetArmorUpgradeType.
    EXPECT_EQ(AccountData::GetUnitTargetType(PlayerUnits::Hero), TargetType::HeroGenetic);
    EXPECT_EQ(AccountData::GetUnitTargetType(PlayerUnits::Mate6), TargetType::Mate6);
    EXPECT_EQ(account.GetArmorUpgradeType(), TargetType::HeroScout);
    try {
        AccountData::GetUnitTargetType(PlayerUnits::None);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unhandled player unit type: None");
    }
    try {
        // 3 lies outside the named armour types, so the message carries the number instead of a
        // name.
        AccountData::GetArmorUpgradeType(static_cast<ArmorType>(3));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unhandled armor type: 3");
    }
}

TEST_F(AccountRecord, AMateIsRestedOnlyOnceTheServerClockHasPassedItsTime) {
    AccountData::MateConfig mate;
    mate.timeWhenRested = 5000;
    // The mate is compared with the server clock, and strictly: at 5000 it is still resting, at
    // 5001 it is rested.
    BrasskeepTest::ScopedServerTime server(5000);
    EXPECT_FALSE(mate.IsRested());
    server.Set(5001);
    EXPECT_TRUE(mate.IsRested());
}

// IsChallengeCompleted works with any quest type that offers these three calls and challengeId.
// The braces in the test fill the fields in this order.
struct Quest {
    bool challenge, victory, reusable;
    std::int32_t challengeId;
    bool IsChallenge() const { return challenge; }
    bool IsVictoryQuest() const { return victory; }
    bool IsReusable() const { return reusable; }
};

TEST_F(AccountRecord, OnlyAPlainChallengeQuestCountsAsCompleted) {
    AccountData account;
    account.completedChallenges = {8};
    // Challenge 8 is in the completed list every time, so only the flags decide the four results.
    EXPECT_TRUE(account.IsChallengeCompleted(Quest{true, false, false, 8}));
    EXPECT_FALSE(account.IsChallengeCompleted(Quest{true, true, false, 8}));
    EXPECT_FALSE(account.IsChallengeCompleted(Quest{true, false, true, 8}));
    EXPECT_FALSE(account.IsChallengeCompleted(Quest{false, false, false, 8}));
}

TEST_F(AccountRecord, TheWireFormCarriesEveryMarkedField) {
    const AccountData account = MakeTestAccount();
    const AccountData copy = BrasskeepTest::WireRoundTrip(account);
    EXPECT_EQ(copy.cardsOwned, account.cardsOwned);
    EXPECT_EQ(copy.decks, account.decks);
    EXPECT_EQ(copy.matesData, account.matesData);
    EXPECT_EQ(copy.prefs, account.prefs);
    EXPECT_EQ(copy.selectedMates, account.selectedMates);
    // Off the wire: the ladder place and the craft groups keep their starting values.
    EXPECT_EQ(copy.legendaryLadderPlace, -1);
    EXPECT_EQ(copy.craftGroups, std::vector<std::int32_t>{0});
    const std::optional<DataDictionary> data = Serializer::ToData(account);
    ASSERT_TRUE(data.has_value());
    // The top-level record is written without a type key.
    EXPECT_FALSE(data->Contains(Serializer::KEY_TYPE));
}

}  // namespace
}  // namespace BrasskeepServer
