#include "account/rating_calculator.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "account/rating_math.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "tests/support/error_of.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ErrorOf;
using GameData::GameParameters;

constexpr int MAX_INT = std::numeric_limits<int>::max();
constexpr int MIN_INT = std::numeric_limits<int>::min();

// A winner and a loser, and the four deltas: the winner's against a real player and against a
// bot, the loser's against a real winner and against a bot.
struct Match {
    int winner, loser;
    int winReal, winBot, loseReal, loseBot;
};

void ExpectDeltas(const RatingCalculator& calculator, const Match& m) {
    SCOPED_TRACE(std::to_string(m.winner) + " beats " + std::to_string(m.loser));
    EXPECT_EQ(calculator.calcRatingDeltaForWinner(m.winner, m.loser, false), m.winReal);
    EXPECT_EQ(calculator.calcRatingDeltaForWinner(m.winner, m.loser, true), m.winBot);
    EXPECT_EQ(calculator.calcRatingDeltaForLoser(m.winner, m.loser, false), m.loseReal);
    EXPECT_EQ(calculator.calcRatingDeltaForLoser(m.winner, m.loser, true), m.loseBot);
}

TEST(RatingRounding, HalvesGoToTheEvenNeighbour) {
    const double values[] = {2.5, 3.5, -7.5, -2.5, 0.5, 1.5, -0.5, 2.4999, 2.5001, -3.0};
    const int rounded[] = {2, 4, -8, -2, 0, 2, 0, 2, 3, -3};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(RatingMath::Round(values[i], 0, 0), rounded[i]) << values[i];
    }
}

TEST(EloRating, DeltasForATableOfRatingPairsUnderTheGameParameters) {
    const RatingCalculator calculator;
    const Match matches[] = {
        {1000, 1000, 15, 8, -8, -8},  // 7.5 against a bot rounds to 8, the loser's -7.5 to -8
        {1200, 1000, 11, 5, -5, -5},
        {1000, 1200, 18, 9, -9, -9},
        {3500, 3000, 1, 1, -1, -1},  // a far stronger winner: the bounds of +1 and -1
        {2000, 1000, 2, 1, -1, -1},
        {MAX_INT, MIN_INT, 1, 1, -1, -1},  // the difference would overflow an int
        {MIN_INT, MAX_INT, 30, 15, -15, -15},
        {1000, 0, 3, 1, -1, -1},  // no floor: a loser at 0 still loses
    };
    for (const Match& m : matches) {
        ExpectDeltas(calculator, m);
    }
}

TEST(EloRating, TheConfigsOwnBotFactorsAndTheGameParametersAreEachTakenAsGiven) {
    // 15 x 0.3 = 4.5 rounds down to the even 4; -7.5 x 2.0 = -15.
    ExpectDeltas(RatingCalculator(RatingCalculatorConfig{}), {1000, 1000, 15, 4, -8, -15});

    GameParameters::pvpRatingUserWinTheBotKoeffX1000 = 300;
    GameParameters::pvpRatingEloLoseKoeffX1000 = 1000;
    GameParameters::pvpRatingEloLeftRatingValueForInterpolation = 40;
    ExpectDeltas(RatingCalculator(), {1000, 1000, 20, 6, -20, -20});
    GameParameters::ResetToDefaults();
}

TEST(EloRating, AConfigThatMakesNoNumberIsAClearError) {
    RatingCalculatorConfig zeroNormalizer;
    zeroNormalizer.eloConfig.exponentNormalizer = 0;  // 0 / 0 for equal ratings
    RatingCalculatorConfig negativeBase;
    negativeBase.eloConfig.exponentBase = -10;
    RatingCalculatorConfig hugeFactor;
    hugeFactor.userWinTheBotKoeff = 1e300;
    const std::string notANumber =
        "Rating delta nan for winner rating 1000 and loser rating 1000 is not a number of points an int "
        "holds";
    EXPECT_EQ(ErrorOf([&] { RatingCalculator(zeroNormalizer).calcRatingDeltaForWinner(1000, 1000, false); }),
              notANumber);
    EXPECT_EQ(ErrorOf([&] { RatingCalculator(negativeBase).calcRatingDeltaForLoser(1000, 1100, false); }),
              "Rating delta nan for winner rating 1000 and loser rating 1100 is not a number of points an "
              "int holds");
    EXPECT_EQ(ErrorOf([&] { RatingCalculator(hugeFactor).calcRatingDeltaForWinner(1000, 1000, true); }),
              "Rating delta 1.5e+301 for winner rating 1000 and loser rating 1000 is not a number of points "
              "an int holds");
}

}  // namespace
}  // namespace BrasskeepServer
