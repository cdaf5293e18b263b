/*
 * Keeps decks in order of arrival with an index by id, and derives card counts from them on
 * demand. Rows add one card at a time to a deck, while a file record brings a whole deck; both
 * pass through DeckRecord, which holds card ids where DeckData holds card records. Counts are
 * cached per deck, plus one merged set of free cards, under a mutex that covers the caches alone.
 * Clear drops the caches along with the decks they came from.
 */
#include "foundation/gamedata/campaign/decks_db.h"

#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "foundation/core/log.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/gamedata/framework/row_reader.h"
#include "foundation/io/record_io.h"

namespace BrasskeepServer::GameData {

namespace {

// A deck record holds at least its id, its flag and its card count.
constexpr std::size_t MIN_DECK_RECORD_SIZE = 4 + 1 + 4;

// The index maps a deck id to its position in records, so a deck must not be moved or removed
// without updating it.
struct DecksStore {
    std::vector<std::shared_ptr<DeckData>> records;
    std::unordered_map<std::int32_t, std::size_t> indexById;

    std::mutex cacheLock;  // guards both caches
    std::map<std::int32_t, DecksDB::SharedCardCounts> asAccountDecks;
    DecksDB::SharedCardCounts accountFreeCards;
};

DecksStore& Items() {
    static DecksStore store;
    return store;
}

// One deck as the file holds it; an export row holds one card of it.
struct DeckRecord {
    std::int32_t id = 0;
    bool isShuffle = false;
    std::vector<std::int32_t> cardIds;
};

// Shared by the card loop in Transfer and by AddItem, so a file entry and an export row use the
// same column name.
constexpr auto CARD_ID = [](auto& io, auto& cardId) { io.Value(cardId, {"card_id"}); };

// The order of the calls is the file layout. A deck of three cards takes 4 + 1 + 4 + 12 = 21
// bytes.
template <class IO>
void Transfer(IO& io, IoRecord<IO, DeckRecord>& deck) {
    io.Value(deck.id, {"deck_id"});
    io.Value(deck.isShuffle, {"shuffle"});
    const std::size_t cards = io.Count(deck.cardIds.size(), {}, sizeof(std::int32_t));
    io.Resize(cards, deck.cardIds);
    for (auto& cardId : deck.cardIds) {
        CARD_ID(io, cardId);
    }
}

// Stays silent on a missing id, unlike Get, because AddItem expects that for the first row of each
// deck.
DeckData* FindMutable(std::int32_t id) {
    const auto it = Items().indexById.find(id);
    return it == Items().indexById.end() ? nullptr : Items().records[it->second].get();
}

}  // namespace

DecksDB::Record DecksDB::Get(std::int32_t id) {
    const auto it = Items().indexById.find(id);
    if (it == Items().indexById.end()) {
        Log::Error("Requested deck data not found: " + std::to_string(id));
        return nullptr;
    }
    return Items().records[it->second];
}

bool DecksDB::Contains(std::int32_t id) {
    return Items().indexById.contains(id);
}

int DecksDB::Count() {
    return static_cast<int>(Items().records.size());
}

std::vector<DecksDB::Record> DecksDB::GetAll() {
    // Copies the pointers, not the decks, so the result stays usable after the store is cleared.
    return {Items().records.begin(), Items().records.end()};
}

DecksDB::CardCounts DecksDB::ConvertToAccountDeck(const DeckData& deck) {
    CardCounts counts;
    for (const auto& card : deck.cards) {
        // A card not yet counted starts from 0, so cards 5, 5, 9 become 5 with 2 copies and 9 with
        // 1.
        ++counts[card->id];
    }
    return counts;
}

// Counts plain ids without looking them up, so an id unknown to the cards table is counted too.
DecksDB::CardCounts DecksDB::ConvertToAccountDeck(std::span<const std::int32_t> cardIds) {
    CardCounts counts;
    for (const std::int32_t cardId : cardIds) {
        ++counts[cardId];
    }
    return counts;
}

DecksDB::SharedCardCounts DecksDB::GetAsAccountDeck(std::int32_t deckId) {
    const std::lock_guard lock(Items().cacheLock);
    // Inserts a null entry when the deck has no cached counts yet; the reference lets the code
    // below fill that same entry.
    SharedCardCounts& cached = Items().asAccountDecks[deckId];
    if (cached == nullptr) {
        const Record deck = Get(deckId);
        if (deck == nullptr) {
            // Takes the null placeholder out again before throwing, so a failed request leaves
            // nothing in the cache.
            Items().asAccountDecks.erase(deckId);
            throw std::out_of_range("Deck " + std::to_string(deckId) + " not found in DecksDB");
        }
        cached = std::make_shared<const CardCounts>(ConvertToAccountDeck(*deck));
    }
    return cached;
}

DecksDB::SharedCardCounts DecksDB::GetAccountFreeCards() {
    {
        const std::lock_guard lock(Items().cacheLock);
        if (Items().accountFreeCards != nullptr) {
            return Items().accountFreeCards;
        }
    }
    // Built outside the lock (GetAsAccountDeck takes it) and stored whole.
    CardCounts freeCards = *GetAsAccountDeck(GameParameters::freeDeckPowerArmor);
    for (const auto& [cardId, copies] : *GetAsAccountDeck(GameParameters::freeCardsDeckId)) {
        // Copies add up across the two decks: 2 in one and 1 in the other make 3.
        freeCards[cardId] += copies;
    }
    auto built = std::make_shared<const CardCounts>(std::move(freeCards));
    const std::lock_guard lock(Items().cacheLock);
    // Another thread may have stored its result while the lock was free. The first one stored is
    // kept, so callers share one object and the later copy is discarded.
    if (Items().accountFreeCards == nullptr) {
        Items().accountFreeCards = std::move(built);
    }
    return Items().accountFreeCards;
}

void DecksDB::SetItems(std::vector<DeckData> decks) {
    // Clear is a member function but works on the shared store, so a temporary table object is
    // enough to call it.
    DecksDB().Clear();
    for (DeckData& deck : decks) {
        Store(std::make_shared<DeckData>(std::move(deck)));
    }
}

void DecksDB::Store(std::shared_ptr<DeckData> deck) {
    DecksStore& items = Items();
    if (const auto it = items.indexById.find(deck->id); it != items.indexById.end()) {
        items.records[it->second] = std::move(deck);
    } else {
        // Must come before the append, while the size still equals the position the new deck will
        // get.
        items.indexById.emplace(deck->id, items.records.size());
        items.records.push_back(std::move(deck));
    }
}

void DecksDB::Clear() {
    DecksStore& items = Items();
    items.records.clear();
    items.indexById.clear();
    const std::lock_guard lock(items.cacheLock);
    // These counts were computed from the decks just removed; left in place, they would still be
    // returned after a reload.
    items.asAccountDecks.clear();
    items.accountFreeCards.reset();
}

void DecksDB::AddItem(const ValuesMap& map) {
    RowReader io(map);
    DeckRecord row;
    // Fills in the deck id and the shuffle flag; the row's single card is read separately below,
    // since the card list has no column of its own.
    Transfer(io, row);
    std::int32_t cardId = 0;
    CARD_ID(io, cardId);
    DeckData* deck = FindMutable(row.id);
    // Rows for deck 3 with cards 5, 5 and 9 create the deck once and append three entries in that
    // order. The shuffle flag comes from the first row, and later rows do not change it.
    if (deck == nullptr) {
        auto created = std::make_shared<DeckData>(row.id, std::span<const std::int32_t>{});
        created->isShuffle = row.isShuffle;
        // Taken before ownership moves to the store; the object does not move, so the pointer
        // still works for AddCard.
        deck = created.get();
        Store(std::move(created));
    }
    deck->AddCard(cardId);
}

void DecksDB::Save(BinaryWriter& writer) const {
    writer.WriteByte(VERSION);
    writer.WriteInt32(static_cast<std::int32_t>(Items().records.size()));
    RecordWriter io(writer, VERSION);
    for (const auto& deck : Items().records) {
        DeckRecord record{.id = deck->id, .isShuffle = deck->isShuffle, .cardIds = {}};
        for (const auto& card : deck->cards) {
            record.cardIds.push_back(card->id);
        }
        Transfer(io, record);
    }
}

void DecksDB::Load(BinaryReader& reader) {
    const std::uint8_t version = reader.ReadByte();
    if (version != VERSION) {
        Log::Error("Decks data has wrong version: " + std::to_string(version) +
                   ", expected: " + std::to_string(VERSION));
        return;
    }
    const std::int32_t count = reader.ReadInt32();
    // Tests the count before the loop starts: 100 decks ask for at least 900 bytes.
    reader.RequireElements(count, MIN_DECK_RECORD_SIZE);
    RecordReader io(reader, version);
    for (std::int32_t i = 0; i < count; ++i) {
        DeckRecord record;
        Transfer(io, record);
        // The constructor looks each id up in CardsDB, so the cards table has to be loaded before
        // the decks.
        auto deck = std::make_shared<DeckData>(record.id, record.cardIds);
        deck->isShuffle = record.isShuffle;
        Store(std::move(deck));
    }
}

}  // namespace BrasskeepServer::GameData
