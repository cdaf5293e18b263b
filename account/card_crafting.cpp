// Crafting and the card caches of AccountUtils, the bot card lookups, and the lowest rarity of a
// craft level (AccountGameUtils).

#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "account/account_data.h"
#include "account/account_game_utils.h"
#include "account/account_utils.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/economy/craft_chances_db.h"
#include "foundation/gamedata/economy/craft_groups_db.h"

namespace BrasskeepServer {

using GameData::CardData;
using GameData::CardsDB;

namespace {

// Number of cumulative sums CreateCard walks, for rarities 0 to 3. LEGENDARY has the same value
// but is a rarity: the one that gets whatever the sums leave over.
constexpr std::int32_t RARITIES_WITH_SUMS = 4;
constexpr std::int32_t LEGENDARY = 4;
// Limit on the walk down a chain of lesser cards, so that a chain leading back to itself still
// ends.
constexpr int MAX_CHAIN_STEPS = 100;

// Cards above level 0 and cards with a negative craft group stay out of this cache, so CreateCard
// cannot draw them. A group gets an entry only when a card is added, so no list in the cache is
// empty.
void SortCardByRarity(const CardData& card, AccountUtils::CardsByRarity& cache) {
    if (card.level() > 0 || card.craftGroup < 0) {
        return;
    }
    cache[static_cast<std::int32_t>(card.rarity)][card.craftGroup].push_back(card.id);
}

void SortCardByArmor(const CardData& card, AccountUtils::CardsByArmor& cache) {
    if (!card.IsAvailableToPlayer()) {
        return;
    }
    for (std::size_t armor = 0; armor < card.armorCompatibility.size(); ++armor) {
        if (card.armorCompatibility[armor]) {
            // One card is listed under every armour it is compatible with. The key order of
            // armour, type, attack range and level must match the chain of lookups in
            // GetRandomCardForAi.
            cache[static_cast<std::int32_t>(armor)][static_cast<std::int32_t>(card.type)]
                 [static_cast<std::int32_t>(card.GetAttackRange())][card.level()]
                     .push_back(card.id);
        }
    }
}

}  // namespace

// Draws a rarity first, then one card of that rarity from the account's craft groups. Groups are
// weighted by their size, since the second draw counts cards and not groups.
std::int32_t AccountUtils::CreateCard(CraftLevel craftLevel, const AccountData& account,
                                      bool disableCommonGroup) {
    // Holding the shared pointer keeps this cache alive through the call, even if another thread
    // reloads or clears the caches meanwhile.
    const std::shared_ptr<const CardsByRarity> cache = GetCardsByRarityCache();
    const std::array<std::int32_t, 4>& sums = GameData::CraftChancesDB::Get(craftLevel).ToCalculatedArray();

    const int draw = GameUtils::Random(GameData::CraftChanceData::MAX_CHANCE);
    std::int32_t rarity = LEGENDARY;
    for (std::int32_t i = 0; i < RARITIES_WITH_SUMS; ++i) {
        // The sums are cumulative, so the first one above the draw decides. With sums 600, 850,
        // 950 and 990, a draw of 700 gives rarity 1, and a draw of 990 or more passes them all and
        // stays LEGENDARY.
        if (draw < sums[static_cast<std::size_t>(i)]) {
            rarity = i;
            break;
        }
    }
    // The common share of the draw goes to uncommon; nothing is drawn again.
    if (rarity == 0 && disableCommonGroup) {
        rarity = 1;
    }

    const auto byGroup = cache->find(rarity);
    if (byGroup == cache->end()) {
        throw std::out_of_range("No craftable card of rarity " + std::to_string(rarity) +
                                " in the cards cache");
    }
    const auto& groups = byGroup->second;
    std::int64_t total = 0;
    for (std::int32_t group : account.craftGroups) {
        // A group of the account may have no cards of this rarity; it adds nothing to the total
        // and is skipped again in the second loop.
        if (const auto it = groups.find(group); it != groups.end()) {
            total += static_cast<std::int64_t>(it->second.size());
        }
    }
    // The total is counted in 64 bits and capped because Random takes an int.
    int k =
        GameUtils::Random(static_cast<int>(std::min<std::int64_t>(total, std::numeric_limits<int>::max())));
    for (std::int32_t group : account.craftGroups) {
        const auto it = groups.find(group);
        if (it == groups.end()) {
            continue;
        }
        const auto count = static_cast<int>(it->second.size());
        // k runs across the groups as if their lists were joined. With groups of 3 and 5 cards, k
        // = 4 is past the first, becomes 1, and picks the second card of the second group.
        if (k < count) {
            return it->second[static_cast<std::size_t>(k)];
        }
        k -= count;
    }
    // Reached when no group covers k, as when none of the account's groups has a card of the drawn
    // rarity.
    throw std::runtime_error("Something went wrong while crafting card.");
}

// Only the rarity cache is tested, because a reload sets both caches together. An empty one counts
// as not loaded, so it is rebuilt on the next request.
void AccountUtils::CheckCardsAreLoaded() {
    bool loaded = false;
    {
        // The lock ends with this block because ReloadCardsCaches takes the same one.
        const std::lock_guard lock(_cardsCacheLock);
        loaded = _cardsByRarity && !_cardsByRarity->empty();
    }
    if (!loaded) {
        ReloadCardsCaches();
    }
}

std::shared_ptr<const AccountUtils::CardsByRarity> AccountUtils::GetCardsByRarityCache() {
    CheckCardsAreLoaded();
    // The lock covers only the copying of the pointer. The caller then reads the map without it,
    // which works because a reload installs new maps rather than changing published ones.
    const std::lock_guard lock(_cardsCacheLock);
    return _cardsByRarity;
}

std::shared_ptr<const AccountUtils::CardsByArmor> AccountUtils::GetCardsByArmorCache() {
    CheckCardsAreLoaded();
    const std::lock_guard lock(_cardsCacheLock);
    return _cardsByArmor;
}

void AccountUtils::ReloadCardsCaches() {
    {
        const std::lock_guard lock(_cardsCacheLock);
        // Both maps are filled as locals and stored only at the end, so an exception while reading
        // the cards leaves the previous caches in place.
        auto byArmor = std::make_shared<CardsByArmor>();
        auto byRarity = std::make_shared<CardsByRarity>();
        for (const CardData& card : CardsDB::Iterator()) {
            SortCardByArmor(card, *byArmor);
            SortCardByRarity(card, *byRarity);
        }
        _cardsByRarity = std::move(byRarity);
        _cardsByArmor = std::move(byArmor);
    }
    Log::Debug("AccountUtils: reloaded cards caches.");
}

// Drops only the class's own references. Callers still holding a cache keep it, and the next
// getter call loads the caches again.
void AccountUtils::ClearCardsCaches() {
    const std::lock_guard lock(_cardsCacheLock);
    _cardsByRarity.reset();
    _cardsByArmor.reset();
}

// Picks a replacement with the same type, attack range and level that the armour can use. Any
// failure is logged and gives back the original card, so the bot still gets a card.
std::int32_t AccountUtils::GetRandomCardForAi(AccountTypes::ArmorType armor, const CardData& card) {
    try {
        const std::shared_ptr<const CardsByArmor> cache = GetCardsByArmorCache();
        // Each at() throws when its key is absent, which leads to the catch below. The reference
        // stays valid because cache is held for the whole block.
        const std::vector<std::int32_t>& candidates =
            cache->at(static_cast<std::int32_t>(armor))
                .at(static_cast<std::int32_t>(card.type))
                .at(static_cast<std::int32_t>(card.GetAttackRange()))
                .at(card.level());
        const std::vector<std::int32_t> kept = GetAvailableForBotCardsOnly(candidates);
        const int count = static_cast<int>(kept.size());
        const int i = GameUtils::Random(count);
        // When no candidate suits bots, count is 0 and the index test fails, so the original card
        // is returned.
        return i < count ? kept[static_cast<std::size_t>(i)] : card.id;
    } catch (const std::exception& e) {
        Log::Error(e);
        return card.id;
    }
}

std::vector<std::int32_t> AccountUtils::GetAvailableForBotCardsOnly(const std::vector<std::int32_t>& cards) {
    std::vector<std::int32_t> kept;
    for (std::int32_t id : cards) {
        if (IsAvailableForBot(id)) {
            kept.push_back(id);
        }
    }
    return kept;
}

// Availability is decided by the craft group of the lowest card in the chain, so all levels of one
// card get the same answer.
bool AccountUtils::IsAvailableForBot(std::int32_t cardId) {
    const std::int32_t baseId = GetMinimalLesserCardFor(cardId);
    // GetMinimalLesserCardFor can return 0 or an unknown id when the chain is broken, so the id is
    // checked again before the lookup.
    const CardsDB::Record base = baseId != 0 && CardsDB::Contains(baseId) ? CardsDB::Get(baseId) : nullptr;
    if (!base) {
        Log::Error("Bad card id: " + std::to_string(cardId) + ". Not found card in bk_data.cards");
        return false;
    }
    if (!GameData::CraftGroupsDB::Contains(base->craftGroup)) {
        Log::Error("Bad craft group id: " + std::to_string(base->craftGroup) +
                   ". Not found craft group bk_data.craft_groups. Card id: " + std::to_string(base->id));
        return false;
    }
    return GameData::CraftGroupsDB::Get(base->craftGroup).IsAvailableForBot();
}

// Follows lesserCardId down until a card has none. With 30 -> 20 -> 10 -> 0, the result for 30 is
// 10, and a card without a lesser one returns itself.
std::int32_t AccountUtils::GetMinimalLesserCardFor(std::int32_t cardId) {
    std::int32_t id = cardId;
    for (int step = 0; step < MAX_CHAIN_STEPS; ++step) {
        if (id == 0 || !CardsDB::Contains(id)) {
            Log::Error("Bad card id: " + std::to_string(id) + ". Not found card in bk_data.cards");
            // The bad id itself is returned rather than an exception thrown, so callers have to
            // check the result.
            return id;
        }
        const std::int32_t lesser = CardsDB::Get(id)->lesserCardId;
        if (lesser == 0) {
            return id;
        }
        id = lesser;
    }
    Log::Error("Bad card chain for card id: " + std::to_string(id) +
               ". Cycle!. Check lesser/greater card chain");
    return id;
}

// The chances here are one per rarity, not cumulative, so the first positive entry is the lowest
// rarity the level can give: {0, 0, 70, 25, 5} gives 2.
std::int32_t AccountGameUtils::GetMinimalCardRarity(AccountUtils::CraftLevel craftLevel) {
    const std::array<std::int32_t, 5>& chances = GameData::CraftChancesDB::Get(craftLevel).ToSimpleArray();
    for (std::size_t i = 0; i < chances.size(); ++i) {
        if (chances[i] > 0) {
            return static_cast<std::int32_t>(i);
        }
    }
    // With no positive chance at all the answer is LEGENDARY, the same rarity CreateCard keeps
    // when no sum exceeds the draw.
    return LEGENDARY;
}

}  // namespace BrasskeepServer
