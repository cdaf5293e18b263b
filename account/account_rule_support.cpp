/*
 * Tests request values against the tables or the account and throws on the first that does not
 * hold. A check that passes hands back what it proved, such as a typed armour, a card record or a
 * reference into the account, or simply returns. The checks write nothing themselves, so a rule
 * that runs them ahead of its first change can be refused without undoing anything.
 */
#include "account/account_rule_support.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::AccountRules {

namespace {

constexpr std::size_t CASH_KINDS = 5;

[[noreturn]] void ThrowNotOwned(std::int32_t cardId) {
    throw std::out_of_range("Card is not owned! [Id]=" + std::to_string(cardId));
}

}  // namespace

AccountData::ArmorType RequireArmor(std::int64_t armorType) {
    // The value is still 64 bits wide here; narrowed first, 4294967296 would become 0 and pass as
    // an armour.
    if (armorType < 0 || armorType >= AccountData::ARMORS_COUNT) {
        throw std::out_of_range("Unhandled armor type: " + std::to_string(armorType));
    }
    return static_cast<AccountData::ArmorType>(armorType);
}

AccountData::AccountDeck& RequireDeck(AccountData& account, AccountData::ArmorType armorType) {
    std::optional<AccountData::AccountDeck>& deck =
        account.GetDeck(RequireArmor(static_cast<std::int32_t>(armorType)));
    if (!deck) {
        throw std::invalid_argument("Armor is not unlocked: " + EnumText(armorType));
    }
    return *deck;
}

GameData::CardsDB::Record RequireCard(std::int32_t cardId) {
    GameData::CardsDB::Record card = GameData::CardsDB::Get(cardId);
    if (!card) {
        // Id 0 names no card; it is refused like any other id the table lacks.
        throw GameData::RecordNotFoundException("Requested card does not exits: " + std::to_string(cardId));
    }
    return card;
}

AccountData::AccountCard& RequireOwned(AccountData& account, std::int32_t cardId) {
    // Only the entry's presence is tested, not its count, so a caller that needs copies must
    // compare the count itself.
    AccountData::AccountCard* owned = account.cardsOwned.find(cardId);
    if (owned == nullptr) {
        ThrowNotOwned(cardId);
    }
    return *owned;
}

const AccountData::AccountCard& RequireOwned(const AccountData& account, std::int32_t cardId) {
    const AccountData::AccountCard* owned = account.cardsOwned.find(cardId);
    if (owned == nullptr) {
        ThrowNotOwned(cardId);
    }
    return *owned;
}

void RequirePositiveCount(std::int32_t count) {
    if (count < 1) {
        throw std::invalid_argument("Wrong cards count: " + std::to_string(count));
    }
}

void RequireCash(const AccountData& account) {
    // An array that is present but short is refused too, since its later kinds would be indexed
    // past the end.
    if (!account.cash || account.cash->size() < CASH_KINDS) {
        throw std::logic_error("Account cash is not set");
    }
}

}  // namespace BrasskeepServer::AccountRules
