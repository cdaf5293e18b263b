/*
 * Prices and yields come back as five-entry vectors in the order credits, parts, revive runes,
 * craft runes, boosters, built through CreateCashArray or the credits-only helper Credits. Most
 * figures start from GameParameters or a table row read at call time, so no result is cached.
 * Integer products are taken in 64 bits and wrapped by Wrap, while floating-point results are
 * clamped to the int32 range before the cast. The conversion packs share one signed definition,
 * GetCashConversionPack, from which reward, size and cost are derived. The rage and unit health
 * formulas at the end return plain numbers instead.
 */
#include "account/operations_calculator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "foundation/core/game_utils.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/level_experience_db.h"
#include "foundation/gamedata/campaign/upgrade_slots_db.h"
#include "foundation/gamedata/economy/craft_chances_db.h"
#include "foundation/gamedata/framework/game_parameters.h"

namespace BrasskeepServer {

using GameData::CardData;
using GameData::GameParameters;
using Cash = OperationsCalculator::Cash;

namespace {

Cash Credits(std::int32_t credits) {
    return OperationsCalculator::CreateCashArray(credits, 0, 0, 0, 0);
}

// An integer product as the peer computes it: wrapped to 32 bits.
std::int32_t Wrap(std::int64_t value) {
    // The step through uint32 keeps just the low 32 bits, so 2147483648 becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Rounds toward positive infinity: with step 10, 23 becomes 30 and -23 becomes -20, since the
// remainder takes the sign of the value. A multiple is returned as it is. The step must not be 0.
std::int32_t RoundUpTo(std::int32_t value, std::int32_t step) {
    const std::int32_t rest = value % step;
    return rest == 0 ? value : Wrap(std::int64_t{value} - rest + (value > 0 ? step : 0));
}

}  // namespace

Cash OperationsCalculator::CreateCashArray(std::int32_t credits, std::int32_t parts, std::int32_t reviveRunes,
                                           std::int32_t craftRunes, std::int32_t boosters) {
    return {credits, parts, reviveRunes, craftRunes, boosters};
}

// Reviving, enhancing a craft and opening a booster each cost one unit of their own currency,
// fixed here and not read from the game parameters.
Cash OperationsCalculator::GetReviveCost() {
    return CreateCashArray(0, 0, 1, 0, 0);
}
Cash OperationsCalculator::GetCraftEnhancePrice() {
    return CreateCashArray(0, 0, 0, 1, 0);
}
Cash OperationsCalculator::GetOpenBoosterPrice() {
    return CreateCashArray(0, 0, 0, 0, 1);
}
Cash OperationsCalculator::GetAddonUnlockPrice() {
    return Credits(GameParameters::addonUnlockPrice);
}

Cash OperationsCalculator::GetArmorUnlockPrice(AccountTypes::ArmorType type) {
    return type == AccountTypes::ArmorType::PowerArmor ? Credits(0)
                                                       : Credits(GameParameters::armorUnlockPrice);
}

Cash OperationsCalculator::GetUpgradeSlotCost(const GameData::UpgradeSlotData& slotData) {
    return Credits(slotData.price);
}

// Linear in the mate's present level: level 3 with a coefficient of 100 costs 300 credits.
Cash OperationsCalculator::GetMateLevelUpPrice(const AccountData& account, AccountData::Mate mate) {
    return Credits(
        Wrap(std::int64_t{account.GetMateData(mate).level} * GameParameters::mateLevelUpPriceCoeff));
}

std::int32_t OperationsCalculator::GetHeroXpToNextLevel(std::int32_t level) {
    return GameData::LevelExperienceDB::GetExperienceToLevelUp(level);
}

std::int64_t OperationsCalculator::GetMateRestTime(std::int32_t) {
    return 0;
}

// Parts depend on the craft level alone; the craft rune is added on top when the enhancer is asked
// for and can make a difference.
Cash OperationsCalculator::GetCraftCost(AccountUtils::CraftLevel craftLevel, bool useCraftEnhancer) {
    std::int32_t parts = 0;
    switch (craftLevel) {
        case AccountUtils::CraftLevel::Level1:
            parts = GameParameters::craft1Cost;
            break;
        case AccountUtils::CraftLevel::Level2:
            parts = GameParameters::craft2Cost;
            break;
        case AccountUtils::CraftLevel::Level3:
            parts = GameParameters::craft3Cost;
            break;
        case AccountUtils::CraftLevel::Level4:
            parts = GameParameters::craft4Cost;
            break;
        // No parts for a booster craft, though the enhancer rune below can still apply.
        case AccountUtils::CraftLevel::Booster:
            parts = 0;
            break;
    }
    // With a fail chance of 0 the enhancer has nothing to improve, so the request is dropped and
    // no rune is charged. The chances table is read only when the enhancer was requested.
    const bool enhance = useCraftEnhancer && GameData::CraftChancesDB::Get(craftLevel).failChance != 0;
    return CreateCashArray(0, parts, 0, enhance ? 1 : 0, 0);
}

Cash OperationsCalculator::GetDisassembleReward(std::int32_t cardId, std::int32_t count) {
    const GameData::CardsDB::Record card = GameData::CardsDB::Get(cardId);
    // An unknown card stops the operation here, unlike in the two broken-card methods below, which
    // take it as a card that can't be saved.
    if (!card) {
        throw GameData::RecordNotFoundException("Requested card does not exits: " + std::to_string(cardId));
    }
    const int rarity = static_cast<int>(card->rarity);
    const int level = card->level();
    const float q = static_cast<float>(GameParameters::disassembleCardCoeffDecrease) / 100.0f;
    const double product = std::pow(2.0, rarity) * GameParameters::disassembleCardCoeff *
                           std::pow(2.0, level) * std::pow(static_cast<double>(q), level);
    // Out-of-range products saturate instead of being undefined.
    const double cut = std::trunc(std::clamp(product, -2147483648.0, 2147483647.0));
    // The fraction is already cut, which matters for the round-up: coefficient 25, rarity 0, level
    // 1 and a decrease parameter of 80 give about 40.0000006, because 0.8 is not exact in single
    // precision. Cut to 40 it stays 40; rounded up directly it would become 50.
    const std::int32_t v = RoundUpTo(static_cast<std::int32_t>(cut), level == 0 ? 5 : 10);
    // Rounding is done per copy, before the count: three copies worth 36 each at level 1 pay 3 x
    // 40 = 120, not 108 rounded to 110.
    return CreateCashArray(0, Wrap(std::int64_t{count} * v), 0, 0, 0);
}

// The shift doubles the coefficient for each rarity step: coefficient 5 at rarity 3 gives 40 parts
// per copy, so 80 for two copies. The card's level plays no part.
Cash OperationsCalculator::GetUpgradeReward(const CardData& card, std::int32_t count) {
    const std::int64_t perCopy = std::int64_t{GameParameters::upgradeCardCoeff}
                                 << static_cast<int>(card.rarity);
    return CreateCashArray(0, Wrap(count * perCopy), 0, 0, 0);
}

// The cost is in revive runes. Unknown cards and other rarities give all zeros, so a zero cost
// doesn't mean the card can be saved; IsBrokenCardCanBeSaved answers that, and both methods must
// keep naming the same rarities.
Cash OperationsCalculator::GetBrokenCardSaveCost(std::int32_t cardId) {
    const GameData::CardsDB::Record card = GameData::CardsDB::Get(cardId);
    std::int32_t runes = 0;
    if (card && card->rarity == CardData::Rarity::Legendary) {
        runes = GameParameters::saveLegendaryCardCost;
    } else if (card && card->rarity == CardData::Rarity::Epic) {
        runes = GameParameters::saveEpicCardCost;
    }
    return CreateCashArray(0, 0, runes, 0, 0);
}

bool OperationsCalculator::IsBrokenCardCanBeSaved(std::int32_t cardId) {
    const GameData::CardsDB::Record card = GameData::CardsDB::Get(cardId);
    return card && (card->rarity == CardData::Rarity::Epic || card->rarity == CardData::Rarity::Legendary);
}

// The price grows faster than the time left, then is rounded up to a step. With 30 minutes left,
// coefficient 10 and step 5: x = 30, 30^1.2 is about 59.2, and the next multiple of 5 is 60
// credits. The mate level has no influence.
Cash OperationsCalculator::GetInstantRestPrice(std::int32_t, std::int64_t timeWhenRested) {
    // The lower bound of 5 also keeps the division by the step below away from 0.
    const std::int32_t step = std::max(5, GameParameters::instantRestPricesStep);
    const std::int64_t minutes = (timeWhenRested - GameUtils::CurrentTime()) / 60'000;
    // Less than a full minute left, or a time already past, is free. Returning here also keeps a
    // negative base out of pow, which would give NaN for a fractional exponent.
    if (minutes <= 0) {
        return Credits(0);
    }
    const float x =
        static_cast<float>(minutes) * static_cast<float>(GameParameters::instantRestPricesCoeff) / 10.0f;
    // The exponent is the single-precision 1.2 widened to double, about 1.2000000477. Writing a
    // double 1.2 could move a price across a step.
    const double p = std::pow(static_cast<double>(x), static_cast<double>(1.2f));
    const double price = step * std::ceil(p / step);
    return Credits(static_cast<std::int32_t>(std::clamp(price, -2147483648.0, 2147483647.0)));
}

// For example, a booster pack with price 100 and count 3 is {100, 0, 0, 0, -3}.
Cash OperationsCalculator::GetCashConversionPack(CashConversionPack pack) {
    switch (pack) {
        case CashConversionPack::BoosterPack1:
            return CreateCashArray(GameParameters::boostersPack1Price, 0, 0, 0,
                                   -GameParameters::boostersPack1Count);
        case CashConversionPack::BoosterPack2:
            return CreateCashArray(GameParameters::boostersPack2Price, 0, 0, 0,
                                   -GameParameters::boostersPack2Count);
        case CashConversionPack::BoosterPack3:
            return CreateCashArray(GameParameters::boostersPack3Price, 0, 0, 0,
                                   -GameParameters::boostersPack3Count);
        case CashConversionPack::BoosterPack4:
            return CreateCashArray(GameParameters::boostersPack4Price, 0, 0, 0,
                                   -GameParameters::boostersPack4Count);
        case CashConversionPack::BoosterPack5:
            return CreateCashArray(GameParameters::boostersPack5Price, 0, 0, 0,
                                   -GameParameters::boostersPack5Count);
        case CashConversionPack::CraftRunesPack1:
            return CreateCashArray(GameParameters::craftRunesPack1Price, 0, 0,
                                   -GameParameters::craftRunesPack1Size, 0);
        case CashConversionPack::CraftRunesPack2:
            return CreateCashArray(GameParameters::craftRunesPack2Price, 0, 0,
                                   -GameParameters::craftRunesPack2Size, 0);
        case CashConversionPack::CraftRunesPack3:
            return CreateCashArray(GameParameters::craftRunesPack3Price, 0, 0,
                                   -GameParameters::craftRunesPack3Size, 0);
        case CashConversionPack::ReviveRunesPack1:
            return CreateCashArray(GameParameters::reviveRunesPack1Price, 0,
                                   -GameParameters::reviveRunesPack1Size, 0, 0);
        case CashConversionPack::ReviveRunesPack2:
            return CreateCashArray(GameParameters::reviveRunesPack2Price, 0,
                                   -GameParameters::reviveRunesPack2Size, 0, 0);
        case CashConversionPack::ReviveRunesPack3:
            return CreateCashArray(GameParameters::reviveRunesPack3Price, 0,
                                   -GameParameters::reviveRunesPack3Size, 0, 0);
    }
    // The switch has no default, so compilers can warn about a pack left out, and a number cast
    // from outside the enum ends up here.
    throw std::invalid_argument("Unhandled cash conversion pack: " + EnumText(pack));
}

// Keeps the gain and drops the price: {100, 0, 0, 0, -3} becomes {0, 0, 0, 0, 3}.
Cash OperationsCalculator::GetCashConversionPackReward(CashConversionPack pack) {
    Cash cash = GetCashConversionPack(pack);
    for (std::int32_t& amount : cash) {
        // Widened before the negation, as the lowest int32 has no positive counterpart in 32 bits.
        amount = amount < 0 ? Wrap(-std::int64_t{amount}) : 0;
    }
    return cash;
}

std::int32_t OperationsCalculator::GetCashConversionPackSize(CashConversionPack pack) {
    const Cash reward = GetCashConversionPackReward(pack);
    const auto v = static_cast<std::int32_t>(pack);
    // The bounds 4 and 7 follow the enum's numbering: 0 to 4 boosters, 5 to 7 craft runes, the
    // rest revive runes. A pack inserted in between must move them. Values outside the enum have
    // already thrown in the reward call.
    return v <= 4 ? reward[INDEX_BOOSTERS] : v <= 7 ? reward[INDEX_CRAFT_RUNES] : reward[INDEX_REVIVE_RUNES];
}

// Gives the whole signed pack, gain included. A caller that charges this must not add
// GetCashConversionPackReward as well, or the gain is granted twice.
Cash OperationsCalculator::GetCashConversionPackCost(CashConversionPack pack) {
    return GetCashConversionPack(pack);
}

// Just SkullsPvpWins has a price. ratingDelta is written on both paths, so the caller's old value
// never survives.
Cash OperationsCalculator::GetRatingCost(AccountData::PlayerRating rating, std::int32_t& ratingDelta) {
    if (rating == AccountData::PlayerRating::SkullsPvpWins) {
        ratingDelta = GameParameters::skullsPvpWinsCountPerMatch;
        return Credits(GameParameters::skullsPvpWinsCost);
    }
    ratingDelta = 0;
    return Credits(0);
}

// Rage reaches 100 when the damage equals rageHealthPercent of the maximum health: at 50 percent
// and 200 health, 50 damage gives 50. The result isn't capped at 100.
float OperationsCalculator::GetRage(std::int32_t maxHealth, std::int32_t damage) {
    if (maxHealth < 1) {
        return 0.0f;
    }
    return (static_cast<float>(damage) * 100.0f) /
           ((static_cast<float>(GameParameters::rageHealthPercent) / 100.0f) * static_cast<float>(maxHealth));
}

// Example with base 100, level 10, coeff1 2 and coeff2 5: tier 2, h = 3, m = 18, x = 154, and the
// multiple of 5 below it is 150. Levels under 1 count as 1, where growth is 0 and just the base is
// rounded down.
std::int32_t OperationsCalculator::GetUnitHealth(std::int32_t baseHealth, std::int32_t unitLevel,
                                                 float coeff1, float coeff2) {
    const std::int32_t level = std::max(1, unitLevel);
    // The tier rises every fifth level (4 gives 0, 5 gives 1) and multiplies all the growth so
    // far, so health jumps at those levels.
    const float tier = std::floor(static_cast<float>(level) / 5.0f);
    const float h = tier + 1.0f;
    const float m = static_cast<float>(std::int64_t{level} - 1) * coeff1;
    const double x = static_cast<double>(h) * static_cast<double>(m) + baseHealth;
    const double health = std::floor(x / coeff2) * coeff2;
    // A coeff2 of 0 yields NaN here. The test must come before the clamp, which lets NaN through
    // to a cast that is undefined for it.
    if (!std::isfinite(health)) {
        throw std::invalid_argument("Unit health is not a number: coeff2=" + std::to_string(coeff2));
    }
    return static_cast<std::int32_t>(std::trunc(std::clamp(health, -2147483648.0, 2147483647.0)));
}

// The table is indexed by the enum's number, so its order must match the declaration. A value
// outside it gives an empty view.
std::string_view EnumName(OperationsCalculator::CashConversionPack value) {
    static constexpr std::string_view names[] = {
        "BoosterPack1",     "BoosterPack2",     "BoosterPack3",     "BoosterPack4",
        "BoosterPack5",     "CraftRunesPack1",  "CraftRunesPack2",  "CraftRunesPack3",
        "ReviveRunesPack1", "ReviveRunesPack2", "ReviveRunesPack3",
    };
    const auto v = static_cast<std::int32_t>(value);
    return v >= 0 && v < static_cast<std::int32_t>(std::size(names)) ? names[v] : std::string_view{};
}

}  // namespace BrasskeepServer
