// The decks of the account: rewriting one whole, and changing one card's copies in one.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_rule_support.h"
#include "account/account_utils.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/framework/game_parameters.h"

namespace BrasskeepServer {

using DeckCard = AccountData::DeckCard;
using AccountRules::Call;
using GameData::GameParameters;

namespace {

// The whole request is checked before the deck is touched.
void CheckDeckCards(const AccountData& account, AccountData::ArmorType armorType,
                    const AccountUtils::CardCounts& deckCards) {
    // The sum is kept in 64 bits so that many large counts cannot wrap round and slip under the
    // deck limit tested after the loop.
    std::int64_t total = 0;
    for (const auto& [cardId, count] : deckCards) {
        const std::string card = "Card [Id]=" + std::to_string(cardId);
        // Negative counts are refused before they reach the sum, where -5 of one card would hide 5
        // surplus copies of another.
        if (count < 0) {
            throw std::invalid_argument("Wrong cards count: " + std::to_string(count) + " (" + card + ")");
        }
        const GameData::CardsDB::Record record = AccountRules::RequireCard(cardId);
        total += count;
        // A count of zero is accepted for a known card without the armour, limit and ownership
        // tests, so a request can list a card that it takes out of the deck.
        if (count == 0) {
            continue;
        }
        if (!record->IsCompatibleArmorType(armorType)) {
            throw std::invalid_argument("Card is not compatible armor type! (" + card + ", Armor type '" +
                                        EnumText(armorType) + "')");
        }
        if (count > record->amountRestriction) {
            throw std::invalid_argument("Too many copies in deck! (" + card + ", limit [" +
                                        std::to_string(record->amountRestriction) + "], in deck [" +
                                        std::to_string(count) + "])");
        }
        // A card missing from the owned list counts as zero copies, so a positive count of it
        // fails the same test as a plain shortage.
        const AccountData::AccountCard* owned = account.cardsOwned.find(cardId);
        const std::int32_t ownedCount = owned != nullptr ? owned->count : 0;
        if (count > ownedCount) {
            throw std::invalid_argument("Not enough cards for deck! (" + card + ", Owned [" +
                                        std::to_string(ownedCount) + "], in deck [" + std::to_string(count) +
                                        "])");
        }
    }
    // The total is judged last, so an error in a single card is reported ahead of an oversized
    // deck. A deck of exactly the maximum passes, and so does a smaller one.
    if (total > GameParameters::maxDeckSize) {
        throw std::invalid_argument("Deck is too big! (Cards [" + std::to_string(total) + "], max [" +
                                    std::to_string(GameParameters::maxDeckSize) + "])");
    }
}

}  // namespace

namespace AccountRules {

// Matches the request to the deck's entries by position, not by card id. With entries (7 x2), (9
// x1) and a request that iterates as 7 x2, 12 x1, 15 x3, the first entry stays, the second turns
// into 12 x1 and is reported as changed, and 15 x3 is appended and reported as added. Nothing is
// validated here, so callers must check the counts first.
void WriteDeck(AccountData::AccountDeck& deck, const AccountUtils::CardCounts& deckCards,
               const AccountUtils::DeckAddChangeHook& dbDeckAddChangeCards) {
    std::vector<DeckCard> changed;
    std::vector<DeckCard> added;
    // The old size is fixed before the loop because appending grows deck.cards, and the new
    // entries must not be taken for old ones to overwrite.
    const std::size_t listed = deck.cards.size();
    std::size_t position = 0;
    for (const auto& [cardId, count] : deckCards) {
        if (position < listed) {
            DeckCard& entry = deck.cards[position++];
            if (entry.cardId != cardId || entry.count != count) {
                entry.cardId = cardId;
                entry.count = count;
                changed.push_back(entry);
            }
            continue;
        }
        deck.cards.emplace_back(cardId, count);
        added.push_back(deck.cards.back());
    }
    // Entries beyond the end of the request are zeroed, not erased: five old entries and three
    // requested cards leave the last two at count 0. Those already at zero are not reported again.
    for (; position < listed; ++position) {
        DeckCard& entry = deck.cards[position];
        if (entry.count != 0) {
            entry.count = 0;
            changed.push_back(entry);
        }
    }
    // One hook call carries both lists, and a request equal to the stored deck makes no call.
    if (!changed.empty() || !added.empty()) {
        Call(dbDeckAddChangeCards, deck, added, changed);
    }
}

}  // namespace AccountRules

void AccountUtils::ModifyDeck(AccountData& account, AccountData::ArmorType armorType,
                              const CardCounts& deckCards, const DeckAddChangeHook& dbDeckAddChangeCards) {
    AccountData::AccountDeck& deck = AccountRules::RequireDeck(account, armorType);
    CheckDeckCards(account, armorType, deckCards);
    AccountRules::WriteDeck(deck, deckCards, dbDeckAddChangeCards);
}

// Here count is a difference, not a new total. With 2 copies in the deck and 3 owned, +1 stores 3,
// -2 stores 0, and +2 is refused because 4 exceeds the 3 owned.
bool AccountUtils::EditCardsInDeck(AccountData& account, std::int32_t cardId, std::int32_t count,
                                   std::int32_t armorType) {
    const AccountData::ArmorType armor = AccountRules::RequireArmor(armorType);
    AccountData::AccountDeck& deck = AccountRules::RequireDeck(account, armor);
    CardCounts cards = deck.ToCardsDictionary();
    // Taking out a card the deck does not list fails without a log entry, while adding one starts
    // from zero copies.
    if (!cards.contains(cardId)) {
        if (count < 0) {
            return false;
        }
        cards[cardId] = 0;
    }
    const std::int32_t inDeck = cards.at(cardId);
    const std::int32_t owned = AccountRules::RequireOwned(account, cardId).count;
    // The sum is made in 64 bits, so an extreme count is caught by the range test instead of
    // overflowing.
    const std::int64_t result = std::int64_t{inDeck} + count;
    if (result < 0 || owned < result) {
        Log::Error("Insufficiently cards! (Owned [" + std::to_string(owned) + "], in deck [" +
                   std::to_string(inDeck) + "], modify[" + std::to_string(count) + "])");
        return false;
    }
    // Armour matters only when copies are added, so a card that does not fit the armour can still
    // be taken out.
    if (count > 0 && !AccountRules::RequireCard(cardId)->IsCompatibleArmorType(armor)) {
        Log::Error("Card is not compatible armor type! (Card [Id]=" + std::to_string(cardId) +
                   ", Armor type '" + EnumText(armor) + "')");
        return false;
    }
    // The narrowing loses nothing, since the result now lies between 0 and the 32-bit owned count.
    cards[cardId] = static_cast<std::int32_t>(result);
    AccountRules::WriteDeck(deck, cards, {});
    return true;
}

}  // namespace BrasskeepServer
