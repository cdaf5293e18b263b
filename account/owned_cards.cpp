// Owned card copies of the account.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "account/account_data.h"
#include "account/account_rule_support.h"
#include "account/account_utils.h"
#include "foundation/core/wrapping_int.h"

namespace BrasskeepServer {

using AccountRules::Call;

// Raises the count of a card already owned or creates its entry. Just the hook for the path taken
// runs, after the account in memory has changed, and either hook may be empty.
void AccountUtils::AddAccountCard(AccountData& account, std::int32_t cardId, std::int32_t count,
                                  const OwnedCardHook& dbModifyAccountCard,
                                  const OwnedCardHook& dbAddAccountCard) {
    if (AccountData::AccountCard* owned = account.cardsOwned.find(cardId)) {
        owned->count = WrappingAdd(owned->count, count);
        if (dbModifyAccountCard) {
            dbModifyAccountCard(*owned);
        }
        return;
    }
    const AccountData::AccountCard& added =
        account.cardsOwned.Add(cardId, AccountData::AccountCard(cardId, count));
    if (dbAddAccountCard) {
        dbAddAccountCard(added);
    }
}

// The batch form of AddAccountCard: the hook is handed all new and all changed entries together,
// once the whole batch is applied.
void AccountUtils::AddAccountCards(AccountData& account, const CardCounts& cards,
                                   const AddChangeCardsHook& dbAddChangeAccountCards) {
    std::vector<AccountData::AccountCard> added;
    std::vector<AccountData::AccountCard> changed;
    for (const auto& [cardId, count] : cards) {
        if (AccountData::AccountCard* owned = account.cardsOwned.find(cardId)) {
            owned->count = WrappingAdd(owned->count, count);
            // Copied after the addition, so the hook sees the new total and not the amount added.
            changed.push_back(*owned);
        } else {
            added.push_back(account.cardsOwned.Add(cardId, AccountData::AccountCard(cardId, count)));
        }
    }
    Call(dbAddChangeAccountCards, added, changed);
}

// Takes only copies no deck needs: with 5 owned and 3 used, removing 2 passes and removing 3
// throws. The checks come before the subtraction, so a refusal leaves the count as it was.
void AccountUtils::RemoveAccountCards(AccountData& account, std::int32_t cardId, std::int32_t count,
                                      const OwnedCardHook& dbModifyAccountCard) {
    AccountRules::RequirePositiveCount(count);
    AccountData::AccountCard& owned = AccountRules::RequireOwned(account, cardId);
    // In 64 bits: a huge count is refused, never wrapped into a gain.
    if (std::int64_t{owned.count} - count < account.HowManyCardsUsed(cardId)) {
        throw std::runtime_error("Not enough unused cards!");
    }
    owned.count -= count;
    Call(dbModifyAccountCard, owned);
}

// Unlike RemoveAccountCards, this may take copies that decks use, and it shrinks those decks to
// fit. The result lists the change per armor.
AccountUtils::DeckChanges AccountUtils::RemoveAccountCards2(AccountData& account, std::int32_t cardId,
                                                            std::int32_t count,
                                                            const OwnedCardHook& dbModifyAccountCard) {
    AccountRules::RequirePositiveCount(count);
    AccountData::AccountCard& owned = AccountRules::RequireOwned(account, cardId);
    if (std::int64_t{owned.count} - count < 0) {
        throw std::runtime_error("Not enough cards!");
    }
    DeckChanges changes;
    for (std::int32_t armor = 0; armor < AccountData::ARMORS_COUNT; ++armor) {
        const std::optional<AccountData::AccountDeck>& deck = account.decks[static_cast<std::size_t>(armor)];
        if (!deck) {
            continue;
        }
        const CardCounts inDeck = deck->ToCardsDictionary();
        const std::int32_t* held = inDeck.find(cardId);
        if (held == nullptr) {
            continue;
        }
        // Each deck is measured by itself against the full owned count, not against the sum over
        // decks. With 5 owned, 4 in this deck and 3 to remove: 1 is unused, the change is -2, and
        // the deck keeps 2, which is what remains owned.
        const std::int64_t unused = std::int64_t{owned.count} - *held;
        if (unused <= count) {
            // The copies the removal leaves short; 0 when the unused ones cover it exactly, and
            // the deck is then rewritten as it is.
            const auto change = static_cast<std::int32_t>(unused - count);
            if (EditCardsInDeck(account, cardId, change, armor)) {
                changes[static_cast<std::size_t>(armor)].cards.emplace_back(cardId, change);
            }
        }
    }
    // Lowered only after the loop, because each deck's unused copies are worked out from the count
    // before the removal.
    owned.count -= count;
    Call(dbModifyAccountCard, owned);
    return changes;
}

}  // namespace BrasskeepServer
