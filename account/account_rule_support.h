#pragma once
// What the card, deck and squad rules of AccountUtils share: the checks of request values and the
// deck writer. A lobby request may carry any value, so each value is looked up in the tables or
// the account before a rule uses it, and one that is unknown or out of range is refused with the
// reason while nothing has changed yet.

#include <cstdint>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "foundation/gamedata/battle/cards_db.h"

namespace BrasskeepServer::AccountRules {

// "Unhandled armor type: " + the value, for a value that names no armour.
AccountData::ArmorType RequireArmor(std::int64_t armorType);
// The armour's deck; "Armor is not unlocked: " + the armour's name when it is locked.
AccountData::AccountDeck& RequireDeck(AccountData& account, AccountData::ArmorType armorType);
// The card's record; the table's RecordNotFoundException for an id it lacks, 0 included.
GameData::CardsDB::Record RequireCard(std::int32_t cardId);
// The owned entry; "Card is not owned! [Id]=" + the id.
AccountData::AccountCard& RequireOwned(AccountData& account, std::int32_t cardId);
const AccountData::AccountCard& RequireOwned(const AccountData& account, std::int32_t cardId);
// "Wrong cards count: " + the count, below 1.
void RequirePositiveCount(std::int32_t count);
// "Account cash is not set" without five amounts, so a yield cannot fail after the cards went.
void RequireCash(const AccountData& account);

// Makes the deck hold exactly deckCards, checking nothing: the entries in place are rewritten in
// the map's order, those left over drop to 0 (entries are never removed) and the cards beyond the
// list are appended. The hook hears of the changed and added entries when there are any.
void WriteDeck(AccountData::AccountDeck& deck, const AccountUtils::CardCounts& deckCards,
               const AccountUtils::DeckAddChangeHook& dbDeckAddChangeCards);

// Calls a storage hook when it is set.
template <class Hook, class... Args>
void Call(const Hook& hook, const Args&... args) {
    if (hook) {
        hook(args...);
    }
}

}  // namespace BrasskeepServer::AccountRules
