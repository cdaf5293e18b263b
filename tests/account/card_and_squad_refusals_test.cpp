// The card, deck and squad rules as a hostile client reaches them, and an account they changed
// going through the account file.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_storage.h"
#include "account/account_utils.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "tests/account/card_rules_fixture.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepTest {
namespace {

using BrasskeepServer::AccountUtils;
using Armor = AccountData::ArmorType;
using Mate = AccountData::Mate;
using Target = UpgradeData::TargetType;

// At the two ends of the range, adding to a count or negating it may no longer fit in 32 bits.
constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();

using CardAndSquadRequests = CardRulesTest;

// The cases share one account without a reset in between. That works only because a refused rule
// changes nothing: the first one to leave a trace would also fail the cases after it.
TEST_F(CardAndSquadRequests, HostileValuesAreRefusedWithTheirReasonAndLeaveTheAccountFileAsItWas) {
    // Fills slot 0 of Mate2, which the cases for a slot already open and for repeated upgrades
    // depend on.
    account.upgrades = {41};
    AccountData& a = account;
    // Building the table runs no rule. The lambdas hold the account by reference and are called in
    // the loop below, after the snapshots are taken.
    const struct {
        const char* request;
        std::function<void()> rule;
        std::string error;
    } cases[] = {
        {"remove a negative count", [&] { AccountUtils::RemoveAccountCards(a, 1, -5); },
         "Wrong cards count: -5"},
        {"remove the lowest count", [&] { AccountUtils::RemoveAccountCards2(a, 5, MIN); },
         "Wrong cards count: -2147483648"},
        {"remove a huge count", [&] { AccountUtils::RemoveAccountCards2(a, 5, MAX); }, "Not enough cards!"},
        {"upgrade a huge count", [&] { AccountUtils::UpgradeCard(a, 1, MAX); }, "Not enough unused cards!"},
        {"upgrade a huge count from decks", [&] { AccountUtils::UpgradeCard2(a, 1, MAX); },
         "Not enough cards!"},
        {"upgrade to a missing card", [&] { AccountUtils::UpgradeCard2(a, 4, 1); },
         "Requested card does not exits: 98"},
        {"upgrade an unknown card", [&] { AccountUtils::UpgradeCard(a, -7, 1); },
         "Requested card does not exits: -7"},
        {"disassemble a huge count", [&] { AccountUtils::DissasembleCard(a, 5, MAX); },
         "Not enough unused cards!"},
        {"disassemble a negative count", [&] { AccountUtils::DissasembleCard(a, 5, -1); },
         "Wrong cards count: -1"},
        {"disassemble card 0", [&] { AccountUtils::DissasembleCard(a, 0, 1); },
         "Requested card does not exits: 0"},
        {"deck of the lowest count",
         [&] {
             // The valid entry comes first, so a rule that wrote entries while still checking them
             // would leave a trace in the deck.
             AccountUtils::ModifyDeck(a, Armor::PowerArmor, {{5, 1}, {1, MIN}});
         },
         "Wrong cards count: -2147483648 (Card [Id]=1)"},
        {"deck of an unknown card",
         [&] {
             AccountUtils::ModifyDeck(a, Armor::PowerArmor, {{12345, 1}});
         },
         "Requested card does not exits: 12345"},
        {"deck of a locked armour",
         [&] {
             // Card 1 is known and owned, so it is the armour without a deck that stops this
             // request.
             AccountUtils::ModifyDeck(a, Armor::Juggernaut, {{1, 1}});
         },
         "Armor is not unlocked: Juggernaut"},
        {"deck past the armours", [&] { AccountUtils::ModifyDeck(a, static_cast<Armor>(1000), {}); },
         "Unhandled armor type: 1000"},
        {"edit past the armours", [&] { AccountUtils::EditCardsInDeck(a, 1, 1, MAX); },
         "Unhandled armor type: 2147483647"},
        {"unlock past the armours", [&] { AccountUtils::UnlockArmor(a, static_cast<Armor>(-1)); },
         "Unhandled armor type: -1"},
        {"slot index past the end", [&] { AccountUtils::UnlockUpgradeSlot(a, Target::Mate2, MAX, 43); },
         "Upgrade slot not found! type=Mate2, index=2147483647"},
        {"slot of an unknown target",
         [&] { AccountUtils::UnlockUpgradeSlot(a, static_cast<Target>(-3), 0, 41); },
         "Unhandled upgrade target type: -3"},
        {"slot with an unknown upgrade", [&] { AccountUtils::UnlockUpgradeSlot(a, Target::Mate1, 0, -1); },
         "BrasskeepServer.GameData.UpgradeData not found in DB with id=-1"},
        {"slot already open", [&] { AccountUtils::UnlockUpgradeSlot(a, Target::Mate2, 0, 42); },
         "Upgrade slot already unlocked! type=Mate2, index=0"},
        {"mate past the end", [&] { AccountUtils::LevelUpMate(a, static_cast<Mate>(100), 0); },
         "Unhandled mate: 100"},
        {"mate with an unknown upgrade", [&] { AccountUtils::LevelUpMate(a, Mate::Mate1, 99999); },
         "BrasskeepServer.GameData.UpgradeData not found in DB with id=99999"},
        {"mate with another mate's upgrade", [&] { AccountUtils::LevelUpMate(a, Mate::Mate1, 43); },
         "Upgrade does not fit the slot! id=43, type=Mate1, index=1"},
        {"upgrade repeated",
         [&] {
             // 41 is what the slot already holds. Even a selection that would change nothing is
             // refused when it names a slot twice.
             AccountUtils::ApplyUpgrades(a, {41, 41});
         },
         "Upgrade slot selected twice! type=Mate2, index=0"},
        {"upgrade unknown",
         [&] {
             // 42 alone would be a valid swap for 41. The unknown -9 behind it has to sink the
             // whole selection and leave 41 in place.
             AccountUtils::ApplyUpgrades(a, {42, -9});
         },
         "BrasskeepServer.GameData.UpgradeData not found in DB with id=-9"},
    };
    // Taken after the upgrade was added, since that is the state each refusal must leave behind.
    // The bytes are compared as well as the record, which goes by its own equality.
    const std::vector<std::uint8_t> bytes = AccountBytes(account);
    const AccountData before = account;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(ErrorOf(c.rule), c.error);
        EXPECT_EQ(AccountBytes(account), bytes);
        EXPECT_TRUE(account == before);
    }

    // The one-card deck edit answers false instead of throwing; a count past 32 bits is no gain.
    CaptureLog log;
    // The deck holds 3 copies of card 5. Adding MAX gives 2147483650, which would wrap to
    // -2147483646 in 32 bits; adding MIN gives -2147483645. Neither lies between zero and the
    // owned copies.
    for (const std::int32_t count : {MAX, MIN}) {
        EXPECT_FALSE(AccountUtils::EditCardsInDeck(account, 5, count, 0)) << count;
        EXPECT_EQ(AccountBytes(account), bytes);
    }
}

TEST_F(CardAndSquadRequests, AnAccountTheseRulesChangedIsReadBackFromItsFileFieldByField) {
    // Has to exist before the save and stay alive until the account has been loaded again.
    ScopedDataDir data;
    // At 10 per copy, disassembling one copy of card 5 below takes the second cash value from 50
    // to 60.
    BrasskeepServer::GameData::GameParameters::disassembleCardCoeff = 10;
    // These are set to distinct values, so a field lost on the way through the file is not hidden
    // by a default.
    account.id = 31;
    account.name = "Rules";
    account.level = 4;
    account.prefs[3] = 7;

    // Comes first because a locked armour's deck cannot be modified. It takes 750 of the 1000
    // cash.
    AccountUtils::UnlockArmor(account, Armor::Scout);
    AccountUtils::ModifyDeck(account, Armor::Scout, {{3, 2}, {5, 3}, {1, 1}});
    // This upgrade also reaches into the decks: the PowerArmor deck goes from [1x3 5x3] to [1x2
    // 5x3 2x1], with the upgraded card 2 appended.
    AccountUtils::UpgradeCard2(account, 1, 1);
    // Scout's starter copy brought card 5 to 7 owned. The two decks hold 3 each, so even counting
    // both, one copy is unused and can be given up.
    AccountUtils::DissasembleCard(account, 5, 1);
    // The slot must be filled before ApplyUpgrades can swap 41 for 42, since a selection for an
    // empty slot is refused.
    AccountUtils::UnlockUpgradeSlot(account, Target::Mate2, 0, 41);
    // Going from level 1 to 2 costs 100 and puts 43 into slot 1. With 750 spent on Scout and 100
    // on the other steps, the first cash value ends at 50.
    AccountUtils::LevelUpMate(account, Mate::Mate2, 43);
    AccountUtils::ApplyUpgrades(account, {42});

    // What the rules made of it, before it is saved.
    EXPECT_EQ(account.cash, (std::vector<std::int32_t>{50, 60, 0, 0, 0}));
    // 42 stands where 41 was. 43 was not part of the selection and stays.
    EXPECT_EQ(account.upgrades, (std::vector<std::int32_t>{42, 43}));
    EXPECT_EQ(account.decks[0]->cards, (std::vector<AccountData::DeckCard>{{1, 2}, {5, 3}, {2, 1}}));

    // The rules' results are checked before this save, so a failure above points at a rule and one
    // below at the file.
    Utils::SaveAccount(account, false, true);
    const std::unique_ptr<AccountData> loaded = Utils::LoadAccount(true);
    // Ends the test if the load failed, because the lines below dereference the pointer.
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->id, account.id);
    EXPECT_EQ(loaded->name, account.name);
    EXPECT_EQ(loaded->level, account.level);
    EXPECT_EQ(loaded->cash, account.cash);
    EXPECT_EQ(loaded->matesData, account.matesData);
    EXPECT_EQ(loaded->upgrades, account.upgrades);
    EXPECT_EQ(loaded->cardsOwned, account.cardsOwned);
    EXPECT_EQ(loaded->decks, account.decks);
    EXPECT_EQ(loaded->selectedArmor, account.selectedArmor);
    EXPECT_EQ(loaded->prefs, account.prefs);
    EXPECT_EQ(loaded->craftGroups, account.craftGroups);
    // The single fields above tell which one was lost. This adds whatever else the record's own
    // equality looks at.
    EXPECT_TRUE(*loaded == account);
}

}  // namespace
}  // namespace BrasskeepTest
