/*
 * Checks how AccountUtils adds and removes owned cards, and how removal respects or trims the
 * decks that use them. Copies are shared between decks, so what limits a removal is the deck
 * holding the most copies, not the sum over all decks. Storage callbacks record what they are
 * told, which lets the tests compare the reported entries with the account afterwards. Refused
 * calls must leave the account as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "tests/account/card_rules_fixture.h"
#include "tests/support/error_of.h"

namespace BrasskeepServer {
namespace {

using Card = AccountData::AccountCard;

TEST(OwnedCards, AddingGrowsAnOwnedEntryOrMakesANewOneAndTellsStorageWhich) {
    AccountData account;
    account.cardsOwned.Add(101, Card(101, 3));
    std::vector<std::string> calls;
    // Builds a callback that logs its own label with the entry it receives, so one list shows
    // which callback ran, in what order and with what count.
    const auto record = [&](const char* what) {
        return [&calls, what](const Card& card) {
            calls.push_back(std::string(what) + " " + std::to_string(card.cardId) + "x" +
                            std::to_string(card.count));
        };
    };

    AccountUtils::AddAccountCard(account, 101, 2, record("modify"), record("add"));
    AccountUtils::AddAccountCard(account, 205, 1, record("modify"), record("add"));
    AccountUtils::AddAccountCard(account, 205, 1);  // the short form, no storage

    // The callbacks see the new total, not the amount added: 3 + 2 is reported as 101x5. The third
    // call leaves no line here, yet it raises card 205 to 2.
    EXPECT_EQ(calls, (std::vector<std::string>{"modify 101x5", "add 205x1"}));
    EXPECT_EQ(account.cardsOwned.at(101), Card(101, 5));
    EXPECT_EQ(account.cardsOwned.at(205), Card(205, 2));
}

}  // namespace
}  // namespace BrasskeepServer

namespace BrasskeepTest {
namespace {

using BrasskeepServer::AccountUtils;
using DeckCard = AccountData::DeckCard;
using DeckCards = std::vector<DeckCard>;
using Armor = AccountData::ArmorType;

using OwnedCopies = CardRulesTest;

TEST_F(OwnedCopies, AddingManyTellsStorageOnceWithTheAddedAndTheChangedEntries) {
    std::vector<std::vector<AccountData::AccountCard>> calls;
    // Each call pushes two lists, the added entries and then the changed ones, so the two calls
    // below leave four, at indexes 0 to 3.
    const auto record = [&](const auto& added, const auto& changed) {
        calls.push_back(added);
        calls.push_back(changed);
    };
    AccountUtils::AddAccountCards(account, {{5, 2}, {2, 1}, {1, 1}}, record);
    AccountUtils::AddAccountCards(account, {}, record);

    using Card = AccountData::AccountCard;
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], (std::vector<Card>{{2, 1}}));
    // Changed entries carry their new totals in the order of the request: card 5 went from 6 to 8
    // and card 1 from 4 to 5. Card 2 was not owned, so it is listed only as added.
    EXPECT_EQ(calls[1], (std::vector<Card>{{5, 8}, {1, 5}}));
    EXPECT_TRUE(calls[2].empty() && calls[3].empty());  // heard also when nothing changed
    EXPECT_EQ(Owned(2), 1);
}

// Card 1: 4 owned, 3 in the PowerArmor deck; a second deck holds it in two entries.
TEST_F(OwnedCopies, RemovingUnusedCopiesIsRefusedWhenADeckWouldHoldMoreThanAreLeft) {
    account.decks[2].emplace();
    account.decks[2]->cards = {{1, 1}, {3, 1}, {1, 2}};
    const struct {
        std::int32_t cardId;
        std::int32_t count;
        std::string error;  // empty: removed
    } cases[] = {
        {1, 1, ""},                          // the one unused copy
        {1, 2, "Not enough unused cards!"},  // both decks hold 3, every entry counted
        {3, 2, "Not enough unused cards!"},  // the last copy of a card in a deck
        {3, 1, ""},
        {2, 1, "Card is not owned! [Id]=2"},
        {1, 0, "Wrong cards count: 0"},
        {1, -3, "Wrong cards count: -3"},  // would add copies
        {1, 2147483647, "Not enough unused cards!"},
    };
    const AccountData before = account;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cardId) + " x" + std::to_string(c.count));
        // Every case starts from the same account, so a removal that succeeds does not change the
        // numbers of the next row.
        account = before;
        std::vector<std::int32_t> heard;
        const std::string error = ErrorOf([&] {
            AccountUtils::RemoveAccountCards(
                account, c.cardId, c.count,
                [&](const AccountData::AccountCard& e) { heard.push_back(e.count); });
        });
        if (c.error.empty()) {
            EXPECT_EQ(error, "no error");
            EXPECT_EQ(Owned(c.cardId), before.cardsOwned.at(c.cardId).count - c.count);
            // Storage hears exactly once, with the count that is left.
            EXPECT_EQ(heard, std::vector<std::int32_t>{Owned(c.cardId)});
            EXPECT_EQ(account.decks, before.decks);
        } else {
            EXPECT_EQ(error, c.error);
            EXPECT_TRUE(account == before);
            EXPECT_TRUE(heard.empty());
        }
    }
}

TEST_F(OwnedCopies, RemovingAnyCopiesTakesThemOutOfTheDecksThatWouldHoldTooMany) {
    // 5 owned, the PowerArmor deck holds 4 (in two entries), the Scout deck 2, Juggernaut none.
    Own(1, 5);
    Deck(Armor::PowerArmor).cards = {{1, 3}, {5, 3}, {1, 1}};
    account.decks[1].emplace();
    account.decks[1]->cards = {{5, 2}};
    account.decks[2].emplace();
    account.decks[2]->cards = {{1, 2}};

    // Taking 3 of 5 leaves 2. The PowerArmor deck holds 3 + 1 = 4 and must give up 2, while the
    // deck at index 2 already fits.
    const AccountUtils::DeckChanges changes = AccountUtils::RemoveAccountCards2(account, 1, 3);

    EXPECT_EQ(Owned(1), 2);
    EXPECT_EQ(changes[0].cards, (DeckCards{{1, -2}}));
    EXPECT_TRUE(changes[1].cards.empty());
    EXPECT_EQ(changes[2].cards, (DeckCards{{1, 0}}));  // 5 - 2 unused cover the 3 exactly
    // Copies are taken from the last entry backwards: 1 drops to 0, then 3 drops to 2. The emptied
    // entry stays in the deck with count 0, so the other entries keep their places.
    EXPECT_EQ(Deck(Armor::PowerArmor).cards, (DeckCards{{1, 2}, {5, 3}, {1, 0}}));
    EXPECT_EQ(account.decks[2]->cards, (DeckCards{{1, 2}}));

    // The last copies: every deck is emptied of the card.
    const AccountUtils::DeckChanges last = AccountUtils::RemoveAccountCards2(account, 1, 2);
    EXPECT_EQ(Owned(1), 0);
    EXPECT_EQ(last[0].cards, (DeckCards{{1, -2}}));
    EXPECT_EQ(last[2].cards, (DeckCards{{1, -2}}));
    EXPECT_EQ(account.HowManyCardsUsed(1), 0);

    const AccountData before = account;
    // Card 1 now has no copies but keeps its owned entry, so the error is about the number of
    // cards. Card 9 has no entry at all and gets the other message.
    EXPECT_EQ(ErrorOf([&] { AccountUtils::RemoveAccountCards2(account, 1, 1); }), "Not enough cards!");
    EXPECT_EQ(ErrorOf([&] { AccountUtils::RemoveAccountCards2(account, 5, 2147483647); }),
              "Not enough cards!");
    EXPECT_EQ(ErrorOf([&] { AccountUtils::RemoveAccountCards2(account, 9, 1); }),
              "Card is not owned! [Id]=9");
    EXPECT_EQ(ErrorOf([&] { AccountUtils::RemoveAccountCards2(account, 5, -1); }), "Wrong cards count: -1");
    EXPECT_TRUE(account == before);
}

}  // namespace
}  // namespace BrasskeepTest
