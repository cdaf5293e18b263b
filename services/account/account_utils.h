#pragma once
// AccountUtils: the static account rules shared by the local server, the real server and the
// client. Crafting and the card caches are in card_crafting.cpp, the rating counters and the
// level-up bonus in rating_counters.cpp.
//
// Card caches: two lookup maps over the cards table, built together on first use and published
// under _cardsCacheLock as shared_ptr<const ...>. A published cache is never changed (a rebuild
// builds new maps aside and swaps the pointers under the lock), and every reader holds its own
// reference, so readers need no lock and a rebuild cannot pull a map from under one. Every touch
// of the two pointers happens under the lock, which makes first use from several threads at once
// free of data races: at worst two threads both build, and the later equal result is kept.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/core/wrapping_int.h"
#include "foundation/gamedata/battle/account_types.h"
#include "services/account/cash_operation_type.h"

namespace BrasskeepServer {

namespace GameData {
class CardData;
}

class AccountData;

class AccountUtils {
  public:
    AccountUtils() = delete;

    enum class CraftLevel : std::int32_t { Level1 = 0, Level2 = 1, Level3 = 2, Level4 = 3, Booster = 4 };
    using CashOperationType = BrasskeepServer::CashOperationType;

    // rarity -> craft group -> base card ids, in cards-table order.
    using CardsByRarity = std::map<std::int32_t, std::map<std::int32_t, std::vector<std::int32_t>>>;
    // armour -> card type -> attack range -> card level -> card ids, in cards-table order.
    using CardsByArmor = std::map<
        std::int32_t,
        std::map<std::int32_t, std::map<std::int32_t, std::map<std::int32_t, std::vector<std::int32_t>>>>>;

    // A card crafted for the account (not added to it): one draw Random(1000) for the rarity, one
    // Random(n) among that rarity's base cards of the account's craft groups. Throws "Something
    // went wrong while crafting card." when there is none to pick.
    static std::int32_t CreateCard(CraftLevel craftLevel, const AccountData& account,
                                   bool disableCommonGroup);

    static std::shared_ptr<const CardsByRarity> GetCardsByRarityCache();
    static std::shared_ptr<const CardsByArmor> GetCardsByArmorCache();
    // Rebuilds both caches from the cards table; a failure keeps the old ones.
    static void ReloadCardsCaches();
    // Drops both caches, so the next use builds them again (tests, and after the cards change).
    static void ClearCardsCaches();

    // A random bot card of the same armour, kind, attack range and level; the given card's id when
    // there is none or a lookup fails (logged).
    static std::int32_t GetRandomCardForAi(AccountTypes::ArmorType armor, const GameData::CardData& card);
    static std::vector<std::int32_t> GetAvailableForBotCardsOnly(const std::vector<std::int32_t>& cards);
    // Whether the craft group of the card's base card is open to bots; false (logged) when the
    // card or the group is missing.
    static bool IsAvailableForBot(std::int32_t cardId);
    // The base card of the card's upgrade chain; at most 100 steps (a loop is logged).
    static std::int32_t GetMinimalLesserCardFor(std::int32_t cardId);

    // Rating counters, indexed by AccountData::PlayerRating; ids outside the array read as 0 and
    // change nothing.
    static std::int32_t GetAccountRating(const AccountData& account, std::int32_t ratingId);
    static void SetAccountRating(AccountData& account, std::int32_t ratingId, std::int32_t value);
    static void ChangeAccountRating(AccountData& account, std::int32_t ratingId, std::int32_t delta);

    // Adds the level-up boosters to a mission reward when its experience levels the hero up; once
    // per reward. `Reward` is the mission-completed event's reward: `xp` and an optional `cash`.
    template <class Reward>
    static void CheckAccountLevelUp(const AccountData& account, Reward& reward);

  private:
    static bool WillLevelUp(const AccountData& account, std::int32_t xp);
    static std::int32_t LevelUpBoostersCount();
    static std::vector<std::int32_t> CreateCashArray(std::int32_t boosters);
    [[noreturn]] static void ThrowShortCash(std::size_t size);

    static void CheckCardsAreLoaded();

    static inline std::mutex _cardsCacheLock;
    static inline std::shared_ptr<const CardsByRarity> _cardsByRarity;
    static inline std::shared_ptr<const CardsByArmor> _cardsByArmor;
};

template <class Reward>
void AccountUtils::CheckAccountLevelUp(const AccountData& account, Reward& reward) {
    if (!WillLevelUp(account, reward.xp)) {
        return;
    }
    constexpr std::size_t BOOSTERS = 4;
    if (!reward.cash) {
        reward.cash = CreateCashArray(LevelUpBoostersCount());
        return;
    }
    if (reward.cash->size() <= BOOSTERS) {
        ThrowShortCash(reward.cash->size());
    }
    std::int32_t& boosters = (*reward.cash)[BOOSTERS];
    boosters = WrappingAdd(boosters, LevelUpBoostersCount());
}

}  // namespace BrasskeepServer
