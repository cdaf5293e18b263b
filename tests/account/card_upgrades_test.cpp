/*
 * Exercises the account rules that spend copies of a card: upgrading unused copies, upgrading
 * copies that sit in decks, taking copies apart for currency, and the yes/no checks on whether a
 * deck could still be filled afterwards. Tests start from the account and tables the shared
 * fixture builds, adjust owned counts or decks, call AccountUtils, then compare the account, the
 * deck changes, the error text and the logged errors. Card and currency hooks append to the
 * fixture's one list `heard`, so an expected list also fixes the order between them. Game
 * parameters changed inside a test are put back by the fixture's TearDown.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "tests/account/card_rules_fixture.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"

namespace BrasskeepTest {
namespace {

using BrasskeepServer::AccountUtils;
using BrasskeepServer::GameData::GameParameters;
using Armor = AccountData::ArmorType;
using Card = AccountData::AccountCard;
using DeckCards = std::vector<AccountData::DeckCard>;

class CardUpgrades : public CardRulesTest {
  protected:
    // Storage hooks that write down what they hear, in order.
    AccountUtils::OwnedCardHook Heard(const char* what) {
        // The count written is the one the card has after the change, not the number of copies
        // moved: "modify 1x4" means 4 are left. Both the fixture and the label are held by
        // pointer, so the hook must not outlive the test and the label should be a literal.
        return [this, what](const Card& card) {
            heard.push_back(std::string(what) + " " + std::to_string(card.cardId) + "x" +
                            std::to_string(card.count));
        };
    }
};

// Card 1: 6 owned, 3 of them in the PowerArmor deck.
TEST_F(CardUpgrades, TwoUnusedCopiesMakeOneGreaterCardAndAnythingElseIsRefusedUnchanged) {
    Own(1, 6);
    // An upgrade of count n spends 2n copies. With 6 owned and 3 in the deck, count 1 needs 2 of
    // the 3 unused copies and passes, while count 2 needs 4. Doubling 1073741824 gives 2147483648,
    // one more than a 32-bit integer holds; wrapped to a negative number it would look affordable.
    const struct {
        std::int32_t cardId;
        std::int32_t count;
        const char* error;  // "" for the normal path
    } cases[] = {
        {1, 1, ""},
        {1, 2, "Not enough unused cards!"},  // 2 of the 3 unused copies would be left for 3 in the deck
        {1, 1073741824, "Not enough unused cards!"},  // twice the count is past 32 bits
        {1, 0, "Wrong cards count: 0"},
        {1, -1, "Wrong cards count: -1"},
        {5, 1, "Card can not be upgraded! [Id]=5"},
        {4, 1, "Requested card does not exits: 98"},  // the greater card is missing from the table
        {99, 1, "Requested card does not exits: 99"},
        {6, 1, "Card is not owned! [Id]=6"},
    };
    const AccountData start = account;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cardId) + " x" + std::to_string(c.count));
        // The first case really spends copies, so each case begins from the same snapshot, taken
        // after the owned count was raised to 6.
        account = start;
        heard.clear();
        const std::string error = ErrorOf([&] {
            AccountUtils::UpgradeCard(account, c.cardId, c.count, Heard("modify"), Heard("add"), HeardCash());
        });
        // The expected text is a C string, so its first character is tested; comparing it with ""
        // would compare pointers.
        if (*c.error == '\0') {
            EXPECT_EQ(error, "no error");
            EXPECT_EQ(heard, (std::vector<std::string>{"modify 1x4", "add 2x1"}));  // no currency
            EXPECT_EQ(Owned(1), 4);
            EXPECT_EQ(Owned(2), 1);
            EXPECT_EQ(account.cash, start.cash);
            EXPECT_EQ(account.decks, start.decks);
        } else {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(AccountBytes(account), AccountBytes(start));
            // Silent hooks show that the refusal comes before storage is told of anything.
            EXPECT_TRUE(heard.empty());
        }
    }
}

TEST_F(CardUpgrades, UpgradingCopiesInUseGivesEachDeckThatLostThemUpToAsManyGreaterCards) {
    // 5 owned, 4 of them in the PowerArmor deck.
    Own(1, 5);
    // Card 1 sits in two entries of the same deck, 3 + 1 copies, so the rule has to add entries up
    // to see that 4 of the 5 owned are in use.
    Deck(Armor::PowerArmor).cards = {{1, 3}, {5, 2}, {1, 1}};
    const AccountUtils::DeckChanges changes =
        AccountUtils::UpgradeCard2(account, 1, 2, Heard("modify"), Heard("add"), HeardCash());

    EXPECT_EQ(Owned(1), 1);
    EXPECT_EQ(Owned(2), 2);
    // Two upgrades spend 4 copies and leave 1, so a deck using 4 must give up 3. It gets 2 greater
    // cards back, the number made, and shrinks from 6 cards to 5.
    EXPECT_EQ(changes[0].cards, (DeckCards{{1, -3}, {2, 2}}));
    EXPECT_EQ(Deck(Armor::PowerArmor).cards, (DeckCards{{1, 1}, {5, 2}, {2, 2}}));
    EXPECT_EQ(heard, (std::vector<std::string>{"modify 1x1", "add 2x2"}));
}

TEST_F(CardUpgrades, ADeckWhoseArmourCannotUseTheGreaterCardOnlyLosesTheCopies) {
    Own(6, 2);
    // The deck uses both owned copies of card 6, and its greater card 7 fits the Scout armour
    // only, so this deck has nothing it may take in exchange.
    Deck(Armor::PowerArmor).cards = {{6, 2}, {5, 3}};
    CaptureLog log;
    const AccountUtils::DeckChanges changes = AccountUtils::UpgradeCard2(account, 6, 1);
    EXPECT_EQ(changes[0].cards, (DeckCards{{6, -2}}));
    // The emptied entry stays in the deck with count 0, so code that walks deck entries must
    // expect zero counts.
    EXPECT_EQ(Deck(Armor::PowerArmor).cards, (DeckCards{{6, 0}, {5, 3}}));
    EXPECT_EQ(Owned(7), 1);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{
                                "Card is not compatible armor type! (Card [Id]=7, Armor type 'PowerArmor')"});
}

TEST_F(CardUpgrades, DisassemblyTurnsUnusedCopiesIntoPartsAndIsRefusedWholeOtherwise) {
    GameParameters::disassembleCardCoeff = 10;  // a base card of rarity 0: 10 parts a copy
    AccountUtils::DissasembleCard(account, 5, 2, Heard("modify"), HeardCash());
    EXPECT_EQ(Owned(5), 4);
    // Two copies at 10 parts each add 20 to the second currency, 50 to 70.
    EXPECT_EQ(account.cash, (std::vector<std::int32_t>{1000, 70, 0, 0, 0}));
    EXPECT_EQ(heard, (std::vector<std::string>{"modify 5x4", "cash 1"}));

    const struct {
        std::int32_t cardId;
        std::int32_t count;
        const char* error;
    } refused[] = {
        {5, 2, "Not enough unused cards!"},  // the last unused copy is 1, the deck holds 3
        {1, 2, "Not enough unused cards!"},           {5, -4, "Wrong cards count: -4"},
        {99, 1, "Requested card does not exits: 99"}, {2, 1, "Card is not owned! [Id]=2"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error);
        // The bytes are read again for each case because the successful disassembly above has
        // already changed the account.
        const std::vector<std::uint8_t> bytes = AccountBytes(account);
        EXPECT_EQ(ErrorOf([&] { AccountUtils::DissasembleCard(account, c.cardId, c.count); }), c.error);
        EXPECT_EQ(AccountBytes(account), bytes);
    }
    // Without a wallet the yield could not be paid: the copies stay.
    account.cash.reset();
    EXPECT_EQ(ErrorOf([&] { AccountUtils::DissasembleCard(account, 5, 1); }), "Account cash is not set");
    EXPECT_EQ(Owned(5), 4);
}

// Owned: card 1 x4, card 5 x6, card 3 (Scout only, at most 2 a deck) x2, in that order.
TEST_F(CardUpgrades, TheDeckChecksCountWhatEachArmourCouldStillFillADeckWithAndStopAtTheFirstFullOne) {
    const struct {
        const char* name;
        std::int32_t maxDeckSize;
        bool upgrade;  // else disassembly
        std::int32_t cardId;
        std::int32_t count;
        Armor armor;
        bool result;
        const char* log;
    } cases[] = {
        {"upgrade leaves 3 + 6", 6, true, 1, 1, Armor::PowerArmor, true, ""},
        {"card short before the deck is full", 6, true, 1, 3, Armor::PowerArmor, false,
         "Amount of cards is less than 6! [Id]=1"},
        {"card short after the deck is full", 6, true, 3, 2, Armor::Scout, true, ""},
        {"card of another armour", 6, true, 3, 2, Armor::PowerArmor, true, ""},
        {"not enough for a deck", 20, true, 1, 1, Armor::PowerArmor, false, ""},
        {"disassembly tests one copy", 9, false, 5, 1, Armor::Scout, true, ""},
        {"whatever the count", 9, false, 5, 5, Armor::Scout, true, ""},
        {"without the Scout card", 9, false, 5, 1, Armor::PowerArmor, false, ""},
        {"card not owned", 6, false, 2, 1, Armor::PowerArmor, true, ""},
    };
    // The disassembly rows with a deck of 9 show the sum: card 1 counts 3 of its 4 copies because
    // of its deck limit, card 5 counts 5 after losing one, and Scout adds 2 of card 3, making 10.
    // PowerArmor cannot use card 3 and stops at 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameParameters::maxDeckSize = c.maxDeckSize;
        CaptureLog log;
        const bool result = c.upgrade ? AccountUtils::CanUpgradeCard(account, c.cardId, c.count, c.armor)
                                      : AccountUtils::CanDisassembleCard(account, c.cardId, c.count, c.armor);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(log.Errors(),
                  *c.log == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.log});
    }

    // Every unlocked armour must pass; the locked ones are not asked.
    GameParameters::maxDeckSize = 9;
    // An empty deck slot means a locked armour. With only Scout unlocked the total is 10 against 9
    // and the check passes; unlocking PowerArmor below brings in its total of 8 and fails the
    // whole answer.
    account.decks[0].reset();
    account.decks[2].emplace();
    EXPECT_TRUE(AccountUtils::CanDisassembleCard(account, 5, 1));
    account.decks[0].emplace();
    EXPECT_FALSE(AccountUtils::CanDisassembleCard(account, 5, 1));

    // Reached before the deck is full, the card itself must have a copy to lose.
    GameParameters::maxDeckSize = 10;
    // The entry is kept with count 0 rather than erased, so the walk still meets card 3. Cards 1
    // and 5 give only 3 + 5 = 8 of the 10 needed before it.
    account.cardsOwned[3].count = 0;
    CaptureLog log;
    EXPECT_FALSE(AccountUtils::CanDisassembleCard(account, 3, 1, Armor::Scout));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Amount of cards is less than! [Id]=3"});
    EXPECT_EQ(ErrorOf([&] { AccountUtils::CanUpgradeCard(account, 1, 0); }), "Wrong cards count: 0");
    EXPECT_EQ(ErrorOf([&] { AccountUtils::CanDisassembleCard(account, 99, 1); }),
              "Requested card does not exits: 99");
    EXPECT_EQ(ErrorOf([&] { AccountUtils::CanUpgradeCard(account, 1, 1, static_cast<Armor>(3)); }),
              "Unhandled armor type: 3");
}

}  // namespace
}  // namespace BrasskeepTest
