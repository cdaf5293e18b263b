#pragma once
// OperationsCalculator: the prices and yields of the account operations and two unit formulas of
// the battle rules, computed from the game parameters and tables; nothing is stored. The client
// charges some prices ahead of the server, so the float and double steps below are part of the
// rule: each is taken in the precision the formula names, in the order it names.

#include <cstdint>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "foundation/gamedata/battle/account_types.h"

namespace BrasskeepServer {

namespace GameData {
class CardData;
class UpgradeSlotData;
}  // namespace GameData

class OperationsCalculator {
  public:
    OperationsCalculator() = delete;

    static constexpr std::int32_t CASH_TYPES = 5;
    static constexpr std::int32_t INDEX_CREDITS = 0;
    static constexpr std::int32_t INDEX_PARTS = 1;
    static constexpr std::int32_t INDEX_REVIVE_RUNES = 2;
    static constexpr std::int32_t INDEX_CRAFT_RUNES = 3;
    static constexpr std::int32_t INDEX_BOOSTERS = 4;

    // The currency conversion packs of the convert-cash request.
    enum class CashConversionPack : std::int32_t {
        BoosterPack1 = 0,
        BoosterPack2 = 1,
        BoosterPack3 = 2,
        BoosterPack4 = 3,
        BoosterPack5 = 4,
        CraftRunesPack1 = 5,
        CraftRunesPack2 = 6,
        CraftRunesPack3 = 7,
        ReviveRunesPack1 = 8,
        ReviveRunesPack2 = 9,
        ReviveRunesPack3 = 10,
    };

    using Cash = std::vector<std::int32_t>;

    static Cash CreateCashArray(std::int32_t credits, std::int32_t parts, std::int32_t reviveRunes,
                                std::int32_t craftRunes, std::int32_t boosters);
    static std::int32_t GetCredits(const Cash& cash) { return cash.at(INDEX_CREDITS); }
    static std::int32_t GetParts(const Cash& cash) { return cash.at(INDEX_PARTS); }
    static std::int32_t GetReviveRunes(const Cash& cash) { return cash.at(INDEX_REVIVE_RUNES); }
    static std::int32_t GetCraftRunes(const Cash& cash) { return cash.at(INDEX_CRAFT_RUNES); }
    static std::int32_t GetBoosters(const Cash& cash) { return cash.at(INDEX_BOOSTERS); }

    static Cash GetReviveCost();
    static Cash GetCraftEnhancePrice();
    static Cash GetOpenBoosterPrice();
    static Cash GetAddonUnlockPrice();
    // Nothing for PowerArmor, which every account has.
    static Cash GetArmorUnlockPrice(AccountTypes::ArmorType type);
    static Cash GetUpgradeSlotCost(const GameData::UpgradeSlotData& slotData);
    static Cash GetMateLevelUpPrice(const AccountData& account, AccountData::Mate mate);
    static std::int32_t GetHeroXpToNextLevel(std::int32_t level);
    static std::int64_t GetMateRestTime(std::int32_t level);

    static Cash GetCraftCost(AccountUtils::CraftLevel craftLevel, bool useCraftEnhancer);
    // Parts for `count` copies: 2^rarity x coeff x 2^level x q^level (q the per-level decrease in
    // single precision, the product in double), cut to an integer and rounded up to a multiple of
    // 5 (base card) or 10.
    static Cash GetDisassembleReward(std::int32_t cardId, std::int32_t count);
    static Cash GetUpgradeReward(const GameData::CardData& card, std::int32_t count);
    static Cash GetBrokenCardSaveCost(std::int32_t cardId);
    static bool IsBrokenCardCanBeSaved(std::int32_t cardId);
    // Credits to end a mate's rest now, from the whole minutes left on the local game clock.
    static Cash GetInstantRestPrice(std::int32_t mateLevel, std::int64_t timeWhenRested);

    // A pack is signed: its price positive, its gain negative, so one charge does both. Other values
    // throw "Unhandled cash conversion pack: " + value.
    static Cash GetCashConversionPack(CashConversionPack pack);
    static Cash GetCashConversionPackReward(CashConversionPack pack);
    static std::int32_t GetCashConversionPackSize(CashConversionPack pack);
    static Cash GetCashConversionPackCost(CashConversionPack pack);

    static Cash GetRatingCost(AccountData::PlayerRating rating, std::int32_t& ratingDelta);

    // Rage from damage, in single precision; 0 without a unit or with a maximum health below 1.
    // `Unit` is the battle unit of the rules (its `maxHealth`).
    template <class Unit>
    static float GetRage(const Unit* unit, std::int32_t damage) {
        return unit == nullptr ? 0.0f : GetRage(static_cast<std::int32_t>(unit->maxHealth), damage);
    }
    static float GetRage(std::int32_t maxHealth, std::int32_t damage);
    // With L = max(1, unitLevel): floor(((floor(L / 5) + 1) x ((L - 1) x coeff1) + baseHealth) / coeff2)
    // x coeff2, where L / 5 and (L - 1) x coeff1 are single precision and the rest double.
    static std::int32_t GetUnitHealth(std::int32_t baseHealth, std::int32_t unitLevel, float coeff1,
                                      float coeff2);
};

std::string_view EnumName(OperationsCalculator::CashConversionPack value);

}  // namespace BrasskeepServer
