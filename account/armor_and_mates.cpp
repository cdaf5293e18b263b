// The squad's progress: unlocking an armour with its free deck, opening upgrade slots, levelling
// mates up, swapping upgrades, and the mates' levels that the upgrades held imply. Every rule that
// charges checks the request whole first, so ChargeCash, which itself refuses a price the account
// cannot pay whole, is the first change.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "account/account_data.h"
#include "account/account_rule_support.h"
#include "account/account_utils.h"
#include "account/operations_calculator.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/upgrade_slots_db.h"
#include "foundation/gamedata/campaign/upgrades_db.h"
#include "foundation/gamedata/framework/game_parameters.h"

namespace BrasskeepServer {

using AccountRules::Call;
using GameData::GameParameters;
using GameData::UpgradeData;
using GameData::UpgradesDB;
using TargetType = UpgradeData::TargetType;

namespace {

// Target type values from 4 upward stand for mates, so subtracting 4 turns one into a mate index:
// target 4 is mate 0, target 5 is mate 1.
constexpr std::int32_t FIRST_MATE_TARGET = 4;
// Exclusive upper bound of the accepted target types, so 0 to 9 pass RequireTargetType.
constexpr std::int32_t TARGET_TYPES = 10;

std::string SlotText(TargetType targetType, std::int32_t slotIndex) {
    return "type=" + EnumText(targetType) + ", index=" + std::to_string(slotIndex);
}

// An enum can carry a number that none of its names has, so the range is checked on the integer
// behind it.
TargetType RequireTargetType(TargetType targetType) {
    const auto value = static_cast<std::int32_t>(targetType);
    if (value < 0 || value >= TARGET_TYPES) {
        throw std::out_of_range("Unhandled upgrade target type: " + std::to_string(value));
    }
    return targetType;
}

// Hands the mate back unchanged when its index is from 0 to MATES_COUNT - 1, so the check can sit
// inside the lookup that depends on it.
AccountData::Mate RequireMate(AccountData::Mate mate) {
    const auto value = static_cast<std::int32_t>(mate);
    if (value < 0 || value >= AccountData::MATES_COUNT) {
        throw std::out_of_range("Unhandled mate: " + std::to_string(value));
    }
    return mate;
}

// An upgrade a request names for one slot of one target: known, of that target and slot, and in a
// slot the account has not opened yet (one upgrade per open slot).
const UpgradeData& RequireNewUpgrade(const AccountData& account, std::int32_t upgradeId,
                                     TargetType targetType, std::int32_t slotIndex) {
    const UpgradeData& upgrade = UpgradesDB::Get(upgradeId);
    if (upgrade.targetType != targetType || upgrade.slotIndex != slotIndex) {
        throw std::invalid_argument("Upgrade does not fit the slot! id=" + std::to_string(upgradeId) + ", " +
                                    SlotText(targetType, slotIndex));
    }
    // GetSlotUpgrade answers -1 when the account holds no upgrade for that target and slot; any
    // other answer is the id already there, and that slot is changed through ApplyUpgrades
    // instead.
    if (account.GetSlotUpgrade(upgrade) != -1) {
        throw std::invalid_argument("Upgrade slot already unlocked! " + SlotText(targetType, slotIndex));
    }
    return upgrade;
}

}  // namespace

// In-memory changes and hooks alternate: each hook is called after the account already shows the
// change it reports. An armour that is already unlocked is refused before any charge.
void AccountUtils::UnlockArmor(AccountData& account, AccountData::ArmorType armorType,
                               const CashHook& dbModifyAccountCash, const DeckHook& dbCreateDeck,
                               const AddChangeCardsHook& dbAddChangeAccountCards,
                               const DeckAddChangeHook& dbDeckAddChangeCards) {
    const AccountData::ArmorType armor = AccountRules::RequireArmor(static_cast<std::int32_t>(armorType));
    if (account.IsArmorUnlocked(armor)) {
        throw std::invalid_argument("Armor is already unlocked: " + EnumText(armor));
    }
    // The tables are read before the charge, so a missing free deck fails with nothing changed.
    const GameData::DecksDB::SharedCardCounts deckCards =
        GameData::DecksDB::GetAsAccountDeck(GameParameters::GetArmorFreeDeckId(static_cast<int>(armor)));
    // PowerArmor brings the general free cards into the collection, while any other armour brings
    // exactly the cards of its own free deck. The deck itself is filled from deckCards in both
    // cases.
    const GameData::DecksDB::SharedCardCounts starterCards =
        armor == AccountData::ArmorType::PowerArmor ? GameData::DecksDB::GetAccountFreeCards() : deckCards;

    account.ChargeCash(OperationsCalculator::GetArmorUnlockPrice(armor), CashOperationType::UnlockArmor, -1);
    Call(dbModifyAccountCash, CashOperationType::UnlockArmor);
    // The armour is marked unlocked before its deck is fetched, because the deck pointer is
    // dereferenced at once and must exist by then.
    account.SetArmorTypeUnlocked(armor);
    AccountData::AccountDeck& deck = *account.GetDeck(armor);
    // The empty deck is reported first, then the cards join the account, and WriteDeck reports the
    // deck's contents last, so storage knows the deck before it receives cards for it.
    Call(dbCreateDeck, deck);
    AddAccountCards(account, *starterCards, dbAddChangeAccountCards);
    AccountRules::WriteDeck(deck, *deckCards, dbDeckAddChangeCards);
}

// Opens a slot and fills it in one step: the caller must name the first upgrade, and there is no
// way here to open a slot and leave it empty.
void AccountUtils::UnlockUpgradeSlot(AccountData& account, TargetType targetType, std::int32_t slotIndex,
                                     std::int32_t upgradeId, const CashHook& dbModifyAccountCash,
                                     const UpgradeHook& dbAddAccountUpgrade) {
    // Called only for its exception; the returned value is not needed.
    RequireTargetType(targetType);
    const GameData::UpgradeSlotData* slot = GameData::UpgradeSlotsDB::Get(targetType, slotIndex);
    if (slot == nullptr) {
        throw std::out_of_range("Upgrade slot not found! " + SlotText(targetType, slotIndex));
    }
    // Also called only for its checks. They must pass before the charge, since nothing below gives
    // the cash back.
    RequireNewUpgrade(account, upgradeId, targetType, slotIndex);

    // The price depends on the slot alone, so the choice of upgrade does not change what the
    // account pays.
    account.ChargeCash(OperationsCalculator::GetUpgradeSlotCost(*slot), CashOperationType::UnlockUpgradeSlot,
                       -1);
    Call(dbModifyAccountCash, CashOperationType::UnlockUpgradeSlot);
    // No separate flag marks a slot as open. Its upgrade being in this list is what later checks
    // go by.
    account.upgrades.push_back(upgradeId);
    Call(dbAddAccountUpgrade, upgradeId);
}

// Raises a mate by one level and, when upgradeId is not 0, adds one of that mate's upgrades under
// the same single charge.
void AccountUtils::LevelUpMate(AccountData& account, AccountData::Mate mate, std::int32_t upgradeId,
                               const CashHook& dbModifyAccountCash, const MateHook& dbMateLevelChanged,
                               const UpgradeHook& dbAddAccountUpgrade) {
    // This is a reference into the account, so the increment further down changes the stored
    // level.
    AccountData::MateConfig& config = account.GetMateData(RequireMate(mate));
    // A mate one below the maximum can still rise to it; at the maximum the request fails before
    // any charge.
    if (config.level >= GameParameters::mateMaxLevel) {
        throw std::invalid_argument("Mate: " + EnumText(mate) + " already has max level.");
    }
    if (upgradeId != 0) {
        const UpgradeData& upgrade = UpgradesDB::Get(upgradeId);
        // The request names no slot, so the upgrade's own index is passed. What remains to be
        // tested is that the upgrade belongs to this mate and that its slot is still empty.
        RequireNewUpgrade(account, upgradeId, static_cast<TargetType>(AccountData::MateToTarget(mate)),
                          upgrade.slotIndex);
    }

    // The price is worked out from the account while it still holds the old level, so the
    // increment has to stay below this call.
    account.ChargeCash(OperationsCalculator::GetMateLevelUpPrice(account, mate),
                       CashOperationType::MateLevelUp, -1);
    Call(dbModifyAccountCash, CashOperationType::MateLevelUp);
    ++config.level;
    // The hook receives the mate but not the level, so the level must already be raised when it
    // runs.
    Call(dbMateLevelChanged, mate);
    if (upgradeId != 0) {
        account.upgrades.push_back(upgradeId);
        Call(dbAddAccountUpgrade, upgradeId);
    }
}

// Replaces upgrades in slots that are already open, without a charge. One bad id rejects the whole
// request and leaves the account as it was.
void AccountUtils::ApplyUpgrades(AccountData& account, const std::vector<std::int32_t>& upgradesIds,
                                 const ReplaceUpgradesHook& dbReplaceUpgrades) {
    // Every swap is worked out before the first is made: each id known, its slot open, and no slot
    // named twice (which would leave storage two answers for one slot).
    std::vector<std::pair<std::size_t, std::int32_t>> swaps;  // position in upgrades, new id
    std::vector<std::pair<TargetType, std::int32_t>> slots;
    for (std::int32_t id : upgradesIds) {
        const UpgradeData& upgrade = UpgradesDB::Get(id);
        const std::pair<TargetType, std::int32_t> slot{upgrade.targetType, upgrade.slotIndex};
        // The comparison is by target and slot, not by id, so two different upgrades for one slot
        // are refused, and so is the same id given twice.
        if (std::find(slots.begin(), slots.end(), slot) != slots.end()) {
            throw std::invalid_argument("Upgrade slot selected twice! " +
                                        SlotText(upgrade.targetType, upgrade.slotIndex));
        }
        slots.push_back(slot);
        const std::int32_t current = account.GetSlotUpgrade(upgrade);
        if (current == -1) {
            throw std::invalid_argument("Upgrade slot not initialized(no current upgrade)! " +
                                        SlotText(upgrade.targetType, upgrade.slotIndex));
        }
        // An id that already sits in its slot is accepted but produces no swap. Otherwise the
        // position of the old id is kept: with upgrades {11, 25}, replacing 25 by 27 stores (1,
        // 27).
        if (current != id) {
            const auto at = std::find(account.upgrades.begin(), account.upgrades.end(), current);
            swaps.emplace_back(static_cast<std::size_t>(at - account.upgrades.begin()), id);
        }
    }
    UpgradeReplacements replaced;
    for (const auto& [position, id] : swaps) {
        // The old id must be read as the key before it is overwritten. For (1, 27) on {11, 25},
        // replaced gets 25 -> 27 and the list becomes {11, 27}. Entries are overwritten in place,
        // so the other stored positions stay valid.
        replaced[account.upgrades[position]] = id;
        account.upgrades[position] = id;
    }
    // The hook is called even when nothing changed, and then receives an empty map.
    Call(dbReplaceUpgrades, replaced);
}

// Derives each mate's level from the highest slot index among its upgrades, plus 2. Slots 0 and 2
// give level 4, slot 0 alone gives 2, and a mate without upgrades gets 1.
std::array<std::int32_t, AccountData::MATES_COUNT> AccountUtils::CalculateMatesLevelByUpgrades(
    const AccountData* account) {
    std::array<std::int32_t, AccountData::MATES_COUNT> levels;
    levels.fill(-1);
    // A null account returns before the 2 is added, so its levels are all -1 and can be told apart
    // from the 1 of a mate without upgrades.
    if (account == nullptr) {
        return levels;
    }
    for (std::int32_t id : account->upgrades) {
        const UpgradeData& upgrade = UpgradesDB::Get(id);
        const std::int32_t mate = static_cast<std::int32_t>(upgrade.targetType) - FIRST_MATE_TARGET;
        // Target types below 4 give a negative index here and are skipped, since they belong to no
        // mate.
        if (mate >= 0 && mate < AccountData::MATES_COUNT) {
            std::int32_t& level = levels[static_cast<std::size_t>(mate)];
            // Taking the maximum makes the result independent of the order in which upgrades were
            // added.
            level = std::max(level, upgrade.slotIndex);
        }
    }
    for (std::int32_t& level : levels) {
        level += 2;
    }
    return levels;
}

}  // namespace BrasskeepServer
