#pragma once
// CardsDB: the table of all cards by id, hand-written with its own file (version byte 3). Design
// note.
//
// - One process-wide store, insertion-ordered (a repeated id replaces the card in place); table
//   objects hold nothing and only serve the loader through IDatabase.
// - Cards are handed out as shared_ptr<const CardData>: units, decks and actions keep them, and a
//   card handed out before a reload stays a valid object.
// - Load checks the upgrade chains for cycles; Link (after every table is loaded) checks them
//   again, points each card at its weapon and stores the chain queries' answers on each card.
// - Save validates every card before it writes the first byte.
// Main thread only; nothing is locked.

#include <cstdint>
#include <memory>
#include <ranges>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/framework/i_database.h"

namespace BrasskeepServer::GameData {

class CardsDB final : public IDatabase {
  public:
    static constexpr std::uint8_t VERSION = 3;
    using Record = std::shared_ptr<const CardData>;

    // Null for id 0; an id the table lacks throws RecordNotFoundException
    // "Requested card does not exits: " + id.
    static Record Get(std::int32_t id);
    // Null for an id the table lacks (a card a server event names, say), where Get throws.
    static Record Find(std::int32_t id);
    static bool Contains(std::int32_t id);
    static int Count();
    // Every card in the order added, as const CardData&.
    static auto Iterator() {
        return std::views::transform(
            Items().records, [](const std::shared_ptr<CardData>& c) -> const CardData& { return *c; });
    }
    // Checks the chains, links each card to its weapon and caches the chain queries.
    static void Link();
    // Empties the table, then stores each card under its id (a later one replaces an earlier one).
    static void SetItems(std::vector<CardData> cards);

    std::string GetTableName() const override { return "cards"; }
    void Clear() override;
    // One export row; the card is validated as it is built.
    void AddItem(const ValuesMap& map) override;
    // Version byte, count, every card; every card is validated before the first byte is written.
    void Save(BinaryWriter& writer) const override;
    // A wrong version byte logs "Reimport cards!\nCards data has wrong version: ..." and reads
    // nothing more; otherwise every card is added as read, then the chains are checked.
    void Load(BinaryReader& reader) override;
    std::string GetFileName() const override { return "Cards"; }

  private:
    struct Store {
        std::vector<std::shared_ptr<CardData>> records;
        std::unordered_map<std::int32_t, std::size_t> indexById;
    };
    static Store& Items();
    static void AddCard(std::shared_ptr<CardData> card);
    static void EnsureNoCyclesInCardChains();
};

}  // namespace BrasskeepServer::GameData
