/*
 * Checks the price, reward and health arithmetic of OperationsCalculator against numbers worked
 * out by hand. Much of that arithmetic reads static GameParameters fields and the card table
 * rather than arguments, so a test fills these first, calls the calculator and compares the
 * result. Prices and rewards come back as a Cash array of five slots, with credits first, parts
 * second and craft runes fourth. The parameters and cards are shared by the whole process, so the
 * fixture puts them back after each test.
 */
#include "account/operations_calculator.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/economy/craft_chances_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer {
namespace {

using GameData::CardData;
using GameData::CardsDB;
using GameData::GameParameters;
using Pack = OperationsCalculator::CashConversionPack;
using Cash = OperationsCalculator::Cash;

class OperationCosts : public ::testing::Test {
  protected:
    // Static parameters and cards outlive a test object. Without this, a price set by one test
    // would still hold in the next.
    void TearDown() override {
        GameParameters::ResetToDefaults();
        CardsDB().Clear();
    }
};

// A lesserCardId of 0 makes a base card. Any other value links the card to the one below it, and
// the disassembly test builds its upgrade chains from these links.
CardData Card(std::int32_t id, CardData::Rarity rarity, std::int32_t lesserCardId = 0) {
    CardData card = GameData::BattleTablesTest::MakeCard(id);
    card.rarity = rarity;
    card.lesserCardId = lesserCardId;
    return card;
}

TEST_F(OperationCosts, UnitHealthTakesTheTierAndTheCoefficientProductInSinglePrecision) {
    struct Case {
        std::int32_t base, level;
        float c1, c2;
        std::int32_t health;
    };
    // The rows fit (base + (level - 1) x c1 x tier) floored to a multiple of c2, with tier 2 at
    // levels 6 and 7 and tier 3 at 11 and 12. Row three: 100 + 6 x 10 x 2 = 220, and the multiple
    // of 3 below it is 219. Row five: 50 + 11 x 7.5 x 3 = 297.5, floored to 290. Levels 0 and -4
    // give the plain base and take nothing off it.
    const Case cases[] = {
        {100, 6, 1.5f, 5.0f, 115},
        {100, 7, 10.0f, 5.0f, 220},
        {100, 7, 10.0f, 3.0f, 219},
        {100, 0, 10.0f, 5.0f, 100},
        {50, 12, 7.5f, 10.0f, 290},
        {100, -4, 10.0f, 5.0f, 100},
        // 10 x 0.7f is 6.9999998807... and rounds to 7.0f in single precision; taken in double it
        // would stay below 7 and the health would floor to 20.
        {0, 11, 0.7f, 1.0f, 21},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OperationsCalculator::GetUnitHealth(c.base, c.level, c.c1, c.c2), c.health)
            << c.base << ", " << c.level << ", " << c.c1 << ", " << c.c2;
    }
    // A zero c2 leaves no multiple to floor to, so it is refused with an exception.
    EXPECT_THROW(OperationsCalculator::GetUnitHealth(100, 3, 1.0f, 0.0f), std::invalid_argument);
}

TEST_F(OperationCosts, DisassemblyYieldsRoundUpToFivesForBaseCardsAndTensOtherwise) {
    // Card 2 is one step above card 1, and card 5 is two steps above card 3 through card 4. Cards
    // 1, 3 and 6 have no lesser card and so round to fives.
    CardsDB::SetItems({Card(1, CardData::Rarity::Rare), Card(2, CardData::Rarity::Rare, 1),
                       Card(3, CardData::Rarity::Epic), Card(4, CardData::Rarity::Epic, 3),
                       Card(5, CardData::Rarity::Epic, 4), Card(6, CardData::Rarity::Common)});
    struct Case {
        std::int32_t coeff, decrease, card, count, parts;
    };
    // The rows fit a yield that doubles with every step up the chain and is then cut to the
    // decrease percentage. Card 2 at 70: 40 x 2 x 0.7 is about 56, giving 60. Card 5: 80 x 4 x
    // 0.49 is about 156.8, giving 160. Rounding comes before the count: one copy of card 6 gives
    // 7, rounded to 10, so three give 30, while 21 rounded once would give 25.
    const Case cases[] = {
        {10, 50, 1, 1, 40},  {10, 50, 2, 1, 40}, {10, 70, 2, 1, 60},  // 55.99... -> 55 -> 60
        {10, 70, 5, 1, 160},                                          // 156.79... -> 156 -> 160
        {7, 70, 6, 1, 10},   {7, 70, 6, 3, 30},
    };
    for (const Case& c : cases) {
        GameParameters::disassembleCardCoeff = c.coeff;
        GameParameters::disassembleCardCoeffDecrease = c.decrease;
        EXPECT_EQ(OperationsCalculator::GetDisassembleReward(c.card, c.count), (Cash{0, c.parts, 0, 0, 0}))
            << "card " << c.card << " coeff " << c.coeff << " decrease " << c.decrease;
    }
    EXPECT_THROW(OperationsCalculator::GetDisassembleReward(99, 1), std::out_of_range);
}

TEST_F(OperationCosts, InstantRestCostsByWholeMinutesLeftRaisedToThePowerOfTheFloatOnePointTwo) {
    // The clock is pinned so that the end time built here and the time left seen by the calculator
    // agree. With a running clock the 60'000 ms row could drop under a whole minute and cost 0.
    BrasskeepTest::ScopedClock clock(63'800'000'000'000);
    const std::int64_t now = clock.UtcMillis();
    struct Case {
        std::int32_t coeff, step;
        std::int64_t leftMillis;
        std::int32_t credits;
    };
    // The coefficient scales the minutes before the power is taken: 30 minutes at 20 cost the same
    // as 60 at 10. Here 60^1.2 is about 136.1, which rounds up to 140 for steps of 5 and 10 alike.
    // Scaling after the power would give 2 x 59.2 = 118.5, so 120. A rest that ended a minute ago
    // is free, not negative.
    const Case cases[] = {
        {10, 5, 60 * 60'000, 140},  {10, 5, 60'000, 5},        {10, 5, 59'000, 0},
        {10, 5, -60'000, 0},        {10, 3, 60 * 60'000, 140},  // a step below 5 is raised to 5
        {10, 10, 60 * 60'000, 140}, {20, 5, 30 * 60'000, 140},
    };
    for (const Case& c : cases) {
        GameParameters::instantRestPricesCoeff = c.coeff;
        GameParameters::instantRestPricesStep = c.step;
        EXPECT_EQ(OperationsCalculator::GetInstantRestPrice(3, now + c.leftMillis),
                  (Cash{c.credits, 0, 0, 0, 0}))
            << c.leftMillis << " ms, coeff " << c.coeff << ", step " << c.step;
    }
}

TEST_F(OperationCosts, ConversionPacksChargeThePriceAndGiveTheGainInOneArray) {
    GameParameters::craftRunesPack2Price = 300;
    GameParameters::craftRunesPack2Size = 12;
    GameParameters::boostersPack5Price = 900;
    GameParameters::boostersPack5Count = 20;
    GameParameters::reviveRunesPack1Price = 50;
    GameParameters::reviveRunesPack1Size = 2;
    // The gain stands in the cost as a negative amount, so subtracting this one array takes 300
    // credits and adds 12 craft runes. The reward array below holds the same gain as a positive
    // amount, without the price.
    EXPECT_EQ(OperationsCalculator::GetCashConversionPackCost(Pack::CraftRunesPack2),
              (Cash{300, 0, 0, -12, 0}));
    EXPECT_EQ(OperationsCalculator::GetCashConversionPackReward(Pack::CraftRunesPack2),
              (Cash{0, 0, 0, 12, 0}));
    EXPECT_EQ(OperationsCalculator::GetCashConversionPackSize(Pack::CraftRunesPack2), 12);
    EXPECT_EQ(OperationsCalculator::GetCashConversionPackSize(Pack::BoosterPack5), 20);
    EXPECT_EQ(OperationsCalculator::GetCashConversionPackSize(Pack::ReviveRunesPack1), 2);
    // EXPECT_THROW would check only the type, so the exception is caught by hand to compare its
    // text, which must name the numeric value of the pack.
    try {
        OperationsCalculator::GetCashConversionPack(static_cast<Pack>(11));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unhandled cash conversion pack: 11");
    }
}

TEST_F(OperationCosts, FixedPricesAndCounters) {
    GameParameters::armorUnlockPrice = 2500;
    GameParameters::skullsPvpWinsCost = 1000;
    GameParameters::skullsPvpWinsCountPerMatch = 3;
    EXPECT_EQ(OperationsCalculator::CreateCashArray(1, 2, 3, 4, 5), (Cash{1, 2, 3, 4, 5}));
    EXPECT_EQ(OperationsCalculator::GetReviveCost(), (Cash{0, 0, 1, 0, 0}));
    EXPECT_EQ(OperationsCalculator::GetArmorUnlockPrice(AccountTypes::ArmorType::PowerArmor),
              (Cash{0, 0, 0, 0, 0}));
    EXPECT_EQ(OperationsCalculator::GetArmorUnlockPrice(AccountTypes::ArmorType::Scout),
              (Cash{2500, 0, 0, 0, 0}));
    // Starts at -1 so that the expected 0 proves the call writes the counter change even for a
    // rating that costs nothing.
    std::int32_t delta = -1;
    EXPECT_EQ(OperationsCalculator::GetRatingCost(AccountData::PlayerRating::Skulls, delta),
              (Cash{0, 0, 0, 0, 0}));
    EXPECT_EQ(delta, 0);
    EXPECT_EQ(OperationsCalculator::GetRatingCost(AccountData::PlayerRating::SkullsPvpWins, delta),
              (Cash{1000, 0, 0, 0, 0}));
    EXPECT_EQ(delta, 3);
    EXPECT_EQ(OperationsCalculator::GetMateRestTime(9), 0);
}

TEST_F(OperationCosts, CraftCostsPartsByLevelAndARuneOnlyWhereCraftingCanFail) {
    BrasskeepTest::ScopedTables<GameData::CraftChancesDB> tables;
    GameParameters::craft3Cost = 75;
    // The record with id 2 can fail and the one with id 4 cannot. Level3 then costs a rune only
    // when the flag asks for one, while Booster costs none even with the flag set.
    for (const auto& [level, fail] : {std::pair{2, 100}, std::pair{4, 0}}) {
        GameData::CraftChanceData record;
        record.id = level;
        record.rarity0 = 1000;
        record.failChance = fail;
        BrasskeepTest::AddRecord<GameData::CraftChancesDB>(record);
    }
    EXPECT_EQ(OperationsCalculator::GetCraftCost(AccountUtils::CraftLevel::Level3, true),
              (Cash{0, 75, 0, 1, 0}));
    EXPECT_EQ(OperationsCalculator::GetCraftCost(AccountUtils::CraftLevel::Level3, false),
              (Cash{0, 75, 0, 0, 0}));
    EXPECT_EQ(OperationsCalculator::GetCraftCost(AccountUtils::CraftLevel::Booster, true),
              (Cash{0, 0, 0, 0, 0}));
}

TEST_F(OperationCosts, BrokenCardsOfEpicAndLegendaryRarityCanBeSaved) {
    CardsDB::SetItems({Card(1, CardData::Rarity::Epic), Card(2, CardData::Rarity::Legendary),
                       Card(3, CardData::Rarity::Rare)});
    GameParameters::upgradeCardCoeff = 6;
    EXPECT_EQ(OperationsCalculator::GetBrokenCardSaveCost(1), (Cash{0, 0, 1000, 0, 0}));
    EXPECT_EQ(OperationsCalculator::GetBrokenCardSaveCost(2), (Cash{0, 0, 5000, 0, 0}));
    EXPECT_EQ(OperationsCalculator::GetBrokenCardSaveCost(3), (Cash{0, 0, 0, 0, 0}));
    // Id 0 stands for no card: it costs nothing and cannot be saved, and no exception is raised,
    // unlike the unknown id 99 in the disassembly test.
    EXPECT_EQ(OperationsCalculator::GetBrokenCardSaveCost(0), (Cash{0, 0, 0, 0, 0}));
    EXPECT_FALSE(OperationsCalculator::IsBrokenCardCanBeSaved(0));
    EXPECT_TRUE(OperationsCalculator::IsBrokenCardCanBeSaved(2));
    // A Rare card counts four times the coefficient: 6 x 4 = 24 parts a copy, 48 for two. The
    // disassembly rows show the same factor, 40 parts at coefficient 10.
    EXPECT_EQ(OperationsCalculator::GetUpgradeReward(*CardsDB::Get(3), 2), (Cash{0, 48, 0, 0, 0}));
}

// GetRage accepts a pointer to this local type, so it is a template, and maxHealth is all a unit
// needs to have for it.
struct Unit {
    std::int32_t maxHealth;
};

TEST_F(OperationCosts, RageIsTheDamageShareOfTheRageHealth) {
    // Half of 200 health is a rage health of 100, so 25 damage is a 25 percent share. A unit with
    // no health would make that a division by zero, and the result is 0 instead.
    GameParameters::rageHealthPercent = 50;
    const Unit unit{200};
    EXPECT_FLOAT_EQ(OperationsCalculator::GetRage(&unit, 25), 25.0f);
    const Unit dead{0};
    EXPECT_EQ(OperationsCalculator::GetRage(&dead, 25), 0.0f);
    // The cast gives the null pointer a type from which the template argument can be deduced.
    EXPECT_EQ(OperationsCalculator::GetRage(static_cast<const Unit*>(nullptr), 25), 0.0f);
}

}  // namespace
}  // namespace BrasskeepServer
