#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"

namespace BrasskeepServer {
namespace {

using Card = AccountData::AccountCard;

TEST(OwnedCards, AddingGrowsAnOwnedEntryOrMakesANewOneAndTellsStorageWhich) {
    AccountData account;
    account.cardsOwned.Add(101, Card(101, 3));
    std::vector<std::string> calls;
    const auto record = [&](const char* what) {
        return [&calls, what](const Card& card) {
            calls.push_back(std::string(what) + " " + std::to_string(card.cardId) + "x" +
                            std::to_string(card.count));
        };
    };

    AccountUtils::AddAccountCard(account, 101, 2, record("modify"), record("add"));
    AccountUtils::AddAccountCard(account, 205, 1, record("modify"), record("add"));
    AccountUtils::AddAccountCard(account, 205, 1);  // the short form, no storage

    EXPECT_EQ(calls, (std::vector<std::string>{"modify 101x5", "add 205x1"}));
    EXPECT_EQ(account.cardsOwned.at(101), Card(101, 5));
    EXPECT_EQ(account.cardsOwned.at(205), Card(205, 2));
}

}  // namespace
}  // namespace BrasskeepServer
