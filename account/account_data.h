#pragma once
// AccountData: the player's account. Design note.
//
// One record serves the server's authoritative account, the authorization answer on the wire and
// the offline "account" file. The wire form comes from the field table (account_data.cpp); the file
// has a layout of its own with ten versions (account_data_file.h), because older files must stay
// readable. Members absent on a fresh account (name, cash, matesData, an empty deck slot) are
// std::optional so "not set" survives both forms. The small rules that need only the record live
// here; those that need game-data tables are in account_data_tables.cpp; the account rules that
// change it are AccountUtils (account_utils.h).
//
// The account lives on the main thread. The lobby learns of cash changes through the one
// cash-changed listener it installs and removes itself (SetCashChangedListener).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "account/cash_operation_type.h"
#include "account/mate_config.h"
#include "foundation/gamedata/battle/account_types.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/upgrade_data.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/class_info.h"
#include "foundation/serializer/ordered_map.h"

namespace BrasskeepServer {

namespace GameData {
class MissionData;
class PvpGroupData;
class UpgradeSlotData;
}  // namespace GameData

class AccountData final : public Serializable {
    BK_SERIALIZABLE()

  public:
    static constexpr std::int32_t PREFS_SIZE = 48;
    static constexpr std::int32_t COMPANIONS_COUNT = 6;
    static constexpr std::int32_t VERSION = 10;

    // Shared with the card and unit records, which store them.
    using ArmorType = AccountTypes::ArmorType;
    using PlayerUnits = AccountTypes::PlayerUnits;
    enum class Mate : std::int32_t { Mate1 = 0, Mate2 = 1, Mate3 = 2, Scout = 3, Jugg = 4, Mate6 = 5 };
    enum class PlayerRating : std::int32_t {
        Skulls = 0,
        SurvivalMatches = 1,
        SurvivalMaxWave = 2,
        PvPMatches = 3,
        PvEMatches = 4,
        LoginSequenseLength = 5,
        LoginRewardSeason = 6,
        LastRewardDay = 7,
        SkullsDifficulty = 8,
        SkullsBoxesState = 9,
        SkullsMultiplier = 10,
        SkullsPvpWins = 11,
        SkullsMatches = 12,
        SkullsSeasonLastDay = 13,
        SkullsX2Bonus = 14,
        Count = 15,
    };
    // The number of names of ArmorType and Mate.
    static constexpr std::int32_t ARMORS_COUNT = 3;
    static constexpr std::int32_t MATES_COUNT = 6;

    // In a header of its own, so the battle units can take it.
    using MateConfig = BrasskeepServer::MateConfig;

    class AccountCard final : public Serializable {
        BK_SERIALIZABLE()

      public:
        AccountCard() = default;
        AccountCard(std::int32_t cardId_, std::int32_t count_) : cardId(cardId_), count(count_) {}
        std::int32_t cardId = 0;
        std::int32_t count = 0;
        bool operator==(const AccountCard& o) const;
    };

    class DeckCard final : public Serializable {
        BK_SERIALIZABLE()

      public:
        DeckCard() = default;
        DeckCard(std::int32_t cardId_, std::int32_t count_) : cardId(cardId_), count(count_) {}
        std::int32_t cardId = 0;
        std::int32_t count = 0;
        bool operator==(const DeckCard& o) const;
    };

    class AccountDeck final : public Serializable {
        BK_SERIALIZABLE()

      public:
        std::vector<DeckCard> cards;

        std::int32_t GetCardsCount() const;
        // Each entry's card repeated by its count, in list order; a card the cards table lacks
        // throws the table's exception.
        std::vector<GameData::CardsDB::Record> ToCardsList() const;
        std::vector<std::int32_t> ToCardsIdsList() const;
        // Card id to total count; entries with the same id add up. Ordered by first appearance.
        OrderedMap<std::int32_t, std::int32_t> ToCardsDictionary() const;
        bool operator==(const AccountDeck& o) const;
    };

    // One upgrade slot the player has opened; travels in answers, not in the account file.
    class UnlockedUpgradeSlot final : public Serializable {
        BK_SERIALIZABLE()

      public:
        GameData::UpgradeData::TargetType targetType = GameData::UpgradeData::TargetType::HeroPowerArmor;
        std::int32_t slotIndex = 0;

        // One byte of target type, then the slot index.
        void Read(BinaryReader& reader);
        void Write(BinaryWriter& writer) const;
    };

    // Fields in declaration order; the wire codes are in the field table.
    std::int32_t id = 0;
    std::optional<std::string> name;
    std::int32_t level = 0;
    std::int32_t heroExperience = 0;
    bool isOssyanAddonPurchased = false;
    std::int32_t savedMissionId = 0;
    // Credits, parts, revive runes, craft runes, boosters; five long once set.
    std::optional<std::vector<std::int32_t>> cash;
    // Indexed by Mate.
    std::optional<std::vector<MateConfig>> matesData;
    std::vector<std::int32_t> completedChallenges;
    std::vector<std::int32_t> upgrades;
    OrderedMap<std::int32_t, AccountCard> cardsOwned;
    // Indexed by ArmorType; an empty slot means the armour is locked.
    std::vector<std::optional<AccountDeck>> decks = std::vector<std::optional<AccountDeck>>(ARMORS_COUNT);
    std::vector<std::int32_t> randomMissions;
    std::vector<std::uint8_t> prefs = std::vector<std::uint8_t>(PREFS_SIZE);
    std::vector<PlayerUnits> selectedMates;
    ArmorType selectedArmor = ArmorType::PowerArmor;
    bool facebookVisited = false;
    bool twitterVisited = false;
    std::int32_t daysInGame = 0;
    std::int32_t lastVisit = 0;
    std::int32_t pvpRating = 0;
    std::string registrationDate;
    std::vector<std::int32_t> extraMates;
    // Indexed by PlayerRating.
    std::vector<std::int32_t> ratings =
        std::vector<std::int32_t>(static_cast<std::size_t>(PlayerRating::Count));
    std::int32_t paymentsCount = 0;
    bool isTesterAccount = false;
    // Not on the wire:
    std::optional<std::string> login;
    std::int32_t legendaryLadderPlace = -1;
    std::vector<std::int32_t> craftGroups{0};
    bool payedUser = false;
    std::vector<std::int32_t> completedChallengesByMoney;

    AccountData() = default;
    // Reads the account file (account_data_file.h); no bytes give the defaults. A damaged or
    // truncated file throws and no account is made.
    explicit AccountData(BinaryReader& reader);
    // Writes the version-10 account file from the writer's end.
    void Write(BinaryWriter& writer) const;

    // Currency. The amounts hold one entry per kind, five at most taken.
    bool HasEnoughCash(std::span<const std::int32_t> cashAmmount) const;
    // Throws "Cash<i> became negative after operation!" for the first kind that would drop below
    // zero, and std::invalid_argument for a negative entry unless the operation is ConvertCash
    // (a conversion pack is signed: its gain negative); the account is unchanged then.
    void ChargeCash(std::span<const std::int32_t> cashAmmount, std::optional<CashOperationType> operationType,
                    std::int32_t missionId);
    void ChargeCash(std::span<const std::int32_t> cashAmmount);
    void AddCash(std::span<const std::int32_t> cashAmmount, std::optional<CashOperationType> operationType,
                 std::int32_t missionId);
    void AddCash(std::span<const std::int32_t> cashAmmount);
    void SetCash(std::span<const std::int32_t> cashAmmount);
    // The lobby's cash-changed notification; returns the listener it replaces. An empty function
    // removes it.
    static std::function<void()> SetCashChangedListener(std::function<void()> listener);

    // Cards and decks.
    const std::optional<AccountDeck>& GetDeck(ArmorType armorType) const;
    std::optional<AccountDeck>& GetDeck(ArmorType armorType);
    const AccountDeck* GetActiveDeck() const;
    AccountDeck* GetActiveDeck();
    // The most copies of the card that one present deck holds, every entry counted; the second
    // form leaves the deck at index deckId out.
    std::int32_t HowManyCardsUsed(std::int32_t cardId) const;
    std::int32_t HowManyCardsUsed(std::int32_t cardId, std::int32_t deckId) const;

    // Hero, armour and units.
    std::int32_t GetPlayerUnitDataId(PlayerUnits unit) const;
    // 0 to 6 give unit + 3; others throw "Unhandled player unit type: " + the name.
    static GameData::UpgradeData::TargetType GetUnitTargetType(PlayerUnits unit);
    GameData::UpgradeData::TargetType GetArmorUpgradeType() const {
        return GetArmorUpgradeType(selectedArmor);
    }
    // The target type of the same number; others throw "Unhandled armor type: " + the value.
    static GameData::UpgradeData::TargetType GetArmorUpgradeType(ArmorType selectedArmor);
    bool IsArmorUnlocked(ArmorType type) const;
    void SetArmorTypeUnlocked(ArmorType type);

    // Mates. matesData must be set.
    MateConfig& GetMateData(PlayerUnits selectedMate);
    MateConfig& GetMateData(Mate mate);
    const MateConfig& GetMateData(PlayerUnits selectedMate) const;
    const MateConfig& GetMateData(Mate mate) const;
    static bool IsMateType(PlayerUnits type);
    bool IsMateUnlocked(Mate mate) const;
    bool IsMateUnlocked(PlayerUnits mate) const;
    static ArmorType GetMateArmorType(Mate mate);
    static ArmorType GetMateArmorType(PlayerUnits mate);
    static PlayerUnits MateToPlayerUnit(Mate mate) {
        return static_cast<PlayerUnits>(static_cast<std::int32_t>(mate) + 1);
    }
    static std::int32_t MateToTarget(Mate mate) { return static_cast<std::int32_t>(mate) + 4; }

    // Upgrades.
    bool IsUpgradeSelected(std::int32_t upgradeId) const;
    bool IsUpgradeSlotUnlocked(std::int32_t upgradeId) const;
    // The first held upgrade in the same slot of the same target; -1 when none.
    std::int32_t GetSlotUpgrade(const GameData::UpgradeData& upgradeData) const;
    std::int32_t GetLevelOf(GameData::UpgradeData::TargetType type) const;
    static std::int32_t GetMaxLevelOf(GameData::UpgradeData::TargetType type);
    bool IsSuitable(const GameData::UpgradeSlotData& slotData,
                    GameData::UpgradeData::TargetType targetType) const;
    bool HasAvailableUpgradeSlots(GameData::UpgradeData::TargetType targetType) const;
    bool HasAvailableUpgradeSlots(const std::function<bool(const GameData::UpgradeData&)>& match) const;

    // Challenges and missions.
    bool IsChallengeCompleted(std::int32_t challengeId) const;
    bool IsChallengeCompletedByMoney(std::int32_t challengeId) const;
    // The quest event of the rules, read through its challenge flags (the rules sit above).
    template <class Quest>
    bool IsChallengeCompleted(const Quest& quest) const {
        return quest.IsChallenge() && !quest.IsVictoryQuest() && !quest.IsReusable() &&
               IsChallengeCompleted(quest.challengeId);
    }
    bool IsMissionAvailable(const GameData::MissionData& mission) const;
    bool IsMainCampaignCompleted() const { return false; }
    bool IsAddonAvailable() const { return false; }
    bool IsAddonCompleted() const { return false; }

    // Experience.
    bool IsHeroReachedMaxLevel() const;
    bool WillAccountLevelUp(std::int32_t xpAdded) const;
    void AddExperience(std::int32_t xp);

    // Preferences. key must lie in 0 to 47.
    void SetPref(std::int32_t key, std::uint8_t value);
    std::uint8_t GetPref(std::int32_t key) const;
    // The preference bytes when they changed since the last call (and clears the mark), else null.
    const std::vector<std::uint8_t>* GetPrefsIfChanged();
    bool IsPrefsChanged() const { return _isPrefsChanged; }

    // PvP standing.
    std::int32_t GetPvpRating() const { return pvpRating; }
    std::shared_ptr<const GameData::PvpGroupData> GetPvpGroup() const { return GetPvpGroup(pvpRating); }
    // The first group in table order whose required rating the rating reaches; none logs an error
    // and gives an empty group record.
    static std::shared_ptr<const GameData::PvpGroupData> GetPvpGroup(std::int32_t pvpRating);
    std::int32_t GetLeague() const;
    static std::int32_t GetPvpGroupRatingScoresCount(std::int32_t pvpRating);
    static bool IsLowPvpGroup(std::int32_t pvpRating);

    friend bool operator==(const AccountData& a, const AccountData& b);

  private:
    bool _isPrefsChanged = false;
};

namespace AccountTypes {
std::string_view EnumName(ArmorType value);
std::string_view EnumName(PlayerUnits value);
}  // namespace AccountTypes
std::string_view EnumName(AccountData::Mate value);
std::string_view EnumName(AccountData::PlayerRating value);
// The name, or the number for a value without one.
template <class E>
std::string EnumText(E value) {
    const std::string_view name = EnumName(value);
    return name.empty() ? std::to_string(static_cast<std::int32_t>(value)) : std::string(name);
}

}  // namespace BrasskeepServer
