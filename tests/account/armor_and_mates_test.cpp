/*
 * Exercises the account rules that spend cash on armours, upgrade slots and mate levels, swap
 * selected upgrades, and derive mate levels from upgrades. The rules change the fixture's account
 * in place and report through hooks. The tests collect those reports as short strings in heard, so
 * one comparison covers both what was reported and in which order. Refusals go through
 * ExpectRefused, which compares the account's bytes before and after the rule. Prices are not
 * written out here: they show as the difference between the starting cash of 1000 and 50 and the
 * cash expected afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "tests/account/card_rules_fixture.h"
#include "tests/support/error_of.h"

namespace BrasskeepTest {
namespace {

using BrasskeepServer::AccountUtils;
using BrasskeepServer::EnumText;
using BrasskeepServer::GameData::GameParameters;
using Armor = AccountData::ArmorType;
using Card = AccountData::AccountCard;
using Cash = std::vector<std::int32_t>;
using DeckCards = std::vector<AccountData::DeckCard>;
using Mate = AccountData::Mate;
using Target = UpgradeData::TargetType;

// Renders a list as [1x6 5x8] in the order given, so comparing the text also fails on a changed
// order. An empty list gives [], which shows that a hook ran with nothing to report.
std::string CardsText(const std::vector<Card>& cards) {
    std::string text;
    for (const Card& card : cards) {
        text += (text.empty() ? "" : " ") + std::to_string(card.cardId) + "x" + std::to_string(card.count);
    }
    return "[" + text + "]";
}

// Goes through CardsText so that deck entries and owned cards read alike in heard. Entries with a
// count of zero are kept and print as 5x0.
std::string DeckText(const DeckCards& cards) {
    std::vector<Card> asCards;
    for (const AccountData::DeckCard& card : cards) {
        asCards.emplace_back(card.cardId, card.count);
    }
    return CardsText(asCards);
}

// HeardCash and heard come from the base fixture. HeardUpgrade writes to the same list, which
// makes the order between a charge and an upgrade visible.
class ArmorAndMates : public CardRulesTest {
  protected:
    AccountUtils::UpgradeHook HeardUpgrade() {
        return [this](std::int32_t id) { heard.push_back("upgrade " + std::to_string(id)); };
    }
    // Runs a rule that must be refused and checks that it left the account's bytes as they were.
    void ExpectRefused(const std::function<void()>& rule, const std::string& error) {
        SCOPED_TRACE(error);
        const std::vector<std::uint8_t> bytes = AccountBytes(account);
        // Entries from earlier successful calls are dropped, so the check for an empty list below
        // means that no hook ran before the refusal.
        heard.clear();
        EXPECT_EQ(ErrorOf(rule), error);
        EXPECT_EQ(AccountBytes(account), bytes);
        EXPECT_TRUE(heard.empty());
    }
};

TEST_F(ArmorAndMates, UnlockingAnArmourChargesItsPriceAddsItsStarterCopiesAndFillsItsFreeDeck) {
    // Each case starts from 1000 and 50 cash and from 4, 2 and 6 owned copies of cards 1, 3 and 5.
    // Scout costs 750, and its deck [3x1 5x1] lifts cards 3 and 5 to 3 and 7. PowerArmor adds [1x2
    // 5x1] plus one more copy of card 5 from deck 9, which is why 5 ends at 8 owned while the deck
    // holds one.
    const struct {
        Armor armor;
        Cash cash;
        std::vector<std::string> heard;
        DeckCards deck;
        std::vector<std::int32_t> owned;  // cards 1, 3, 5
    } cases[] = {
        // PowerArmor is free and brings the extra starter deck 9 too, which its deck does not hold.
        {Armor::PowerArmor,
         {1000, 50, 0, 0, 0},
         {"cash 8", "create []", "cards added [] changed [1x6 5x8]", "deck added [1x2 5x1] changed []"},
         {{1, 2}, {5, 1}},
         {6, 2, 8}},
        {Armor::Scout,
         {250, 50, 0, 0, 0},
         {"cash 8", "create []", "cards added [] changed [3x3 5x7]", "deck added [3x1 5x1] changed []"},
         {{3, 1}, {5, 1}},
         {4, 3, 7}},
    };
    const AccountData start = account;
    for (const auto& c : cases) {
        SCOPED_TRACE(EnumText(c.armor));
        account = start;
        // The fixture's account already has PowerArmor, whose deck is at index 0. Without this
        // reset that case would be refused as already unlocked.
        account.decks[0].reset();
        heard.clear();
        // The deck is created empty, then the owned copies are added, and only then is the deck
        // filled. That is why the create hook sees [] and the deck hook reports its cards as
        // added, not changed.
        AccountUtils::UnlockArmor(
            account, c.armor, HeardCash(),
            [&](const AccountData::AccountDeck& deck) { heard.push_back("create " + DeckText(deck.cards)); },
            [&](const std::vector<Card>& added, const std::vector<Card>& changed) {
                heard.push_back("cards added " + CardsText(added) + " changed " + CardsText(changed));
            },
            [&](const AccountData::AccountDeck&, const DeckCards& added, const DeckCards& changed) {
                heard.push_back("deck added " + DeckText(added) + " changed " + DeckText(changed));
            });
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(account.cash, c.cash);
        EXPECT_EQ(Deck(c.armor).cards, c.deck);
        EXPECT_EQ((std::vector<std::int32_t>{Owned(1), Owned(3), Owned(5)}), c.owned);
    }
}

TEST_F(ArmorAndMates, AnArmourAlreadyUnlockedUnknownOrTooDearIsRefusedBeforeAnyCharge) {
    ExpectRefused([&] { AccountUtils::UnlockArmor(account, Armor::PowerArmor, HeardCash()); },
                  "Armor is already unlocked: PowerArmor");
    ExpectRefused([&] { AccountUtils::UnlockArmor(account, static_cast<Armor>(5), HeardCash()); },
                  "Unhandled armor type: 5");
    // Scout costs 750, so 749 is the largest amount that must still fail.
    account.cash = Cash{749, 0, 0, 0, 0};
    ExpectRefused([&] { AccountUtils::UnlockArmor(account, Armor::Scout, HeardCash()); },
                  "Cash0 became negative after operation!");
    EXPECT_FALSE(account.IsArmorUnlocked(Armor::Scout));

    // A free deck the decks table lacks is found before the price is paid.
    account.cash = Cash{1000, 0, 0, 0, 0};
    // The decks table has no deck 77. With the cash back at 1000, the 749 left from the step above
    // plays no part in this refusal.
    GameParameters::freeDeckJuggernaut = 77;
    GameParameters().Clear();
    ExpectRefused([&] { AccountUtils::UnlockArmor(account, Armor::Juggernaut, HeardCash()); },
                  "Deck 77 not found in DecksDB");
}

TEST_F(ArmorAndMates, UnlockingASlotChargesItsPriceOnceAndHoldsTheUpgradeOfThatSlot) {
    // Slot 1 of HeroPowerArmor costs 150, which takes 1000 to 850. The charge is reported before
    // the upgrade.
    AccountUtils::UnlockUpgradeSlot(account, Target::HeroPowerArmor, 1, 31, HeardCash(), HeardUpgrade());
    EXPECT_EQ(heard, (std::vector<std::string>{"cash 2", "upgrade 31"}));
    EXPECT_EQ(account.cash, (Cash{850, 50, 0, 0, 0}));
    EXPECT_EQ(account.upgrades, std::vector<std::int32_t>{31});

    const auto unlock = [&](std::int32_t target, std::int32_t slot, std::int32_t upgrade) {
        // The returned closure outlives this call, so the three numbers are captured by value.
        // References to them would dangle by the time ExpectRefused runs the rule.
        return [=, this] {
            AccountUtils::UnlockUpgradeSlot(account, static_cast<Target>(target), slot, upgrade, HeardCash(),
                                            HeardUpgrade());
        };
    };
    // A held slot is refused both for another upgrade and for the very one it holds, so repeating
    // a request cannot charge twice.
    ExpectRefused(unlock(0, 1, 32), "Upgrade slot already unlocked! type=HeroPowerArmor, index=1");
    ExpectRefused(unlock(0, 1, 31), "Upgrade slot already unlocked! type=HeroPowerArmor, index=1");
    ExpectRefused(unlock(0, 2, 31), "Upgrade slot not found! type=HeroPowerArmor, index=2");
    ExpectRefused(unlock(0, -1, 31), "Upgrade slot not found! type=HeroPowerArmor, index=-1");
    ExpectRefused(unlock(12, 0, 41), "Unhandled upgrade target type: 12");
    ExpectRefused(unlock(5, 0, 51), "Upgrade does not fit the slot! id=51, type=Mate2, index=0");
    // Upgrade 43 belongs to slot 1 of Mate2, so matching the mate is not enough: the slot index
    // has to match too.
    ExpectRefused(unlock(5, 0, 43), "Upgrade does not fit the slot! id=43, type=Mate2, index=0");
    // Upgrade 43 does fit slot 1, so this request gets as far as the price, which 349 does not
    // cover.
    account.cash = Cash{349, 0, 0, 0, 0};
    ExpectRefused(unlock(5, 1, 43), "Cash0 became negative after operation!");
}

TEST_F(ArmorAndMates, AMateLevelCostsItsLevelTimesTheCoefficientAndMayOpenItsNextSlot) {
    const AccountUtils::MateHook heardMate = [&](Mate mate) { heard.push_back("mate " + EnumText(mate)); };
    // The price is the level before the step times 100, so level 3 costs 300 and 1000 becomes 700.
    // The 0 passed as the upgrade opens no slot, so none is stored or reported.
    account.GetMateData(Mate::Scout).level = 3;
    AccountUtils::LevelUpMate(account, Mate::Scout, 0, HeardCash(), heardMate, HeardUpgrade());
    EXPECT_EQ(account.GetMateData(Mate::Scout).level, 4);
    EXPECT_EQ(account.cash, (Cash{700, 50, 0, 0, 0}));
    EXPECT_TRUE(account.upgrades.empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"cash 11", "mate Scout"}));

    heard.clear();
    // From level 1 the step costs 100, and the slot opened along with it adds nothing to the
    // price: 700 becomes 600.
    AccountUtils::LevelUpMate(account, Mate::Mate2, 41, HeardCash(), heardMate, HeardUpgrade());
    EXPECT_EQ(account.GetMateData(Mate::Mate2).level, 2);
    EXPECT_EQ(account.cash, (Cash{600, 50, 0, 0, 0}));
    EXPECT_EQ(account.upgrades, std::vector<std::int32_t>{41});
    EXPECT_EQ(heard, (std::vector<std::string>{"cash 11", "mate Mate2", "upgrade 41"}));

    const auto levelUp = [&](std::int32_t mate, std::int32_t upgrade) {
        return [=, this] {
            AccountUtils::LevelUpMate(account, static_cast<Mate>(mate), upgrade, HeardCash(), {},
                                      HeardUpgrade());
        };
    };
    // Level 5 is the last one, so a mate already there has no further step to buy.
    account.GetMateData(Mate::Mate3).level = 5;
    ExpectRefused(levelUp(2, 0), "Mate: Mate3 already has max level.");
    ExpectRefused(levelUp(6, 0), "Unhandled mate: 6");
    ExpectRefused(levelUp(-1, 0), "Unhandled mate: -1");
    // Upgrade 42 belongs to the slot that 41 took above. A level step only fills an empty slot;
    // swapping is left to ApplyUpgrades.
    ExpectRefused(levelUp(1, 42), "Upgrade slot already unlocked! type=Mate2, index=0");
    ExpectRefused(levelUp(1, 51), "Upgrade does not fit the slot! id=51, type=Mate2, index=0");
    // Leaving level 4 costs 4 x 100 = 400, one more than the 399 available.
    account.GetMateData(Mate::Mate1).level = 4;
    account.cash = Cash{399, 0, 0, 0, 0};
    ExpectRefused(levelUp(0, 0), "Cash0 became negative after operation!");
    // Without mates the account has no file to compare, so the record itself is compared.
    account.matesData.reset();
    const AccountData before = account;
    EXPECT_EQ(ErrorOf(levelUp(0, 0)), "Account mates are not set");
    EXPECT_TRUE(account == before);
}

TEST_F(ArmorAndMates, SelectingUpgradesSwapsEachIntoItsSlotsPlaceAndTellsStorageOnce) {
    // 41 sits in slot 0 of Mate2 and 31 in slot 1 of HeroPowerArmor. A replacement takes over the
    // position in the vector, so 32 lands second, where 31 was.
    account.upgrades = {41, 31};
    std::vector<std::string> replaced;
    const AccountUtils::ReplaceUpgradesHook hook = [&](const AccountUtils::UpgradeReplacements& map) {
        std::string text;
        for (const auto& [from, to] : map) {
            text += std::to_string(from) + ">" + std::to_string(to) + " ";
        }
        replaced.push_back(text);
    };
    AccountUtils::ApplyUpgrades(account, {32}, hook);
    EXPECT_EQ(account.upgrades, (std::vector<std::int32_t>{41, 32}));
    AccountUtils::ApplyUpgrades(account, {32}, hook);  // already in place: told with nothing
    // Two slots change in one call and the hook gets both pairs together. 41 comes before 32, so
    // the pairs follow the request here, not ascending ids.
    AccountUtils::ApplyUpgrades(account, {42, 31}, hook);
    EXPECT_EQ(account.upgrades, (std::vector<std::int32_t>{42, 31}));
    EXPECT_EQ(replaced, (std::vector<std::string>{"31>32 ", "", "41>42 32>31 "}));

    const auto apply = [&](std::vector<std::int32_t> ids) {
        return [=, this] {
            // The hook leaves a mark in heard, which ExpectRefused requires to be empty, so a
            // refused selection is also shown not to reach storage.
            AccountUtils::ApplyUpgrades(account, ids, [this](const auto&) { heard.push_back("!"); });
        };
    };
    // Refused whole: the swap of 41 is not kept when 43's slot turns out empty.
    ExpectRefused(apply({41, 43}), "Upgrade slot not initialized(no current upgrade)! type=Mate2, index=1");
    // The clash is judged by slot, not by id: 41 and 42 share slot 0 of Mate2, and naming 41 twice
    // counts the same way.
    ExpectRefused(apply({41, 42}), "Upgrade slot selected twice! type=Mate2, index=0");
    ExpectRefused(apply({41, 41}), "Upgrade slot selected twice! type=Mate2, index=0");
}

TEST_F(ArmorAndMates, AMatesLevelIsTwoAboveItsHighestUpgradeSlot) {
    using Levels = std::array<std::int32_t, AccountData::MATES_COUNT>;
    // A null account gives -1 for each mate, which sets it apart from an account without upgrades,
    // whose mates stand at level 1.
    EXPECT_EQ(AccountUtils::CalculateMatesLevelByUpgrades(nullptr), (Levels{-1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(AccountUtils::CalculateMatesLevelByUpgrades(&account), (Levels{1, 1, 1, 1, 1, 1}));
    // Mate2 has 41 in slot 0 and 43 in slot 1, and the higher index counts: 1 + 2 = 3. Mate1 has
    // 51 in slot 0, which gives 2. Upgrade 31 belongs to a hero and raises no mate. The order in
    // the vector does not matter, as 43 stands before 41.
    account.upgrades = {43, 31, 41, 51};
    EXPECT_EQ(AccountUtils::CalculateMatesLevelByUpgrades(&account), (Levels{2, 3, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace BrasskeepTest
