#pragma once
// A filled account for tests of the account record and its rules: every member that the file or
// the wire holds has a value other than its default, so a round trip that drops one shows.
// Header-only: the test executables that use it link bk_account.

#include "account/account_data.h"

namespace BrasskeepTest {

inline BrasskeepServer::AccountData MakeTestAccount() {
    using BrasskeepServer::AccountData;
    AccountData account;
    account.id = 4711;
    account.name = "Tester Ünal";  // a name beyond ASCII, so the UTF-8 length prefix is exercised
    account.level = 7;
    account.heroExperience = 130;
    account.isOssyanAddonPurchased = true;
    account.cash = std::vector<std::int32_t>{1500, 320, 4, 2, 1};
    account.matesData = std::vector<AccountData::MateConfig>(AccountData::MATES_COUNT);
    for (int m = 0; m < AccountData::MATES_COUNT; ++m) {
        (*account.matesData)[static_cast<std::size_t>(m)].level = m + 1;
        (*account.matesData)[static_cast<std::size_t>(m)].timeWhenRested = 63'800'000'000'000 + m;
    }
    account.completedChallenges = {1001, 1002, 1010};
    account.upgrades = {31, 44};
    account.cardsOwned.Add(101, AccountData::AccountCard(101, 3));
    account.cardsOwned.Add(205, AccountData::AccountCard(205, 1));
    account.decks[0].emplace();
    account.decks[0]->cards = {{101, 2}, {205, 1}};
    account.decks[2].emplace();
    account.decks[2]->cards = {{101, 1}};
    account.randomMissions = {12, 14};
    account.prefs[0] = 0x01;
    account.prefs[47] = 0x80;
    account.selectedMates = {AccountData::PlayerUnits::Mate1, AccountData::PlayerUnits::Scout};
    account.selectedArmor = AccountData::ArmorType::Scout;
    account.craftGroups = {0, 3};
    account.legendaryLadderPlace = 17;
    account.pvpRating = 1240;
    return account;
}

}  // namespace BrasskeepTest
