/*
 * Builds a deck by turning card ids into shared card records in the given order. The constructor
 * and later additions both go through AddCard, so they reject the same ids.
 */
#include "foundation/gamedata/campaign/deck_data.h"

#include "foundation/gamedata/battle/cards_db.h"

namespace BrasskeepServer::GameData {

DeckData::DeckData(std::int32_t deckId, std::span<const std::int32_t> cardIds)
    : id(deckId), ArmorType(deckId), Name("armor_type_" + std::to_string(deckId)) {
    cards.reserve(cardIds.size());
    for (const std::int32_t cardId : cardIds) {
        AddCard(cardId);
    }
}

void DeckData::AddCard(std::int32_t cardId) {
    std::shared_ptr<const CardData> card = CardsDB::Get(cardId);
    // Tested before the append, so a refused id leaves the card list as it was.
    if (card == nullptr) {
        throw DeckDataException("Deck " + std::to_string(id) + " names card id " + std::to_string(cardId));
    }
    cards.push_back(std::move(card));
}

}  // namespace BrasskeepServer::GameData
