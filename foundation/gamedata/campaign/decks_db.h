#pragma once
// DecksDB: the decks by id, hand-written with its own file (version byte 1). Design note.
//
// - One process-wide, insertion-ordered store of decks (a repeated id replaces the deck in place);
//   decks are handed out as shared_ptr<const DeckData> so a holder survives a reload.
// - Two caches of decks as card counts (card id -> copies, in deck order): one per deck, filled
//   under a lock because the account rules ask from any thread, and the free cards that come with
//   the PowerArmor armour (its free deck plus the free-cards deck). Clear drops both, so a reload
//   never serves the counts of the old decks. Both hand out shared_ptr: a count map handed out
//   before a clear stays valid and unchanged.
// - The file: byte version 1, int32 count, then per deck: int32 id, bool shuffle, int32 n and n
//   int32 card ids, described once for the reader, the writer and the export rows (one card of
//   a deck per row). A wrong version logs and leaves the table empty; a card id the cards table
//   lacks throws RecordNotFoundException.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "foundation/gamedata/campaign/deck_data.h"
#include "foundation/gamedata/framework/i_database.h"
#include "foundation/serializer/ordered_map.h"

namespace BrasskeepServer::GameData {

class DecksDB final : public IDatabase {
  public:
    static constexpr std::uint8_t VERSION = 1;
    using Record = std::shared_ptr<const DeckData>;
    // Card id -> copies, in the order the cards first appear.
    using CardCounts = OrderedMap<std::int32_t, std::int32_t>;
    using SharedCardCounts = std::shared_ptr<const CardCounts>;

    // Nullptr, after logging "Requested deck data not found: " + id, for an id the table lacks.
    static Record Get(std::int32_t id);
    static bool Contains(std::int32_t id);
    static int Count();
    // The decks in file order.
    static std::vector<Record> GetAll();

    // The deck's card counts, built once and shared: two calls give the same object. A missing
    // deck logs (see Get), then throws std::out_of_range; nothing is cached for it.
    static SharedCardCounts GetAsAccountDeck(std::int32_t deckId);
    static CardCounts ConvertToAccountDeck(std::span<const std::int32_t> cardIds);
    // The free deck of PowerArmor (game parameter freeDeckPowerArmor) with the free-cards deck
    // (freeCardsDeckId) added; built on first request after a load or clear.
    static SharedCardCounts GetAccountFreeCards();

    // Process-wide state for tests: the decks and both caches.
    static void SetItems(std::vector<DeckData> decks);

    std::string GetTableName() const override { return "decks_view"; }
    // Empties the table and drops both count caches.
    void Clear() override;
    // One (deck, card) row: "deck_id", "card_id", "shuffle" (only the first row's flag counts).
    void AddItem(const ValuesMap& map) override;
    void Save(BinaryWriter& writer) const override;
    void Load(BinaryReader& reader) override;
    std::string GetFileName() const override { return "Decks"; }

  private:
    static CardCounts ConvertToAccountDeck(const DeckData& deck);
    static void Store(std::shared_ptr<DeckData> deck);
};

}  // namespace BrasskeepServer::GameData
