/*
 * Checks the two ways of changing a deck: ModifyDeck takes the whole wanted list, while
 * EditCardsInDeck moves the count of one card by a difference. ModifyDeck throws on a bad request
 * and reports its changes through a hook. EditCardsInDeck answers false when the count or the card
 * does not suit the deck, and throws when the card is not owned or the deck is not there. A
 * refusal must leave the deck as it was, which the tests check through the account's bytes or the
 * deck's entries.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "tests/account/card_rules_fixture.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"

namespace BrasskeepTest {
namespace {

using BrasskeepServer::AccountUtils;
using Armor = AccountData::ArmorType;
using CardCounts = AccountUtils::CardCounts;
using DeckCards = std::vector<AccountData::DeckCard>;

class CardDecks : public CardRulesTest {
  protected:
    void SetUp() override {
        CardRulesTest::SetUp();
        // The deck requests below also use cards 2 and 6, and ModifyDeck refuses a card with too
        // few owned copies.
        Own(2, 3);
        Own(6, 3);
    }
};

TEST_F(CardDecks, ADeckIsRewrittenInPlaceLeftoverEntriesDropToZeroAndNewCardsAreAppended) {
    // Entries are matched by position, not by card. In "shorter" the second place goes from card 2
    // to card 6, and the third, left over, keeps card 5 with a count of 0. "emptied" reports card
    // 1 alone, as card 5 was at zero already. In the last case 3 + 3 copies reach the limit of 6
    // without passing it.
    const struct {
        const char* name;
        DeckCards before;
        CardCounts request;
        DeckCards after;
        DeckCards added;
        DeckCards changed;
        bool heard;
    } cases[] = {
        {"shorter",
         {{1, 2}, {2, 1}, {5, 3}},
         {{1, 2}, {6, 1}},
         {{1, 2}, {6, 1}, {5, 0}},
         {},
         {{6, 1}, {5, 0}},
         true},
        {"longer", {{1, 2}}, {{1, 2}, {2, 1}, {5, 1}}, {{1, 2}, {2, 1}, {5, 1}}, {{2, 1}, {5, 1}}, {}, true},
        {"same", {{1, 2}, {5, 3}}, {{1, 2}, {5, 3}}, {{1, 2}, {5, 3}}, {}, {}, false},
        {"emptied", {{1, 2}, {5, 0}}, {}, {{1, 0}, {5, 0}}, {}, {{1, 0}}, true},
        {"at maxDeckSize", {{1, 3}}, {{1, 3}, {5, 3}}, {{1, 3}, {5, 3}}, {{5, 3}}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set directly, so each case starts from its own list whatever the one before left behind.
        Deck(Armor::PowerArmor).cards = c.before;
        bool heard = false;
        AccountUtils::ModifyDeck(
            account, Armor::PowerArmor, c.request,
            [&](const AccountData::AccountDeck& deck, const DeckCards& added, const DeckCards& changed) {
                heard = true;
                // The hook gets the account's own deck, not a copy of it.
                EXPECT_EQ(&deck, &Deck(Armor::PowerArmor));
                EXPECT_EQ(added, c.added);
                EXPECT_EQ(changed, c.changed);
            });
        EXPECT_EQ(Deck(Armor::PowerArmor).cards, c.after);
        // A request equal to the deck does not call the hook at all, not even with empty lists.
        EXPECT_EQ(heard, c.heard);
    }
}

TEST_F(CardDecks, ADeckRequestIsCheckedWholeAgainstTheTablesAndTheAccountBeforeTheDeckChanges) {
    // Where a bad entry follows a valid one, a rule that wrote while still checking would be
    // noticed. Card 1 is owned 4 times, yet 4 copies are refused by its limit of 3 in a deck. In
    // the last case each entry is fine by itself and the sum 3 + 3 + 1 = 7 is what fails.
    const struct {
        std::int32_t armor;
        CardCounts request;
        const char* error;
    } cases[] = {
        {7, {{1, 1}}, "Unhandled armor type: 7"},
        {-1, {{1, 1}}, "Unhandled armor type: -1"},
        {2, {{3, 1}}, "Armor is not unlocked: Scout"},
        {0, {{5, 1}, {1, -1}}, "Wrong cards count: -1 (Card [Id]=1)"},
        {0, {{5, 1}, {99, 1}}, "Requested card does not exits: 99"},
        {0, {{0, 1}}, "Requested card does not exits: 0"},
        {0, {{3, 1}}, "Card is not compatible armor type! (Card [Id]=3, Armor type 'PowerArmor')"},
        {0, {{1, 4}}, "Too many copies in deck! (Card [Id]=1, limit [3], in deck [4])"},
        {0, {{5, 2147483647}}, "Too many copies in deck! (Card [Id]=5, limit [6], in deck [2147483647])"},
        {0, {{4, 1}}, "Not enough cards for deck! (Card [Id]=4, Owned [0], in deck [1])"},
        {0, {{1, 3}, {5, 3}, {6, 1}}, "Deck is too big! (Cards [7], max [6])"},
    };
    // One snapshot serves all the cases, because none of them may change the account.
    const std::vector<std::uint8_t> bytes = AccountBytes(account);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        bool heard = false;
        EXPECT_EQ(ErrorOf([&] {
                      AccountUtils::ModifyDeck(account, static_cast<Armor>(c.armor), c.request,
                                               [&](const auto&, const auto&, const auto&) { heard = true; });
                  }),
                  c.error);
        EXPECT_EQ(AccountBytes(account), bytes);
        EXPECT_FALSE(heard);
    }
}

// The PowerArmor deck holds [1 x3, 5 x3]; 4 copies of card 1 and 2 of card 3 are owned.
TEST_F(CardDecks, EditingOneCardOfADeckKeepsItBetweenZeroAndTheOwnedCopies) {
    // The count is a difference. From 3 copies of card 1, adding 1 reaches the 4 owned and taking
    // 3 reaches zero, while adding 2 would give 5 and taking 4 would give -1. An entry taken down
    // to zero stays in the deck.
    const struct {
        std::int32_t cardId;
        std::int32_t count;
        std::int32_t armor;
        bool result;
        DeckCards after;  // for a true result
        const char* log;  // logged error, or "" for none
    } cases[] = {
        {1, 1, 0, true, {{1, 4}, {5, 3}}, ""},
        {1, -3, 0, true, {{1, 0}, {5, 3}}, ""},  // the last copy out
        {3, 0, 0, true, {{1, 3}, {5, 3}, {3, 0}}, ""},
        {1, -4, 0, false, {}, "Insufficiently cards! (Owned [4], in deck [3], modify[-4])"},
        {1, 2, 0, false, {}, "Insufficiently cards! (Owned [4], in deck [3], modify[2])"},
        {3, -1, 0, false, {}, ""},  // not in the deck: nothing to take out
        {3, 1, 0, false, {}, "Card is not compatible armor type! (Card [Id]=3, Armor type 'PowerArmor')"},
    };
    const AccountData start = account;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cardId) + " by " + std::to_string(c.count));
        // Accepted edits change the account, so each case needs a fresh copy.
        account = start;
        CaptureLog log;
        EXPECT_EQ(AccountUtils::EditCardsInDeck(account, c.cardId, c.count, c.armor), c.result);
        EXPECT_EQ(Deck(Armor::PowerArmor).cards, c.result ? c.after : start.decks[0]->cards);
        // The whole list of errors is compared, so an additional message fails the case too.
        EXPECT_EQ(log.Errors(),
                  std::string(c.log).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});
    }
}

TEST_F(CardDecks, EditingACardNotOwnedOrADeckThatIsMissingIsRefused) {
    const std::vector<std::uint8_t> bytes = AccountBytes(account);
    // These requests throw where other unsuitable edits answer false. Card 3 is owned, so in the
    // last of them it is the locked armour that decides.
    EXPECT_EQ(ErrorOf([&] { AccountUtils::EditCardsInDeck(account, 4, 1, 0); }), "Card is not owned! [Id]=4");
    EXPECT_EQ(ErrorOf([&] { AccountUtils::EditCardsInDeck(account, 1, 1, 3); }), "Unhandled armor type: 3");
    EXPECT_EQ(ErrorOf([&] { AccountUtils::EditCardsInDeck(account, 3, 1, 2); }),
              "Armor is not unlocked: Scout");
    EXPECT_EQ(AccountBytes(account), bytes);
}

}  // namespace
}  // namespace BrasskeepTest
