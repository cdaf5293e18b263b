#pragma once
// A deck: a fixed list of cards with an id. Unit templates name one per level band, battle units
// take their deck from it, upgrades insert one, and the account rules turn decks into card counts.

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/card_data.h"

namespace BrasskeepServer::GameData {

// A deck that names no card (card id 0).
class DeckDataException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class DeckData {
  public:
    DeckData() = default;
    // Each id is looked up in the cards table: an id it lacks throws there, and id 0 (no card)
    // throws DeckDataException, so every entry of a deck is a card.
    DeckData(std::int32_t id, std::span<const std::int32_t> cardIds);

    std::int32_t id = 0;
    bool isShuffle = false;                              // stored and written; no rule reads it
    std::vector<std::shared_ptr<const CardData>> cards;  // in deck order, repeats as repeated entries
    std::int32_t ArmorType = 0;                          // the deck id; no rule reads it
    std::string Name;                                    // "armor_type_<id>"; no rule reads it

    // Appends the card of that id (the export side builds decks row by row).
    void AddCard(std::int32_t cardId);
};

}  // namespace BrasskeepServer::GameData
