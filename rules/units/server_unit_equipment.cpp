// ServerUnit: deck, equipment slots, ammo and the bookkeeping of a used card.

#include <limits>
#include <stdexcept>
#include <string>

#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "rules/units/upgrade_apply.h"

namespace BrasskeepServer {

namespace {

// Keeps a unit's deck as a vector whose front is the hand, and three equipment slots that each
// pair a shared card record with its own ammo count. Deck and slots do not feed each other here:
// drawing a card into a slot takes separate calls. The CanEquip family and CanReload only answer
// questions, and the equip methods do not consult them, so a caller asks first; Reload checks for
// itself. Using a card ends in CardUsed, which spends ammo and action points and raises the turn's
// counters. Random deck insertion runs only on the authoritative level, so a replica does not draw
// an order of its own.
constexpr int ACTION_MOVE = 2;
constexpr int ACTION_USE = 4;
constexpr int ACTION_RELOAD = 16;
constexpr int MAX_HANDS = 3;

// GetCardFromEquipment returns a reference, so its "no card" answer needs an object that outlives
// the call.
const ServerUnit::CardRecord NO_CARD;

}  // namespace

void ServerUnit::SetDeck(std::int32_t newDeckId) {
    deckId = newDeckId;
    _deck.clear();
    if (const GameData::DecksDB::Record deck = GameData::DecksDB::Get(newDeckId)) {
        // Copies the shared pointers, not the cards, so later inserts into this unit's deck leave
        // the table's list as it was.
        _deck.assign(deck->cards.begin(), deck->cards.end());
    }
}

// The argument must not be this unit's own deck, which is emptied before the argument is read. On
// a replica the deck stays empty afterwards.
void ServerUnit::SetCustomDeck(const std::vector<CardRecord>& deckCards) {
    deckId = PLAYER_DECK_ID;
    _deck.clear();
    InsertToDeckShuffled(deckCards);
}

void ServerUnit::InsertToDeckShuffled(const std::vector<CardRecord>& cards) {
    if (!_levelData->isServerSide) {
        return;  // the replica gets its deck from the authoritative side
    }
    for (const CardRecord& card : cards) {
        // The + 1 makes the end a valid position: with 2 cards in the deck the draw is 0, 1 or 2,
        // and 2 appends. An empty deck can only draw 0.
        const int position = GameUtils::Random(static_cast<int>(_deck.size()) + 1);
        _deck.insert(_deck.begin() + position, card);
    }
}

void ServerUnit::InsertUpgradeCardsToDeckShuffled(std::int32_t cardId, std::int32_t count,
                                                  std::int32_t upgradeLevel) {
    if (!_levelData->isServerSide) {
        return;
    }
    // Looked up once, so all the copies share one record.
    const CardRecord card = UpgradeApply::GetUpgradeCardForUnit(upgradeLevel, unitLevel, cardId);
    for (std::int32_t k = 0; k < count; ++k) {
        // The range grows with each copy but leaves out the end: a deck of 5 draws 0 to 4, then 0
        // to 5, and its last card stays last.
        const int position = GameUtils::Random(static_cast<int>(_deck.size()));
        _deck.insert(_deck.begin() + position, card);
    }
}

void ServerUnit::InsertCardToHand(std::int32_t cardId) {
    _deck.insert(_deck.begin(), GameData::CardsDB::Get(cardId));
}

const ServerUnit::CardRecord& ServerUnit::GetCardFromEquipment(int equipmentSlot) const {
    if (equipmentSlot < 0 || equipmentSlot >= EQUIPMENT_SIZE) {
        return NO_CARD;
    }
    return _equipment[static_cast<std::size_t>(equipmentSlot)].card;
}

bool ServerUnit::IsEquipped(const GameData::CardData* card) const {
    if (card == nullptr) {
        return false;
    }
    for (const EquipmentSlot& slot : _equipment) {
        // Compares record identity, not card ids: an equal card held in another record does not
        // match.
        if (slot.card.get() == card) {
            return true;
        }
    }
    return false;
}

bool ServerUnit::CanUseEquipment(int slotIndex) const {
    if (slotIndex < 0 || slotIndex >= EQUIPMENT_SIZE) {
        return false;
    }
    const EquipmentSlot& slot = _equipment[static_cast<std::size_t>(slotIndex)];
    return slot.HasCard() && (slot.card->InfiniteAmmo() || slot.ammoCapacity > 0);
}

void ServerUnit::EquipNormal(CardRecord card, int equipSlotId) {
    if (equipSlotId < 0 || equipSlotId >= EQUIPMENT_SIZE) {
        return;
    }
    EquipmentSlot& slot = _equipment[static_cast<std::size_t>(equipSlotId)];
    if (slot.HasCard()) {
        // Also drops the old weapon's improvement, which would otherwise carry over to the new
        // card.
        RemoveEquipment(equipSlotId);
    }
    // Must come before the move below, which leaves `card` null. A null card gives an empty slot
    // with 0 ammo.
    slot.ammoCapacity = card != nullptr ? card->ammoCapacity : 0;
    slot.card = std::move(card);
}

// Checks the slot index only; CanEquipWithReplaceWeaponImprovement tells whether the slot holds a
// weapon. An earlier improvement is replaced, and null clears it.
void ServerUnit::EquipWeaponImprovement(CardRecord card, int equipSlotId) {
    if (WrongEquipParams(equipSlotId)) {
        return;
    }
    _equipment[static_cast<std::size_t>(equipSlotId)].weaponImprovement = std::move(card);
}

void ServerUnit::RemoveEquipment(int equipSlotId) {
    if (equipSlotId < 0 || equipSlotId >= EQUIPMENT_SIZE) {
        return;
    }
    EquipmentSlot& slot = _equipment[static_cast<std::size_t>(equipSlotId)];
    // The ammo value left behind does no harm: CanUseEquipment and CanReload look for a card
    // first, and EquipNormal sets the ammo anew.
    if (slot.HasCard()) {
        slot.card = nullptr;
        slot.weaponImprovement = nullptr;
    }
}

void ServerUnit::DestroyEquipment() {
    bool destroyed = false;
    for (int k = 0; k < EQUIPMENT_SIZE; ++k) {
        const EquipmentSlot& slot = _equipment[static_cast<std::size_t>(k)];
        if (slot.HasCard() && !slot.card->isIndestructibleEquipment) {
            RemoveEquipment(k);
            destroyed = true;
        }
    }
    // Told after the loop, so listeners see the final slots and hear one call however many cards
    // went.
    if (destroyed) {
        NotifyListeners(&IUnitEventsListener::OnEquipmentDestroyed);
    }
}

// Empties the first slot holding this very record; a second slot with the same record keeps it.
// Unlike DestroyEquipment, no listener is told.
void ServerUnit::DestroyEquippedCard(const GameData::CardData* card) {
    if (card == nullptr) {
        return;
    }
    for (int k = 0; k < EQUIPMENT_SIZE; ++k) {
        if (_equipment[static_cast<std::size_t>(k)].card.get() == card) {
            RemoveEquipment(k);
            return;
        }
    }
}

bool ServerUnit::CanEquipWithReplaceWeaponImprovement(const GameData::CardData& card, int equipSlotId) const {
    // The index check stands first because it guards the array access below.
    if (WrongEquipParams(equipSlotId) || card.type != GameData::CardData::Type::EquipOnWeapon) {
        return false;
    }
    const EquipmentSlot& slot = _equipment[static_cast<std::size_t>(equipSlotId)];
    return slot.HasCard() && slot.card->IsWeapon();
}

// Ignores what the slots hold now and asks only whether the card could fit a unit with all its
// hands free.
bool ServerUnit::CanEquipWithReplaceNormal(const GameData::CardData& card, int equipSlotId) const {
    return !WrongEquipParams(equipSlotId) && card.IsEquip() && card.GetHandsCount() <= MAX_HANDS;
}

bool ServerUnit::CanEquipWithReplace(const GameData::CardData& card, int equipSlotId) const {
    return card.type == GameData::CardData::Type::EquipOnWeapon
               ? CanEquipWithReplaceWeaponImprovement(card, equipSlotId)
               : CanEquipWithReplaceNormal(card, equipSlotId);
}

bool ServerUnit::CanEquip(const GameData::CardData& card, int equipSlotId) const {
    if (!CanEquipWithReplace(card, equipSlotId)) {
        return false;
    }
    // An improvement goes onto a weapon already in the slot, so it needs no free slot or hands.
    if (card.type == GameData::CardData::Type::EquipOnWeapon) {
        return true;
    }
    int freeHands = MAX_HANDS;
    int freeSlots = EQUIPMENT_SIZE;
    for (int k = 0; k < EQUIPMENT_SIZE; ++k) {
        const EquipmentSlot& slot = _equipment[static_cast<std::size_t>(k)];
        // The target slot counts as free, since its card would be replaced. With a 2-hand card in
        // slot 0 and a 1-hand card in slot 1, another 2-hand card fits slot 0 (3 - 1 = 2 hands)
        // but not slot 2 (3 - 2 - 1 = 0).
        if (k != equipSlotId && slot.HasCard()) {
            freeHands -= slot.card->GetHandsCount();
            --freeSlots;
        }
    }
    return freeSlots > 0 && freeHands >= card.GetHandsCount();
}

bool ServerUnit::CanReload(int equipSlotId) const {
    if (WrongEquipParams(equipSlotId)) {
        return false;
    }
    const EquipmentSlot& slot = _equipment[static_cast<std::size_t>(equipSlotId)];
    return slot.HasCard() && slot.ammoCapacity < slot.card->ammoCapacity;
}

void ServerUnit::Reload(int equipSlotId) {
    // Fails for a full slot as well as an empty one; a bad index logs twice, once in
    // WrongEquipParams and once here.
    if (!CanReload(equipSlotId)) {
        Log::Error("Cant reload weapon!");
        return;
    }
    EquipmentSlot& slot = _equipment[static_cast<std::size_t>(equipSlotId)];
    slot.ammoCapacity = slot.card->ammoCapacity;
}

void ServerUnit::SpendAmmo(int equipSlotId) {
    if (WrongEquipParams(equipSlotId)) {
        return;
    }
    _equipment[static_cast<std::size_t>(equipSlotId)].SpendAmmo();
}

void ServerUnit::SetAmmo(int equipSlotId, std::int32_t ammo) {
    if (WrongEquipParams(equipSlotId)) {
        return;
    }
    // Taken as given, without a limit at the card's capacity.
    _equipment[static_cast<std::size_t>(equipSlotId)].ammoCapacity = ammo;
}

std::uint8_t ServerUnit::GetCardActionsForEquipmentSlot(int slotIndex) const {
    if (WrongEquipParams(slotIndex)) {
        return 0;
    }
    const EquipmentSlot& slot = _equipment[static_cast<std::size_t>(slotIndex)];
    if (!slot.HasCard()) {
        return 0;
    }
    if (slot.card->type == GameData::CardData::Type::Move) {
        return ACTION_MOVE;
    }
    if (!slot.card->IsUse()) {
        return 0;
    }
    // The values are separate bits, so adding combines them: with a capacity of 3, limited ammo of
    // 3 gives 4, ammo of 1 gives 20 and ammo of 0 gives 16.
    int actions = CanUseEquipment(slotIndex) ? ACTION_USE : 0;
    if (CanReload(slotIndex)) {
        actions += ACTION_RELOAD;
    }
    return static_cast<std::uint8_t>(actions);
}

bool ServerUnit::WrongEquipParams(int equipSlotId) const {
    if (equipSlotId < 0 || equipSlotId >= EQUIPMENT_SIZE) {
        Log::Error("Wrond equip params! slot: " + std::to_string(equipSlotId) +
                   ", unitId=" + std::to_string(id));
        return true;
    }
    return false;
}

void ServerUnit::CardUsed(int cardIndex, int action, int actionPoints) {
    // Runs before the index checks, so even a rejected index starts the damage total afresh.
    _totalDamageThisAction = 0;
    if (cardIndex >= EQUIPMENT_SIZE) {
        Log::Error("ServerUnit: CardUsed: cardIndex " + std::to_string(cardIndex) + " is out of bounds");
        return;
    }
    if (cardIndex < 0) {
        throw std::out_of_range("ServerUnit: CardUsed: cardIndex " + std::to_string(cardIndex) +
                                " is out of bounds");
    }
    // Other actions still pay their cost and count as a used card, but do not count as an attack.
    if (action == ACTION_USE) {
        SpendAmmo(cardIndex);
        ++_attacksThisTurn;
    }
    // A hostile cost of the smallest int32 has no negation; it is the largest refund instead.
    ChangeActionPoints(actionPoints == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max()
                                                                       : -actionPoints);
    // Raised after the points change, so a listener called by that change still reads the old
    // count.
    ++_usedCardsInCurrentTurn;
}

// Only announces the use and changes nothing on the unit. The event holds a plain pointer to it,
// valid because the level keeps its units for its whole life.
void ServerUnit::SendUnitUseCard(std::int32_t cardId, std::int32_t action) {
    _levelData->SendGameEvent(std::make_shared<GameEvents::GameUnitUseCardEvent>(
        GameEvents::GameEventType::UnitUseCard, this, cardId, action));
}

}  // namespace BrasskeepServer
