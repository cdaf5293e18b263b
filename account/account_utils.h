#pragma once
// AccountUtils: the static account rules shared by the local server, the real server and the
// client. Crafting and the card caches are in card_crafting.cpp, the rating counters and the
// level-up bonus in rating_counters.cpp, owned copies in owned_cards.cpp, the end-of-mission rules
// (rewards, resting mates, the test group) in mission_rewards.cpp, the daily rewards in
// daily_rewards.cpp.
//
// Storage hooks: a rule that changes the account takes optional callbacks through which the
// server's storage learns of each change as it is made; an empty one is skipped. A callback that
// throws stops the rule there, and what was changed before it stays.
//
// Granting a reward checks the reward against the account before the first change, so a reward
// that cannot be applied whole is refused and leaves the account as it was.
//
// Card caches: two lookup maps over the cards table, built together on first use and published
// under _cardsCacheLock as shared_ptr<const ...>. A published cache is never changed (a rebuild
// builds new maps aside and swaps the pointers under the lock), and every reader holds its own
// reference, so readers need no lock and a rebuild cannot pull a map from under one. Every touch
// of the two pointers happens under the lock, which makes first use from several threads at once
// free of data races: at worst two threads both build, and the later equal result is kept. The
// daily-reward cache follows the same rules under _dailyRewardsCacheLock.
//
// Taking a reward (TakeDailyReward, and the special mode's boxes) grants it and counts it as taken
// in one step: a failure anywhere in between puts the whole account back as it was.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "account/account_data.h"
#include "account/cash_and_cards_reward.h"
#include "account/cash_operation_type.h"
#include "foundation/core/wrapping_int.h"
#include "foundation/gamedata/battle/account_types.h"

namespace BrasskeepServer {

namespace GameData {
class CardData;
}

// The mission-completed event's reward, which the protocol above owns: xp and ratingChange, and the
// arrays cash, cards, completedChallenges and unlockedMissions, each an optional vector of int32.
template <class R>
concept MissionRewardRecord = requires(const R& r) {
    { r.xp } -> std::convertible_to<std::int32_t>;
    { r.ratingChange } -> std::convertible_to<std::int32_t>;
    { r.cash.has_value() } -> std::convertible_to<bool>;
    { r.cards.has_value() } -> std::convertible_to<bool>;
    { r.completedChallenges.has_value() } -> std::convertible_to<bool>;
    { r.unlockedMissions.has_value() } -> std::convertible_to<bool>;
};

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

    // The states of the special mode's reward boxes (skulls_mode_manager.h).
    enum class SkullBoxState : std::int32_t { NotAvailable = 0, Available = 1, Opened = 2, Count = 3 };

    // A reward taken from the table: its id and what it gave (nullopt when its lines add up to
    // nothing).
    struct TakenReward {
        std::int32_t rewardId = 0;
        std::optional<CashAndCardsReward> reward;
    };

    // Adds the level-up boosters to a mission reward when its experience levels the hero up; once
    // per reward. `Reward` is the mission-completed event's reward: `xp` and an optional `cash`.
    template <class Reward>
    static void CheckAccountLevelUp(const AccountData& account, Reward& reward);

    // Owned copies. An owned entry grows by count, or a new one is made.
    using OwnedCardHook = std::function<void(const AccountData::AccountCard&)>;
    static void AddAccountCard(AccountData& account, std::int32_t cardId, std::int32_t count,
                               const OwnedCardHook& dbModifyAccountCard = {},
                               const OwnedCardHook& dbAddAccountCard = {});

    // Cards, decks and the squad (owned_cards.cpp, card_decks.cpp, card_upgrades.cpp,
    // armor_and_mates.cpp). Each is the entry point of the lobby request of the same name, so every
    // id, count, armour, mate and slot it is given is checked against the tables and the account
    // before the first change: a refusal throws with its reason and leaves the account as it was.
    using CardCounts = OrderedMap<std::int32_t, std::int32_t>;
    using CashHook = std::function<void(CashOperationType)>;
    using AddChangeCardsHook = std::function<void(const std::vector<AccountData::AccountCard>& added,
                                                  const std::vector<AccountData::AccountCard>& changed)>;
    using DeckAddChangeHook = std::function<void(const AccountData::AccountDeck& deck,
                                                 const std::vector<AccountData::DeckCard>& added,
                                                 const std::vector<AccountData::DeckCard>& changed)>;
    using DeckHook = std::function<void(const AccountData::AccountDeck&)>;
    using UpgradeHook = std::function<void(std::int32_t upgradeId)>;
    using MateHook = std::function<void(AccountData::Mate)>;
    // Old upgrade id -> new upgrade id.
    using UpgradeReplacements = OrderedMap<std::int32_t, std::int32_t>;
    using ReplaceUpgradesHook = std::function<void(const UpgradeReplacements&)>;
    // One change list per armour in ArmorType order: card id with the signed change of its count.
    using DeckChanges = std::array<AccountData::AccountDeck, AccountData::ARMORS_COUNT>;

    // Grows or makes each entry; the storage hears once, also when nothing was added.
    static void AddAccountCards(AccountData& account, const CardCounts& cards,
                                const AddChangeCardsHook& dbAddChangeAccountCards = {});
    // Removes unused copies only: "Not enough unused cards!" when a deck would hold more than left.
    static void RemoveAccountCards(AccountData& account, std::int32_t cardId, std::int32_t count,
                                   const OwnedCardHook& dbModifyAccountCard = {});
    // Removes copies and takes them out of every deck that would hold more than are left.
    static DeckChanges RemoveAccountCards2(AccountData& account, std::int32_t cardId, std::int32_t count,
                                           const OwnedCardHook& dbModifyAccountCard = {});

    // Makes the armour's deck hold exactly deckCards: every card known, usable by the armour, owned
    // and within its copy limit, the whole no larger than maxDeckSize.
    static void ModifyDeck(AccountData& account, AccountData::ArmorType armorType,
                           const CardCounts& deckCards, const DeckAddChangeHook& dbDeckAddChangeCards = {});
    // Changes one card's copies in one deck by count; false (logged) when the result would be below
    // zero or above the owned copies, or the armour cannot use the card.
    static bool EditCardsInDeck(AccountData& account, std::int32_t cardId, std::int32_t count,
                                std::int32_t armorType);

    // Two unused copies into one of the greater card, upgradesCount times. No currency changes, so
    // dbModifyAccountCash is never called.
    static void UpgradeCard(AccountData& account, std::int32_t cardId, std::int32_t upgradesCount,
                            const OwnedCardHook& dbModifyAccountCard = {},
                            const OwnedCardHook& dbAddAccountCard = {},
                            const CashHook& dbModifyAccountCash = {});
    // The same from any copies; each deck that lost copies gets up to as many greater cards back.
    static DeckChanges UpgradeCard2(AccountData& account, std::int32_t cardId, std::int32_t upgradesCount,
                                    const OwnedCardHook& dbModifyAccountCard = {},
                                    const OwnedCardHook& dbAddAccountCard = {},
                                    const CashHook& dbModifyAccountCash = {});
    // Unused copies into parts.
    static void DissasembleCard(AccountData& account, std::int32_t cardId, std::int32_t cardsCount,
                                const OwnedCardHook& dbModifyAccountCard = {},
                                const CashHook& dbModifyAccountCash = {});
    // Whether every unlocked armour (or the one given) still has cards for a full deck afterwards.
    static bool CanUpgradeCard(const AccountData& account, std::int32_t cardId, std::int32_t upgradesCount);
    static bool CanUpgradeCard(const AccountData& account, std::int32_t cardId, std::int32_t upgradesCount,
                               AccountData::ArmorType armorType);
    // Tests the loss of one copy whatever the count.
    static bool CanDisassembleCard(const AccountData& account, std::int32_t cardId,
                                   std::int32_t disassembleCount);
    static bool CanDisassembleCard(const AccountData& account, std::int32_t cardId,
                                   std::int32_t disassembleCount, AccountData::ArmorType armorType);

    // A locked armour, for its price, with its free deck and starter copies.
    static void UnlockArmor(AccountData& account, AccountData::ArmorType armorType,
                            const CashHook& dbModifyAccountCash = {}, const DeckHook& dbCreateDeck = {},
                            const AddChangeCardsHook& dbAddChangeAccountCards = {},
                            const DeckAddChangeHook& dbDeckAddChangeCards = {});
    // A slot not yet open, for its price, holding upgradeId (an upgrade of that target and slot).
    static void UnlockUpgradeSlot(AccountData& account, GameData::UpgradeData::TargetType targetType,
                                  std::int32_t slotIndex, std::int32_t upgradeId,
                                  const CashHook& dbModifyAccountCash = {},
                                  const UpgradeHook& dbAddAccountUpgrade = {});
    // One level for its price; a non-zero upgradeId (of that mate, in a slot not yet open) is added.
    static void LevelUpMate(AccountData& account, AccountData::Mate mate, std::int32_t upgradeId,
                            const CashHook& dbModifyAccountCash = {}, const MateHook& dbMateLevelChanged = {},
                            const UpgradeHook& dbAddAccountUpgrade = {});
    // Puts each upgrade in place of the one its slot holds; the storage hears once.
    static void ApplyUpgrades(AccountData& account, const std::vector<std::int32_t>& upgradesIds,
                              const ReplaceUpgradesHook& dbReplaceUpgrades = {});
    // 2 + the highest slot index of each mate's upgrades, 1 for none; all -1 without an account.
    static std::array<std::int32_t, AccountData::MATES_COUNT> CalculateMatesLevelByUpgrades(
        const AccountData* account);

    struct MissionRewardStorage {
        OwnedCardHook dbModifyAccountCard;
        OwnedCardHook dbAddAccountCard;
        std::function<void(CashOperationType)> dbModifyAccountCash;
        std::function<void()> dbUpdateXp;
        // Once, with the challenge ids newly completed.
        std::function<void(const std::vector<std::int32_t>&)> dbChallengeCompleted;
        std::function<void(std::int32_t)> dbRandomMissionUnlocked;
        std::function<void()> dbUpdatePvpRating;
    };
    // A table reward (daily reward, reward by id, pending rewards, special mode, promo codes).
    struct TableRewardStorage {
        OwnedCardHook dbModifyAccountCard;
        OwnedCardHook dbAddAccountCard;
        std::function<void(CashOperationType)> dbModifyAccountCash;
        std::function<void(const AccountData&, std::int32_t)> dbModifyAccountCraftGroup;
        // Once, with the whole reward: a challenge the reward triggers reaches storage this way.
        std::function<void(const CashAndCardsReward&)> dbModifyAccountChallenges;
        std::function<void(const AccountData&, std::int32_t)> dbModifyAccountExtraMates;
    };

    // Applies a mission reward: experience, currency (booked as CompleteMission), one copy per
    // listed card, the challenges not yet completed, the unlocked random missions, the PvP rating.
    // A reward whose cash holds fewer than five amounts, or cash for an account without a wallet,
    // is refused before anything changes.
    template <MissionRewardRecord Reward>
    static void GrantReward(AccountData& account, const Reward& reward,
                            const MissionRewardStorage& storage = {}) {
        GrantMissionReward(account,
                           MissionRewardLines{reward.xp, Present(reward.cash), Present(reward.cards),
                                              Present(reward.completedChallenges),
                                              Present(reward.unlockedMissions), reward.ratingChange},
                           storage);
    }
    // An absent reward changes nothing.
    template <MissionRewardRecord Reward>
    static void GrantReward(AccountData& account, const std::optional<Reward>& reward,
                            const MissionRewardStorage& storage = {}) {
        if (reward) {
            GrantReward(account, *reward, storage);
        }
    }
    // Applies a table reward: currency (booked as CompleteMission whatever its source), cards,
    // craft groups, extra mates, the skull counters and its challenges, which count as completed
    // and as completed by money. Its level, xp and triggered challenge are not applied. Refused
    // before any change like a mission reward.
    static void GrantReward(AccountData& account, const CashAndCardsReward& reward,
                            const TableRewardStorage& storage = {});
    static void GrantReward(AccountData& account, const std::optional<CashAndCardsReward>& reward,
                            const TableRewardStorage& storage = {});

    // Daily rewards: seasons of days, each day a rewards-table id. The account keeps the next day
    // (LoginSequenseLength), the season (LoginRewardSeason) and the server day of the last reward
    // taken (LastRewardDay). Today is GameUtils::CurrentServerDay; a server clock before day 0 or
    // past the last int32 day throws std::out_of_range, so no day arithmetic can overflow.
    using DailyRewardsBySeason = std::vector<std::vector<std::int32_t>>;
    // Switched on by GameParameters::isDailyRewardAvailable and not yet taken today.
    static bool IsDailyRewardAvailable(const AccountData& account);
    // The reward id due today, or -1. May restart the account's season first.
    static std::int32_t GetCurrentDailyReward(AccountData& account);
    // After a missed day the season starts over. Counters that point outside the table (damaged,
    // or a table that has shrunk) start over too: at day 0 of the season, the season brought back
    // inside the table.
    static void CheckAccountLoginSequence(AccountData& account);
    // The reward ids of the account's season; empty when the season is not in the table.
    static std::vector<std::int32_t> GetCurrentDailyRewardsSeasonItems(const AccountData& account);
    // Counts today's reward as taken: the next day, at a season's end the next season, the last
    // season over again.
    static void OnDailyReward(AccountData& account);
    // The daily-reward request: the reward due today decided, granted and counted as taken, or
    // nullopt (nothing changed but a season restart) when none is due.
    static std::optional<TakenReward> TakeDailyReward(AccountData& account,
                                                      const TableRewardStorage& storage = {});
    // Season -> day -> reward id; 0 for a day no record fills. Built on first use.
    static std::shared_ptr<const DailyRewardsBySeason> GetDailyRewardsBySeason();
    // Rebuilds the cache from the daily-rewards table; a failure keeps the old one.
    static void ReloadDailyRewardCaches();
    // Drops the cache, so the next use builds it again (tests, and after the table changes).
    static void ClearDailyRewardCaches();

    // Sends the selected mates to rest from now (the local game clock) for their rest time. Entries
    // that are no mate (outside 1 to 6, such as None, which the account file keeps as 255) are
    // skipped; a mate the account has no data for throws before any mate is changed.
    static void RetireMates(AccountData& account, const std::function<void()>& dbMatesTired = {});

    // The account id modulo 10 with the id's sign; 0 without an account.
    static std::int32_t GetAccountABTestGroup(const AccountData* account);

  private:
    // A mission reward as the grant reads it; a null array is absent.
    struct MissionRewardLines {
        std::int32_t xp = 0;
        const std::vector<std::int32_t>* cash = nullptr;
        const std::vector<std::int32_t>* cards = nullptr;
        const std::vector<std::int32_t>* completedChallenges = nullptr;
        const std::vector<std::int32_t>* unlockedMissions = nullptr;
        std::int32_t ratingChange = 0;
    };
    static const std::vector<std::int32_t>* Present(const std::optional<std::vector<std::int32_t>>& list) {
        return list ? &*list : nullptr;
    }
    static void GrantMissionReward(AccountData& account, const MissionRewardLines& reward,
                                   const MissionRewardStorage& storage);
    static void AddRewardCards(AccountData& account, const std::vector<std::int32_t>& cards,
                               const OwnedCardHook& dbModifyAccountCard,
                               const OwnedCardHook& dbAddAccountCard);
    static void CheckRewardCash(const AccountData& account, const std::vector<std::int32_t>& cash);

    static bool WillLevelUp(const AccountData& account, std::int32_t xp);
    static std::int32_t LevelUpBoostersCount();
    static std::vector<std::int32_t> CreateCashArray(std::int32_t boosters);
    [[noreturn]] static void ThrowShortCash(std::size_t size);

    static void CheckCardsAreLoaded();
    static void CheckDailyRewardsAreLoaded();

    static inline std::mutex _cardsCacheLock;
    static inline std::shared_ptr<const CardsByRarity> _cardsByRarity;
    static inline std::shared_ptr<const CardsByArmor> _cardsByArmor;
    static inline std::mutex _dailyRewardsCacheLock;
    static inline std::shared_ptr<const DailyRewardsBySeason> _dailyRewardsBySeason;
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
