/*
 * Checks how many rating points a match moves, against worked tables. SigmaRating gives the raw
 * pair of deltas from a curve over the rating difference; SigmaRatingCalculator halves one side's
 * delta depending on whether the opponent is a bot, and holds the loser at the floor from
 * GameParameters. That floor is static state, so a test that changes it must reset it before it
 * ends.
 */
#include "account/sigma_rating_calculator.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

#include "foundation/gamedata/framework/game_parameters.h"
#include "tests/support/error_of.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ErrorOf;
using GameData::GameParameters;

constexpr int MAX_INT = std::numeric_limits<int>::max();
const std::string BAD_CONFIG = "Bad params for SigmaRatingConfig";

// A winner and a loser, the sigmoid's value, and the four deltas: the winner's against a real
// player and against a bot, the loser's against a real winner and against a bot.
struct Match {
    int winner, loser;
    double sigmoid;
    int winReal, winBot, loseReal, loseBot;
};

TEST(SigmaRating, DeltasForATableOfRatingPairsUnderTheGameParameters) {
    const SigmaRatingCalculator calculator;
    const SigmaRatingConfig& config = calculator.config.sigmaConfig;
    const Match matches[] = {
        {1000, 1000, 10.0, 10, 5, 0, 0},  // a loser at the floor loses nothing
        {1200, 1000, 7.378, 7, 4, 0, 0},  // 3.5 against a bot rounds up to the even 4
        {1000, 1200, 36.218, 36, 18, -18, -36},
        {1000, 2000, 91.463, 91, 46, -46, -91},  // 45.5 rounds up to 46, -45.5 down to -46
        {1100, 1005, 8.726, 9, 4, -4, -5},       // 4.5 rounds down to 4; 9 from 1005 would pass the floor
        {MAX_INT, 1000, 1.0, 1, 1, 0, 0},        // the difference would overflow an int
        {1000, MAX_INT, 100.0, 100, 50, -50, -100},
    };
    for (const Match& m : matches) {
        SCOPED_TRACE(std::to_string(m.winner) + " beats " + std::to_string(m.loser));
        // The expected values follow a tanh curve around 10, the delta for equal players: a lead
        // of 200 gives 10 - 9 * tanh(0.3) = 7.378, and a deficit of 200 gives 10 + 90 * tanh(0.3)
        // = 36.218.
        EXPECT_NEAR(SigmaRating::smartSigmoid(config.curveKoeff, config.minRatingDelta, config.maxRatingDelta,
                                              config.ratingDeltaForEqualPlayers,
                                              static_cast<double>(std::int64_t{m.winner} - m.loser)),
                    m.sigmoid, 0.001);
        // A winner gets the full delta against a real player and half against a bot; a loser gives
        // up half to a real winner and the full delta to a bot. 36.218 becomes 36, and half of it
        // 18. A winner's 1 stays 1 against a bot, although 0.5 would round to the even 0.
        EXPECT_EQ(calculator.calcRatingDeltaForWinner(m.winner, m.loser, false), m.winReal);
        EXPECT_EQ(calculator.calcRatingDeltaForWinner(m.winner, m.loser, true), m.winBot);
        EXPECT_EQ(calculator.calcRatingDeltaForLoser(m.winner, m.loser, false), m.loseReal);
        EXPECT_EQ(calculator.calcRatingDeltaForLoser(m.winner, m.loser, true), m.loseBot);
    }
}

TEST(SigmaRating, TheRawDeltasKeepTheLoserAboveTheSmallestDelta) {
    SigmaRatingConfig config;
    // Lets in ratings as low as 5, which a minimum of 1000 would refuse.
    config.minimalRating = 0;
    const SigmaRating rating(config);
    EXPECT_EQ(rating.getRatingDeltas(1000, 1000), (std::array<int, 2>{10, -10}));
    EXPECT_EQ(rating.getRatingDeltas(1000, 1200), (std::array<int, 2>{36, -36}));
    // 5 - 10 would pass minRatingDelta (1), not minimalRating: the loser keeps 1.
    EXPECT_EQ(rating.getRatingDeltas(5, 5), (std::array<int, 2>{10, -4}));
    EXPECT_EQ(rating.calcRatingDeltaForWinner(5, 5), 10);
    EXPECT_EQ(rating.calcRatingDeltaForLoser(5, 5), -4);
}

TEST(SigmaRating, TheFloorIsTheGameParameterNotTheConfigsMinimalRating) {
    SigmaRatingCalculatorConfig config;
    config.sigmaConfig.minimalRating = 500;
    const SigmaRatingCalculator calculator(config);
    // 1000 - 10 = 990 lies below the game parameter's 1000, so nothing is taken. The config's 500
    // only decides which ratings are let in, which is how 600 gets as far as the floor.
    EXPECT_EQ(calculator.calcRatingDeltaForLoser(1000, 1000, true), 0);
    EXPECT_EQ(calculator.calcRatingDeltaForLoser(600, 600, true), 400);  // lifted back up to 1000
    // Changed after the calculator was built: the floor is read at the call, so the same object
    // now lets 1000 fall to 990.
    GameParameters::pvpRatingSigmaMinRating = 900;
    EXPECT_EQ(SigmaRatingCalculator::GetMinimalRating(), 900);
    EXPECT_EQ(calculator.calcRatingDeltaForLoser(1000, 1000, true), -10);
    GameParameters::ResetToDefaults();
}

// One rating below the minimum is enough, be it the winner's or the loser's. The message is
// compared whole, with both ratings and the minimum in it.
TEST(SigmaRating, RatingsBelowTheMinimalRatingAreAnErrorNotAClamp) {
    const SigmaRatingCalculator calculator;
    EXPECT_EQ(ErrorOf([&] { calculator.calcRatingDeltaForWinner(999, 1200, false); }),
              "Bad params: winnerRating or looserRating is less than minimalRating. winnerRating:999; "
              "looserRating: 1200; config.minimalRating: 1000");
    EXPECT_EQ(ErrorOf([&] { calculator.calcRatingDeltaForLoser(1200, -5, true); }),
              "Bad params: winnerRating or looserRating is less than minimalRating. winnerRating:1200; "
              "looserRating: -5; config.minimalRating: 1000");
}

// Valid means minDelta <= equalDelta <= maxDelta, with equality allowed as in 7, 7, 7, and a
// finite curve.
TEST(SigmaRating, ValidateRefusesBoundsOutOfOrderAndACurveThatIsNoNumber) {
    struct Case {
        double curve;
        int minDelta, maxDelta, equalDelta;
        bool valid;
    };
    const Case cases[] = {
        {0.003, 1, 100, 10, true},
        {0.003, 7, 7, 7, true},
        {-0.003, 1, 100, 10, true},  // a falling curve is still a number
        {0.003, 101, 100, 100, false},
        {0.003, 1, 100, 0, false},
        {0.003, 1, 100, 101, false},
        {std::numeric_limits<double>::quiet_NaN(), 1, 100, 10, false},
        {std::numeric_limits<double>::infinity(), 1, 100, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.curve) + " " + std::to_string(c.minDelta) + ".." +
                     std::to_string(c.maxDelta) + " equal " + std::to_string(c.equalDelta));
        SigmaRatingCalculatorConfig config;
        config.sigmaConfig = {c.curve, c.minDelta, c.maxDelta, c.equalDelta, 1000};
        const std::string expected = c.valid ? "no error" : BAD_CONFIG;
        EXPECT_EQ(ErrorOf([&] { config.sigmaConfig.validate(); }), expected);
        EXPECT_EQ(ErrorOf([&] { SigmaRating{config.sigmaConfig}; }), expected);
        // The calculator keeps the config as given and refuses it on use.
        const SigmaRatingCalculator calculator(config);
        // 1200 and 1000 both meet this config's minimum of 1000, so an error here can come only
        // from the config.
        EXPECT_EQ(ErrorOf([&] { calculator.calcRatingDeltaForWinner(1200, 1000, false); }), expected);
        EXPECT_EQ(ErrorOf([&] { calculator.calcRatingDeltaForLoser(1200, 1000, true); }), expected);
    }
}

}  // namespace
}  // namespace BrasskeepServer
