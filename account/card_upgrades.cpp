// Upgrading two copies of a card into one of its greater card, breaking copies down into parts,
// and the checks that either still leaves every unlocked armour a full deck.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_rule_support.h"
#include "account/account_utils.h"
#include "account/operations_calculator.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/framework/game_parameters.h"

namespace BrasskeepServer {

using AccountRules::Call;
using GameData::CardsDB;
using GameData::GameParameters;

namespace {

// The greater card of an upgrade, refused before anything changes when the chain ends at the card
// or names a card the table lacks: copies stored under a card that does not exist are lost.
std::int32_t RequireGreaterCard(std::int32_t cardId, std::int32_t upgradesCount) {
    AccountRules::RequirePositiveCount(upgradesCount);
    const std::int32_t greater = AccountRules::RequireCard(cardId)->greaterCardId;
    if (greater == 0) {
        throw std::invalid_argument("Card can not be upgraded! [Id]=" + std::to_string(cardId));
    }
    AccountRules::RequireCard(greater);
    return greater;
}

// Two copies per upgrade, in 64 bits so that a huge count is refused rather than wrapped.
std::int64_t CopiesFor(std::int32_t upgradesCount) {
    return 2 * std::int64_t{upgradesCount};
}

// The walk of CanUpgradeCard and CanDisassembleCard: whether the armour's compatible copies still
// fill a deck, the card itself counting what `left` leaves of it (false when `left` refuses). It
// stops at the first full deck, so a shortage of the card is told only when reached before.
template <class Left>
bool FillsDeck(const AccountData& account, std::int32_t cardId, AccountData::ArmorType armorType,
               const Left& left) {
    std::int64_t sum = 0;
    for (const auto& [ownedId, owned] : account.cardsOwned) {
        const CardsDB::Record card = AccountRules::RequireCard(ownedId);
        if (!card->IsCompatibleArmorType(armorType)) {
            continue;
        }
        if (ownedId == cardId) {
            const std::optional<std::int64_t> kept = left(owned.count);
            if (!kept) {
                return false;
            }
            sum += *kept;
        } else {
            sum += std::min(owned.count, card->amountRestriction);
        }
        if (sum >= GameParameters::maxDeckSize) {
            return true;
        }
    }
    return sum >= GameParameters::maxDeckSize;
}

template <class Left>
bool EveryDeckFilled(const AccountData& account, std::int32_t cardId, const Left& left) {
    for (std::int32_t armor = 0; armor < AccountData::ARMORS_COUNT; ++armor) {
        if (account.decks[static_cast<std::size_t>(armor)] &&
            !FillsDeck(account, cardId, static_cast<AccountData::ArmorType>(armor), left)) {
            return false;
        }
    }
    return true;
}

auto UpgradeLeaves(std::int32_t cardId, std::int32_t upgradesCount) {
    AccountRules::RequirePositiveCount(upgradesCount);
    AccountRules::RequireCard(cardId);
    return [cardId, upgradesCount](std::int32_t count) -> std::optional<std::int64_t> {
        if (count < CopiesFor(upgradesCount)) {
            Log::Error("Amount of cards is less than " + std::to_string(CopiesFor(upgradesCount)) +
                       "! [Id]=" + std::to_string(cardId));
            return std::nullopt;
        }
        // The copies left plus the greater cards made.
        return std::int64_t{count} - upgradesCount;
    };
}

auto DisassemblyLeaves(std::int32_t cardId, std::int32_t disassembleCount) {
    AccountRules::RequirePositiveCount(disassembleCount);
    AccountRules::RequireCard(cardId);
    // The loss of one copy, whatever the count asked for.
    return [cardId](std::int32_t count) -> std::optional<std::int64_t> {
        if (count <= 0) {
            Log::Error("Amount of cards is less than! [Id]=" + std::to_string(cardId));
            return std::nullopt;
        }
        return std::int64_t{count} - 1;
    };
}

}  // namespace

void AccountUtils::UpgradeCard(AccountData& account, std::int32_t cardId, std::int32_t upgradesCount,
                               const OwnedCardHook& dbModifyAccountCard,
                               const OwnedCardHook& dbAddAccountCard, const CashHook&) {
    const std::int32_t greater = RequireGreaterCard(cardId, upgradesCount);
    const AccountData::AccountCard& owned = AccountRules::RequireOwned(account, cardId);
    if (owned.count - CopiesFor(upgradesCount) < account.HowManyCardsUsed(cardId)) {
        throw std::runtime_error("Not enough unused cards!");
    }
    RemoveAccountCards(account, cardId, static_cast<std::int32_t>(CopiesFor(upgradesCount)),
                       dbModifyAccountCard);
    AddAccountCard(account, greater, upgradesCount, dbModifyAccountCard, dbAddAccountCard);
}

AccountUtils::DeckChanges AccountUtils::UpgradeCard2(AccountData& account, std::int32_t cardId,
                                                     std::int32_t upgradesCount,
                                                     const OwnedCardHook& dbModifyAccountCard,
                                                     const OwnedCardHook& dbAddAccountCard, const CashHook&) {
    const std::int32_t greater = RequireGreaterCard(cardId, upgradesCount);
    if (AccountRules::RequireOwned(account, cardId).count < CopiesFor(upgradesCount)) {
        throw std::runtime_error("Not enough cards!");
    }
    DeckChanges changes = RemoveAccountCards2(
        account, cardId, static_cast<std::int32_t>(CopiesFor(upgradesCount)), dbModifyAccountCard);
    AddAccountCard(account, greater, upgradesCount, dbModifyAccountCard, dbAddAccountCard);
    for (std::int32_t armor = 0; armor < AccountData::ARMORS_COUNT; ++armor) {
        std::vector<AccountData::DeckCard>& list = changes[static_cast<std::size_t>(armor)].cards;
        if (list.empty()) {
            continue;
        }
        const std::int32_t takenOut = -list.front().count;
        const std::int32_t back = std::min(takenOut, upgradesCount);
        if (EditCardsInDeck(account, greater, back, armor)) {
            list.emplace_back(greater, back);
        }
    }
    return changes;
}

void AccountUtils::DissasembleCard(AccountData& account, std::int32_t cardId, std::int32_t cardsCount,
                                   const OwnedCardHook& dbModifyAccountCard,
                                   const CashHook& dbModifyAccountCash) {
    AccountRules::RequirePositiveCount(cardsCount);
    AccountRules::RequireCard(cardId);
    AccountRules::RequireCash(account);
    const OperationsCalculator::Cash reward = OperationsCalculator::GetDisassembleReward(cardId, cardsCount);
    RemoveAccountCards(account, cardId, cardsCount, dbModifyAccountCard);
    account.AddCash(reward, CashOperationType::DisassembleCard, -1);
    Call(dbModifyAccountCash, CashOperationType::DisassembleCard);
}

bool AccountUtils::CanUpgradeCard(const AccountData& account, std::int32_t cardId,
                                  std::int32_t upgradesCount) {
    return EveryDeckFilled(account, cardId, UpgradeLeaves(cardId, upgradesCount));
}

bool AccountUtils::CanUpgradeCard(const AccountData& account, std::int32_t cardId, std::int32_t upgradesCount,
                                  AccountData::ArmorType armorType) {
    return FillsDeck(account, cardId, AccountRules::RequireArmor(static_cast<std::int32_t>(armorType)),
                     UpgradeLeaves(cardId, upgradesCount));
}

bool AccountUtils::CanDisassembleCard(const AccountData& account, std::int32_t cardId,
                                      std::int32_t disassembleCount) {
    return EveryDeckFilled(account, cardId, DisassemblyLeaves(cardId, disassembleCount));
}

bool AccountUtils::CanDisassembleCard(const AccountData& account, std::int32_t cardId,
                                      std::int32_t disassembleCount, AccountData::ArmorType armorType) {
    return FillsDeck(account, cardId, AccountRules::RequireArmor(static_cast<std::int32_t>(armorType)),
                     DisassemblyLeaves(cardId, disassembleCount));
}

}  // namespace BrasskeepServer
