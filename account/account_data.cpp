/*
 * Keeps the rules of a player's account that need little beyond the record itself: paying and
 * receiving cash, finding decks and mates, unlocking armour and tracking preference changes. Cash
 * calls check the amount and the held balances first, write second and then run one listener
 * shared by all accounts. A deck slot doubles as the unlock flag of its armour, and the unlock
 * test for the first five mates reads that same flag. Deck, mate and preference lookups share a
 * bounds-checked helper that throws on a bad index. Field tables describe the wire form, while the
 * nested records' Read and Write pass through versioned transfer functions.
 */
#include "account/account_data.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "account/account_data_file.h"
#include "account/account_utils.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/wrapping_int.h"
#include "foundation/gamedata/campaign/reward_item_data.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/io/record_io.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer {

using GameData::GameParameters;

namespace {

// Number of balances handled by the cash loops below. Amounts and held cash may be longer, but
// charging, adding and comparing touch only the first five entries.
constexpr std::size_t CASH_KINDS = 5;

// A function-local static is built on first use, so code running during static initialization can
// reach the listener too. There is one slot for the whole process, not one per account.
std::function<void()>& CashChangedListener() {
    static std::function<void()> listener;
    return listener;
}

// The listener receives no arguments, so it learns that some account's cash changed but not which
// account or by how much. An empty slot is skipped.
void FireCashChanged() {
    if (const std::function<void()>& listener = CashChangedListener()) {
        listener();
    }
}

// Rejects only amounts that are too short, which lets the loops index entries 0 to 4 unchecked. A
// longer span passes and its tail is ignored.
void RequireAmount(std::span<const std::int32_t> amount) {
    if (amount.size() < CASH_KINDS) {
        throw std::invalid_argument("Cash amount has " + std::to_string(amount.size()) +
                                    " entries, expected 5");
    }
}

// Gives the callers a reference to write through, after proving that five balances exist. Unset
// cash and a list that is too short are treated alike.
std::vector<std::int32_t>& CashOf(std::optional<std::vector<std::int32_t>>& cash) {
    if (!cash || cash->size() < CASH_KINDS) {
        throw std::logic_error("Account cash is not set");
    }
    return *cash;
}

bool Holds(const std::vector<std::int32_t>& list, std::int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Serves const and non-const vectors alike, since the returned reference takes its constness from
// the argument. The index is signed and 64 bits wide, so a negative one is caught before the cast
// to size_t could turn it into a huge position.
template <class Vector>
auto& At(Vector& items, std::int64_t index, const char* what) {
    if (index < 0 || index >= static_cast<std::int64_t>(items.size())) {
        throw std::out_of_range(std::string(what) + " index out of range: " + std::to_string(index));
    }
    return items[static_cast<std::size_t>(index)];
}

// A reward's random card is crafted by the account rules. Wherever an account exists this file is
// linked, so the crafter is installed before any reward line can ask for a card.
const bool cardCrafterInstalled = [] {
    // The craft level arrives as a plain number and is cast to the enumeration without a range
    // check here, so it has to be a valid CraftLevel already.
    GameData::RewardItemData::SetCardCrafter([](std::int32_t craftLevel, const AccountData& account) {
        return AccountUtils::CreateCard(static_cast<AccountUtils::CraftLevel>(craftLevel), account, false);
    });
    // The value carries no information; it only gives the constant an initializer, so that the
    // installation above runs during static initialization.
    return true;
}();

}  // namespace

// ---- field tables (the wire form; the file has its own layout) ----

const ClassInfo& AccountData::MateConfig::StaticClassInfo() {
    // Codes identify the fields on the wire, so both ends must agree on them. Renumbering one, or
    // reusing it for another field, would make a peer read the wrong member.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(MateConfig, level, {.code = 0}),
        BK_FIELD(MateConfig, timeWhenRested, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<MateConfig>(
        "MateConfig", "BrasskeepServer.AccountData.MateConfig", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& AccountData::AccountCard::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AccountCard, cardId, {.code = 0}),
        BK_FIELD(AccountCard, count, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AccountCard>(
        "AccountCard", "BrasskeepServer.AccountData.AccountCard", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& AccountData::DeckCard::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(DeckCard, cardId, {.code = 0}),
        BK_FIELD(DeckCard, count, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<DeckCard>(
        "DeckCard", "BrasskeepServer.AccountData.DeckCard", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& AccountData::AccountDeck::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AccountDeck, cards, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AccountDeck>(
        "AccountDeck", "BrasskeepServer.AccountData.AccountDeck", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& AccountData::UnlockedUpgradeSlot::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UnlockedUpgradeSlot, targetType, {.code = 0}),
        BK_FIELD(UnlockedUpgradeSlot, slotIndex, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UnlockedUpgradeSlot>(
        "UnlockedUpgradeSlot", "BrasskeepServer.AccountData.UnlockedUpgradeSlot", fields,
        SendableClassAttribute{});
    return info;
}

const ClassInfo& AccountData::StaticClassInfo() {
    // Members without an entry here do not travel, so a receiver keeps its own defaults for them:
    // login, legendaryLadderPlace, craftGroups, payedUser, completedChallengesByMoney and the
    // preference-changed mark. A new member that must reach the peer needs an entry with an unused
    // code.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AccountData, id, {.code = 0}),
        BK_FIELD(AccountData, name, {.code = 1}),
        BK_FIELD(AccountData, level, {.code = 2}),
        BK_FIELD(AccountData, heroExperience, {.code = 3}),
        BK_FIELD(AccountData, isOssyanAddonPurchased, {.code = 4}),
        BK_FIELD(AccountData, savedMissionId, {.code = 5}),
        BK_FIELD(AccountData, cash, {.code = 6}),
        BK_FIELD(AccountData, matesData, {.code = 7}),
        BK_FIELD(AccountData, completedChallenges, {.code = 8}),
        BK_FIELD(AccountData, upgrades, {.code = 9}),
        BK_FIELD(AccountData, cardsOwned, {.code = 10}),
        BK_FIELD(AccountData, decks, {.code = 11}),
        BK_FIELD(AccountData, randomMissions, {.code = 12}),
        BK_FIELD(AccountData, prefs, {.code = 13}),
        BK_FIELD(AccountData, selectedMates, {.code = 14}),
        BK_FIELD(AccountData, selectedArmor, {.code = 15}),
        BK_FIELD(AccountData, facebookVisited, {.code = 16}),
        BK_FIELD(AccountData, twitterVisited, {.code = 17}),
        BK_FIELD(AccountData, daysInGame, {.code = 18}),
        BK_FIELD(AccountData, lastVisit, {.code = 19}),
        BK_FIELD(AccountData, pvpRating, {.code = 20}),
        BK_FIELD(AccountData, registrationDate, {.code = 21}),
        BK_FIELD(AccountData, extraMates, {.code = 22}),
        BK_FIELD(AccountData, ratings, {.code = 23}),
        BK_FIELD(AccountData, paymentsCount, {.code = 24}),
        BK_FIELD(AccountData, isTesterAccount, {.code = 25}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AccountData>("AccountData", "BrasskeepServer.AccountData",
                                                                 fields, SendableClassAttribute{});
    return info;
}

// ---- nested records ----

bool AccountData::MateConfig::IsRested() const {
    // The comparison is strict: with timeWhenRested at 100 the mate is still resting at server
    // time 100 and is rested from 101 on.
    return timeWhenRested < GameUtils::CurrentServerTime();
}

// Uses >= so that a level above the limit, for instance after the limit was lowered in the game
// parameters, still counts as the maximum.
bool AccountData::MateConfig::IsMaxLevelReached() const {
    return level >= GameParameters::mateMaxLevel;
}

// Read and Write run the same transfer function, so the field order cannot differ between them. A
// mate handled on its own is always treated as the current account version.
void AccountData::MateConfig::Read(BinaryReader& reader) {
    RecordReader io(reader, AccountData::VERSION);
    AccountFile::TransferMate(io, *this);
}

void AccountData::MateConfig::Write(BinaryWriter& writer) const {
    RecordWriter io(writer, AccountData::VERSION);
    AccountFile::TransferMate(io, *this);
}

namespace {

// One body serves reading and writing, which keeps order and widths identical. The target type has
// to fit in a single byte.
template <class IO>
void TransferUpgradeSlot(IO& io, IoRecord<IO, AccountData::UnlockedUpgradeSlot>& slot) {
    io.EnumAsByte(slot.targetType);
    io.Value(slot.slotIndex);
}

}  // namespace

void AccountData::UnlockedUpgradeSlot::Read(BinaryReader& reader) {
    RecordReader io(reader, VERSION);
    TransferUpgradeSlot(io, *this);
}

void AccountData::UnlockedUpgradeSlot::Write(BinaryWriter& writer) const {
    RecordWriter io(writer, VERSION);
    TransferUpgradeSlot(io, *this);
}

// Adds up the copies, not the entries: counts of 2 and 3 give 5. The sum wraps at the 32-bit limit
// instead of running into undefined signed overflow.
std::int32_t AccountData::AccountDeck::GetCardsCount() const {
    std::int32_t total = 0;
    for (const DeckCard& card : cards) {
        total = WrappingAdd(total, card.count);
    }
    return total;
}

// Expands entries in list order: card 7 twice and card 9 once give 7, 7, 9. An entry whose count
// is zero or negative adds nothing, whereas GetCardsCount would still add its negative count.
std::vector<std::int32_t> AccountData::AccountDeck::ToCardsIdsList() const {
    std::vector<std::int32_t> ids;
    for (const DeckCard& card : cards) {
        for (std::int32_t i = 0; i < card.count; ++i) {
            ids.push_back(card.cardId);
        }
    }
    return ids;
}

OrderedMap<std::int32_t, std::int32_t> AccountData::AccountDeck::ToCardsDictionary() const {
    OrderedMap<std::int32_t, std::int32_t> counts;
    for (const DeckCard& card : cards) {
        // The first sight of a card creates its total and later entries add to it through the
        // reference. Entries (7, 2), (9, 1), (7, 1) give 7 -> 3 and 9 -> 1; a card with a count of
        // zero still gets a key.
        std::int32_t& total = counts[card.cardId];
        total = WrappingAdd(total, card.count);
    }
    return counts;
}

// ---- currency ----

bool AccountData::HasEnoughCash(std::span<const std::int32_t> cashAmmount) const {
    RequireAmount(cashAmmount);
    // Repeats the test in CashOf, which takes a mutable optional and so cannot be called from this
    // const method.
    if (!cash || cash->size() < CASH_KINDS) {
        throw std::logic_error("Account cash is not set");
    }
    // Each kind must be covered on its own, as a surplus of one never makes up for a lack of
    // another. A balance equal to the price is enough.
    for (std::size_t i = 0; i < CASH_KINDS; ++i) {
        if ((*cash)[i] < cashAmmount[i]) {
            return false;
        }
    }
    return true;
}

// Works in two passes: each remainder goes into a temporary array, and the balances are
// overwritten only when all five have passed. The operation type affects nothing but the sign
// check, and an absent type counts as an ordinary charge, so negative entries are refused for it.
void AccountData::ChargeCash(std::span<const std::int32_t> cashAmmount,
                             std::optional<CashOperationType> operationType, std::int32_t) {
    RequireAmount(cashAmmount);
    // A negative price would pay the account; only a conversion pack is signed, its gain negative.
    for (std::size_t i = 0; i < CASH_KINDS && operationType != CashOperationType::ConvertCash; ++i) {
        if (cashAmmount[i] < 0) {
            throw std::invalid_argument("Price of cash" + std::to_string(i) +
                                        " is negative: " + std::to_string(cashAmmount[i]));
        }
    }
    // Taken after the amount is validated, so a bad amount is reported even when the account has
    // no cash set.
    std::vector<std::int32_t>& held = CashOf(cash);
    std::array<std::int32_t, CASH_KINDS> after{};
    for (std::size_t i = 0; i < CASH_KINDS; ++i) {
        // Wrapped like the peer's arithmetic, so a charge that overflows is refused like it is there.
        const std::int32_t left = WrappingSubtract(held[i], cashAmmount[i]);
        // With 100 and 5 held and a price of 30 and 8, the first kind leaves 70 but the second
        // leaves -3, so this throws while the account still holds 100 and 5. In a conversion, an
        // entry of -50 on a balance of 10 leaves 60; a gain that passes the 32-bit maximum wraps
        // negative and is refused here.
        if (left < 0) {
            throw std::runtime_error("Cash" + std::to_string(i) + " became negative after operation!");
        }
        after[i] = left;
    }
    // Overwrites the first five balances in place; the list keeps its length and any further
    // entries.
    std::copy(after.begin(), after.end(), held.begin());
    // Runs after the new balances are stored, so a listener that reads the account sees the
    // result. A refused charge never gets here.
    FireCashChanged();
}

// Passing no operation type keeps the sign check on, so a conversion pack cannot be charged
// through this form.
void AccountData::ChargeCash(std::span<const std::int32_t> cashAmmount) {
    ChargeCash(cashAmmount, std::nullopt, -1);
}

// Both checks come before the first write, so a call that throws leaves the balances as they were.
// A negative entry lowers its balance, and sums wrap at the 32-bit limit.
void AccountData::AddCash(std::span<const std::int32_t> cashAmmount, std::optional<CashOperationType>,
                          std::int32_t) {
    RequireAmount(cashAmmount);
    std::vector<std::int32_t>& held = CashOf(cash);
    for (std::size_t i = 0; i < CASH_KINDS; ++i) {
        held[i] = WrappingAdd(held[i], cashAmmount[i]);
    }
    FireCashChanged();
}

void AccountData::AddCash(std::span<const std::int32_t> cashAmmount) {
    AddCash(cashAmmount, std::nullopt, -1);
}

// Unlike charging and adding, this accepts an amount of any length and creates the balances if
// they are unset. Three entries replace the first three kinds and leave the others alone, or at
// zero on a fresh account. Entries beyond the stored length are dropped, and the listener runs
// even if no value changed.
void AccountData::SetCash(std::span<const std::int32_t> cashAmmount) {
    if (!cash) {
        cash.emplace(CASH_KINDS, 0);
    }
    const std::size_t n = std::min(cash->size(), cashAmmount.size());
    std::copy_n(cashAmmount.begin(), n, cash->begin());
    FireCashChanged();
}

// Handing back the previous listener lets a caller restore it later.
std::function<void()> AccountData::SetCashChangedListener(std::function<void()> listener) {
    return std::exchange(CashChangedListener(), std::move(listener));
}

// ---- cards and decks ----

const std::optional<AccountData::AccountDeck>& AccountData::GetDeck(ArmorType armorType) const {
    // Returns the slot rather than the deck, so a locked armour yields an empty optional and only
    // an armour number outside the list throws.
    return At(decks, static_cast<std::int32_t>(armorType), "Deck");
}

// Callers can fill or clear the slot through this reference, which unlocks or locks the armour.
std::optional<AccountData::AccountDeck>& AccountData::GetDeck(ArmorType armorType) {
    return At(decks, static_cast<std::int32_t>(armorType), "Deck");
}

// Null means the selected armour is locked; an unlocked armour with no cards gives a valid pointer
// to an empty deck. The pointer refers into decks, so it must not be kept once that slot is
// replaced or the list is resized.
const AccountData::AccountDeck* AccountData::GetActiveDeck() const {
    const std::optional<AccountDeck>& deck = GetDeck(selectedArmor);
    return deck ? &*deck : nullptr;
}

AccountData::AccountDeck* AccountData::GetActiveDeck() {
    std::optional<AccountDeck>& deck = GetDeck(selectedArmor);
    return deck ? &*deck : nullptr;
}

namespace {

// Every entry of the card counts: a deck list may name a card more than once.
std::int32_t CopiesInDeck(const AccountData::AccountDeck& deck, std::int32_t cardId) {
    std::int32_t used = 0;
    for (const AccountData::DeckCard& card : deck.cards) {
        if (card.cardId == cardId) {
            used = WrappingAdd(used, card.count);
        }
    }
    return used;
}

}  // namespace

// -1 equals no deck index, so no deck is left out.
std::int32_t AccountData::HowManyCardsUsed(std::int32_t cardId) const {
    return HowManyCardsUsed(cardId, -1);
}

std::int32_t AccountData::HowManyCardsUsed(std::int32_t cardId, std::int32_t deckId) const {
    // Takes the maximum over the decks and not the sum, so the same copies may serve in several
    // decks. If deck 0 uses a card twice and deck 1 three times, the result is 3, or 2 when deckId
    // is 1. Locked slots are skipped, and a card in no deck gives 0.
    std::int32_t most = 0;
    for (std::size_t i = 0; i < decks.size(); ++i) {
        if (decks[i] && static_cast<std::int64_t>(i) != deckId) {
            most = std::max(most, CopiesInDeck(*decks[i], cardId));
        }
    }
    return most;
}

// ---- hero, armour and units ----

std::int32_t AccountData::GetPlayerUnitDataId(PlayerUnits unit) const {
    switch (unit) {
        case PlayerUnits::Hero:
            // Only the hero's prefab depends on the selected armour; each mate has a fixed one.
            switch (selectedArmor) {
                case ArmorType::PowerArmor:
                    return GameParameters::prefabPowerArmor;
                case ArmorType::Juggernaut:
                    return GameParameters::prefabJuggernaut;
                case ArmorType::Scout:
                    return GameParameters::prefabScout;
            }
            // Each named armour returns above, so this is reached only with a number outside the
            // enumeration, which EnumText then prints as digits.
            throw std::out_of_range("Unhandled armor type: " + EnumText(selectedArmor));
        case PlayerUnits::Mate1:
            return GameParameters::mate1Prefab;
        case PlayerUnits::Mate2:
            return GameParameters::mate2Prefab;
        case PlayerUnits::Mate3:
            return GameParameters::mate3Prefab;
        // This Scout is a mate and not the armour of the same name, hence the mate prefab. The
        // same holds for Jugg below.
        case PlayerUnits::Scout:
            return GameParameters::mate4Prefab;
        case PlayerUnits::Jugg:
            return GameParameters::mate5Prefab;
        case PlayerUnits::Mate6:
            return GameParameters::mate6Prefab;
        // Units with no body of their own, such as None and ForcedMate, get -1 instead of an
        // exception, so the result needs checking before it is used as an id.
        default:
            return -1;
    }
}

bool AccountData::IsArmorUnlocked(ArmorType type) const {
    // Tests for the presence of a deck, not for cards in it: an unlocked armour may have an empty
    // deck.
    return GetDeck(type).has_value();
}

void AccountData::SetArmorTypeUnlocked(ArmorType type) {
    // Puts a new empty deck in the slot. On an armour that is already unlocked this replaces the
    // existing deck and its cards, so test IsArmorUnlocked first where they must survive.
    GetDeck(type).emplace();
}

// ---- mates ----

namespace {

// Mates is the account's optional list of mates, const or not.
template <class Mates>
auto& MateAt(Mates& matesData, AccountData::PlayerUnits selectedMate) {
    if (!matesData) {
        throw std::logic_error("Account mates are not set");
    }
    // Mate units are numbered from 1 and the list from 0, so unit 4 reads index 3, while unit 0
    // becomes -1 and is refused by At. Widening before the subtraction keeps even the lowest
    // 32-bit value from overflowing.
    return At(*matesData, std::int64_t{static_cast<std::int32_t>(selectedMate)} - 1, "Mate");
}

}  // namespace

AccountData::MateConfig& AccountData::GetMateData(PlayerUnits selectedMate) {
    return MateAt(matesData, selectedMate);
}

// The conversion adds the 1 that MateAt takes off again, so Mate::Scout (3) becomes unit 4 and
// ends at index 3. Both forms thus share one bounds check.
AccountData::MateConfig& AccountData::GetMateData(Mate mate) {
    return GetMateData(MateToPlayerUnit(mate));
}

const AccountData::MateConfig& AccountData::GetMateData(PlayerUnits selectedMate) const {
    return MateAt(matesData, selectedMate);
}

const AccountData::MateConfig& AccountData::GetMateData(Mate mate) const {
    return GetMateData(MateToPlayerUnit(mate));
}

// Covers units 1 to 6, the range MateToPlayerUnit produces from the six mates.
bool AccountData::IsMateType(PlayerUnits type) {
    const auto v = static_cast<std::int32_t>(type);
    return v >= 1 && v <= 6;
}

bool AccountData::IsMateUnlocked(Mate mate) const {
    // Mates numbered above Jugg, such as Mate6, are unlocked one by one through extraMates, which
    // stores Mate numbers and not unit numbers. The earlier ones come with an armour: Mate1 to
    // Mate3 with the power armour, Scout and Jugg with their own.
    if (static_cast<std::int32_t>(mate) > static_cast<std::int32_t>(Mate::Jugg)) {
        return Holds(extraMates, static_cast<std::int32_t>(mate));
    }
    return IsArmorUnlocked(GetMateArmorType(mate));
}

bool AccountData::IsMateUnlocked(PlayerUnits mate) const {
    // Undoes MateToPlayerUnit, so unit 6 becomes Mate 5 and is looked up in extraMates. The answer
    // is about a mate only for units that pass IsMateType.
    return IsMateUnlocked(static_cast<Mate>(static_cast<std::int32_t>(mate) - 1));
}

AccountData::ArmorType AccountData::GetMateArmorType(Mate mate) {
    switch (mate) {
        case Mate::Scout:
            return ArmorType::Scout;
        case Mate::Jugg:
            return ArmorType::Juggernaut;
        // Mate6 lands here too although no armour unlocks it, which is why IsMateUnlocked has to
        // test for it before asking for an armour.
        default:
            return ArmorType::PowerArmor;
    }
}

// Must agree with the Mate form above. The hero also falls to the default, whatever armour is
// selected.
AccountData::ArmorType AccountData::GetMateArmorType(PlayerUnits mate) {
    switch (mate) {
        case PlayerUnits::Scout:
            return ArmorType::Scout;
        case PlayerUnits::Jugg:
            return ArmorType::Juggernaut;
        default:
            return ArmorType::PowerArmor;
    }
}

// ---- challenges, experience ----

bool AccountData::IsChallengeCompleted(std::int32_t challengeId) const {
    return Holds(completedChallenges, challengeId);
}

bool AccountData::IsChallengeCompletedByMoney(std::int32_t challengeId) const {
    // Kept in a list of its own: an entry here does not make IsChallengeCompleted true, nor the
    // reverse.
    return Holds(completedChallengesByMoney, challengeId);
}

bool AccountData::IsHeroReachedMaxLevel() const {
    return level >= GameParameters::heroMaxLevel;
}

// ---- preferences ----

void AccountData::SetPref(std::int32_t key, std::uint8_t value) {
    std::uint8_t& stored = At(prefs, key, "Preference");
    // Writing the value already stored leaves the mark alone, so repeated saves of the same
    // setting do not make the preferences count as changed. The mark records writes, not a net
    // difference: going from 0 to 1 and back to 0 still sets it.
    if (stored != value) {
        stored = value;
        _isPrefsChanged = true;
    }
}

std::uint8_t AccountData::GetPref(std::int32_t key) const {
    return At(prefs, key, "Preference");
}

const std::vector<std::uint8_t>* AccountData::GetPrefsIfChanged() {
    if (!_isPrefsChanged) {
        return nullptr;
    }
    // Clearing the mark hands each batch of changes to one caller only; a second call gives null
    // until SetPref changes something again. The returned pointer refers to the live list, so
    // later changes show through it.
    _isPrefsChanged = false;
    return &prefs;
}

// ---- equality (every member, the ones off the wire too) ----

bool AccountData::MateConfig::operator==(const MateConfig& o) const {
    return level == o.level && timeWhenRested == o.timeWhenRested;
}
bool AccountData::AccountCard::operator==(const AccountCard& o) const {
    return cardId == o.cardId && count == o.count;
}
bool AccountData::DeckCard::operator==(const DeckCard& o) const {
    return cardId == o.cardId && count == o.count;
}
bool AccountData::AccountDeck::operator==(const AccountDeck& o) const {
    return cards == o.cards;
}

bool operator==(const AccountData& a, const AccountData& b) {
    // One lambda lists the members for both sides, so the two cannot get out of step, and std::tie
    // compares references without copying. A member added to the class must be added here as well.
    // As the preference mark is included, two accounts with equal data differ if only one has had
    // its changes collected.
    const auto tie = [](const AccountData& x) {
        return std::tie(x.id, x.name, x.level, x.heroExperience, x.isOssyanAddonPurchased, x.savedMissionId,
                        x.cash, x.matesData, x.completedChallenges, x.upgrades, x.cardsOwned, x.decks,
                        x.randomMissions, x.prefs, x.selectedMates, x.selectedArmor, x.facebookVisited,
                        x.twitterVisited, x.daysInGame, x.lastVisit, x.pvpRating, x.registrationDate,
                        x.extraMates, x.ratings, x.paymentsCount, x.isTesterAccount, x.login,
                        x.legendaryLadderPlace, x.craftGroups, x._isPrefsChanged, x.payedUser,
                        x.completedChallengesByMoney);
    };
    return tie(a) == tie(b);
}

// ---- enumeration names ----

namespace AccountTypes {

// Sits in AccountTypes beside the enumeration so that argument-dependent lookup finds it from the
// EnumText template. An unnamed value yields an empty view, which EnumText takes as the signal to
// print the number.
std::string_view EnumName(ArmorType value) {
    switch (value) {
        case ArmorType::PowerArmor:
            return "PowerArmor";
        case ArmorType::Juggernaut:
            return "Juggernaut";
        case ArmorType::Scout:
            return "Scout";
    }
    return {};
}

std::string_view EnumName(PlayerUnits value) {
    switch (value) {
        case PlayerUnits::ForcedMate:
            return "ForcedMate";
        case PlayerUnits::None:
            return "None";
        case PlayerUnits::Hero:
            return "Hero";
        case PlayerUnits::Mate1:
            return "Mate1";
        case PlayerUnits::Mate2:
            return "Mate2";
        case PlayerUnits::Mate3:
            return "Mate3";
        case PlayerUnits::Scout:
            return "Scout";
        case PlayerUnits::Jugg:
            return "Jugg";
        case PlayerUnits::Mate6:
            return "Mate6";
    }
    return {};
}

}  // namespace AccountTypes

std::string_view EnumName(AccountData::Mate value) {
    switch (value) {
        case AccountData::Mate::Mate1:
            return "Mate1";
        case AccountData::Mate::Mate2:
            return "Mate2";
        case AccountData::Mate::Mate3:
            return "Mate3";
        case AccountData::Mate::Scout:
            return "Scout";
        case AccountData::Mate::Jugg:
            return "Jugg";
        case AccountData::Mate::Mate6:
            return "Mate6";
    }
    return {};
}

std::string_view EnumName(AccountData::PlayerRating value) {
    // Indexed by the enumeration's value, so the order must match PlayerRating exactly; inserting
    // a rating means inserting its name at the same position.
    static constexpr std::string_view names[] = {
        "Skulls",           "SurvivalMatches",     "SurvivalMaxWave",   "PvPMatches",
        "PvEMatches",       "LoginSequenseLength", "LoginRewardSeason", "LastRewardDay",
        "SkullsDifficulty", "SkullsBoxesState",    "SkullsMultiplier",  "SkullsPvpWins",
        "SkullsMatches",    "SkullsSeasonLastDay", "SkullsX2Bonus",     "Count",
    };
    const auto v = static_cast<std::int32_t>(value);
    // Both bounds are tested before indexing: 10 gives "SkullsMultiplier", while -1 and 16 give an
    // empty view. Count itself, at 15, has a name.
    return v >= 0 && v < static_cast<std::int32_t>(std::size(names)) ? names[v] : std::string_view{};
}

// A switch matches by enumerator, so these names do not depend on the numeric values or their
// order, unlike the table above.
std::string_view EnumName(CashOperationType value) {
    switch (value) {
        case CashOperationType::UpgradeCards:
            return "UpgradeCards";
        case CashOperationType::DisassembleCard:
            return "DisassembleCard";
        case CashOperationType::UnlockUpgradeSlot:
            return "UnlockUpgradeSlot";
        case CashOperationType::CraftCard:
            return "CraftCard";
        case CashOperationType::Booster:
            return "Booster";
        case CashOperationType::CompleteMission:
            return "CompleteMission";
        case CashOperationType::ReviveHero:
            return "ReviveHero";
        case CashOperationType::UnlockAddon:
            return "UnlockAddon";
        case CashOperationType::UnlockArmor:
            return "UnlockArmor";
        case CashOperationType::ConvertCash:
            return "ConvertCash";
        case CashOperationType::MateLevelUp:
            return "MateLevelUp";
        case CashOperationType::FinishMateRest:
            return "FinishMateRest";
        case CashOperationType::DailyReward:
            return "DailyReward";
        case CashOperationType::PromoCode:
            return "PromoCode";
        case CashOperationType::FinishCoolDown:
            return "FinishCoolDown";
        case CashOperationType::RewardedVideo:
            return "RewardedVideo";
        case CashOperationType::SaveCard:
            return "SaveCard";
        case CashOperationType::IncrementRating:
            return "IncrementRating";
    }
    return {};
}

}  // namespace BrasskeepServer
