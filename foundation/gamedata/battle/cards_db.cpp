/*
 * Keeps the cards in one static store, where a vector holds them in the order added and a map
 * turns an id into a position in that vector. Load, AddItem and SetItems fill it through AddCard.
 * Link comes after them, because it needs the complete chains and the weapon looks; cards added
 * later have no stored chain answers until it runs again.
 */
#include "foundation/gamedata/battle/cards_db.h"

#include <unordered_set>

#include "foundation/core/log.h"
#include "foundation/gamedata/battle/weapon_tables.h"
#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

namespace {

// Smallest record of the cards file: empty strings, no armour flags, no trigger.
constexpr std::size_t MIN_CARD_RECORD_SIZE = 116;

// Follows one link column, picked by the member pointer, until it reads 0. For 5 -> 6 -> 5 the set
// starts as {5}, 6 goes in, and the second 5 fails to insert, so it throws.
void CheckChain(const CardData& card, std::int32_t firstLink, std::int32_t CardData::*link,
                std::string_view column) {
    if (firstLink == 0) {
        return;
    }
    std::unordered_set<std::int32_t> visited{card.id};
    for (std::int32_t next = firstLink; next != 0;) {
        if (!visited.insert(next).second) {
            throw CardDataException("Bad card config #" + std::to_string(card.id) + ": detected cycle in " +
                                    std::string(column) + ". Check table bk_data.cards for whole card #" +
                                    std::to_string(card.id) + " chain");
        }
        // next is not 0 here, so Get returns a card or throws RecordNotFoundException for a link
        // to an absent id; it cannot return null.
        next = (*CardsDB::Get(next)).*link;
    }
}

}  // namespace

CardsDB::Store& CardsDB::Items() {
    static Store store;
    return store;
}

CardsDB::Record CardsDB::Get(std::int32_t id) {
    // 0 is the value that ends a chain, so it means "no card" and is not an error.
    if (id == 0) {
        return nullptr;
    }
    const auto it = Items().indexById.find(id);
    if (it == Items().indexById.end()) {
        throw RecordNotFoundException("Requested card does not exits: " + std::to_string(id));
    }
    return Items().records[it->second];
}

CardsDB::Record CardsDB::Find(std::int32_t id) {
    const auto it = Items().indexById.find(id);
    return it != Items().indexById.end() ? Items().records[it->second] : nullptr;
}

bool CardsDB::Contains(std::int32_t id) {
    return Items().indexById.contains(id);
}

int CardsDB::Count() {
    return static_cast<int>(Items().records.size());
}

void CardsDB::AddCard(std::shared_ptr<CardData> card) {
    Store& store = Items();
    const std::int32_t id = card->id;
    if (const auto it = store.indexById.find(id); it != store.indexById.end()) {
        // Reusing the slot keeps the other positions in indexById right. Holders of the replaced
        // card keep the old object.
        store.records[it->second] = std::move(card);
    } else {
        store.indexById.emplace(id, store.records.size());
        store.records.push_back(std::move(card));
    }
}

void CardsDB::EnsureNoCyclesInCardChains() {
    for (const std::shared_ptr<CardData>& card : Items().records) {
        CheckChain(*card, card->lesserCardId, &CardData::lesserCardId, "lesser_card_id");
        CheckChain(*card, card->greaterCardId, &CardData::greaterCardId, "greater_card_id");
    }
}

void CardsDB::Link() {
    EnsureNoCyclesInCardChains();
    for (const std::shared_ptr<CardData>& card : Items().records) {
        card->weapon = WeaponsVisualDB::GetWeaponData(card->weaponId);
        // On a repeated Link this drops the previous answers from every card before the first walk
        // below.
        card->chain_.reset();
    }
    // The chains are sound now, so every walk ends; the answers are computed before any is stored
    // so that each walk sees the table as loaded.
    std::vector<CardData::ChainCache> caches;
    caches.reserve(Items().records.size());
    for (const std::shared_ptr<CardData>& card : Items().records) {
        caches.push_back(card->WalkChain());
    }
    for (std::size_t i = 0; i < caches.size(); ++i) {
        Items().records[i]->chain_ = std::move(caches[i]);
    }
}

// The table is emptied first, so an invalid card throws with the cards before it already stored.
void CardsDB::SetItems(std::vector<CardData> cards) {
    Items() = Store{};
    for (CardData& card : cards) {
        card.Validate();
        AddCard(std::make_shared<CardData>(std::move(card)));
    }
}

void CardsDB::Clear() {
    Items() = Store{};
}

void CardsDB::AddItem(const ValuesMap& map) {
    AddCard(std::make_shared<CardData>(map));
}

void CardsDB::Save(BinaryWriter& writer) const {
    for (const std::shared_ptr<CardData>& card : Items().records) {
        card->Validate();
    }
    // A cycle or a dangling link throws here, while the writer is still untouched.
    EnsureNoCyclesInCardChains();
    writer.WriteByte(VERSION);
    writer.WriteInt32(static_cast<std::int32_t>(Items().records.size()));
    for (const std::shared_ptr<CardData>& card : Items().records) {
        card->WriteData(writer);
    }
}

void CardsDB::Load(BinaryReader& reader) {
    const std::uint8_t version = reader.ReadByte();
    if (version != VERSION) {
        Log::Error("Reimport cards!\nCards data has wrong version: " + std::to_string(version) +
                   ", expected: " + std::to_string(VERSION));
        // The table keeps what it held before the call.
        return;
    }
    const std::int32_t count = reader.ReadInt32();
    // Ten records, for example, need at least 1160 bytes left.
    reader.RequireElements(count, MIN_CARD_RECORD_SIZE);
    for (std::int32_t i = 0; i < count; ++i) {
        AddCard(std::make_shared<CardData>(reader));
    }
    // This waits for the whole file because a card may link to one stored after it.
    EnsureNoCyclesInCardChains();
}

}  // namespace BrasskeepServer::GameData
