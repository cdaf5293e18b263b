/*
 * Computes how many rating points a PvP match moves, in two layers. ELORating gives the exact
 * delta as a double: the gap between result and win probability, times a factor that depends on
 * rating. RatingCalculator supplies its config, scales matches against bots, then rounds and
 * enforces the minimum change. The loser's delta is negative, and applying either delta is left to
 * the caller.
 */
#include "account/rating_calculator.h"

#include <algorithm>
#include <cmath>

#include "account/rating_math.h"
#include "foundation/gamedata/framework/game_parameters.h"

namespace BrasskeepServer {

using GameData::GameParameters;

namespace {

// For the parameters ending in X1000, which hold thousandths: 500 means 0.5.
constexpr double PER_MILLE = 0.001;

}  // namespace

// Equal ratings give 0.5. With base 10 and normalizer 1000, an opponent 1000 points higher leaves
// 1 / 11, about 0.09.
double ELORating::calcWinProbability(int userRating, int opponentRating) const {
    const auto difference = static_cast<double>(std::int64_t{opponentRating} - userRating);
    return 1.0 / (std::pow(static_cast<double>(config.exponentBase),
                           difference / static_cast<double>(config.exponentNormalizer)) +
                  1.0);
}

// The end tests run before the division, so equal srcFrom and srcTo never divide by 0. The target
// range may fall: with the default config, rating 2000 is halfway from 30 to 5, giving 17.5.
double ELORating::interpolateWithClamp(double srcValue, double srcFrom, double srcTo, double dstFrom,
                                       double dstTo) {
    double f = 0.0;
    if (srcValue <= srcFrom) {
        f = 0.0;
    } else if (srcValue >= srcTo) {
        f = 1.0;
    } else {
        f = (srcValue - srcFrom) / (srcTo - srcFrom);
    }
    return dstFrom + (dstTo - dstFrom) * f;
}

double ELORating::calcInterpolatedKoeff(int rating) const {
    return interpolateWithClamp(
        rating, config.leftRatingThresholdForInterpolation, config.rightRatingThresholdForInterpolation,
        config.leftRatingValueForInterpolation, config.rightRatingValueForInterpolation);
}

// With the default config and both at 1000: (1 - 0.5) x 30 = 15. A win over a weaker opponent
// brings less.
double ELORating::calcRatingDeltaForWinner(int winnerRating, int loserRating) const {
    return (1.0 - calcWinProbability(winnerRating, loserRating)) * calcInterpolatedKoeff(winnerRating);
}

// The same match costs the loser -0.5 x 30 x 0.5 = -7.5.
double ELORating::calcRatingDeltaForLoser(int winnerRating, int loserRating) const {
    return (0.0 - calcWinProbability(loserRating, winnerRating)) * calcInterpolatedKoeff(winnerRating) *
           config.loseKoeff;
}

// Replaces every default of the config structs. The parameters are copied once, so a calculator
// built earlier doesn't follow later changes to them.
RatingCalculator::RatingCalculator() {
    ELORatingConfig& elo = config.eloConfig;
    elo.exponentBase = GameParameters::pvpRatingEloExponentBase;
    elo.exponentNormalizer = GameParameters::pvpRatingEloExponentNormalizer;
    elo.leftRatingThresholdForInterpolation = GameParameters::pvpRatingEloLeftRatingThresholdForInterpolation;
    elo.rightRatingThresholdForInterpolation =
        GameParameters::pvpRatingEloRightRatingThresholdForInterpolation;
    elo.leftRatingValueForInterpolation = GameParameters::pvpRatingEloLeftRatingValueForInterpolation;
    elo.rightRatingValueForInterpolation = GameParameters::pvpRatingEloRightRatingValueForInterpolation;
    elo.loseKoeff = GameParameters::pvpRatingEloLoseKoeffX1000 * PER_MILLE;
    config.userWinTheBotKoeff = GameParameters::pvpRatingUserWinTheBotKoeffX1000 * PER_MILLE;
    config.userLoseTheBotKoeff = GameParameters::pvpRatingUserLoseTheBotKoeffX1000 * PER_MILLE;
}

int RatingCalculator::calcRatingDeltaForWinner(int winnerRating, int loserRating, bool loserIsBot) const {
    double value = ELORating(config.eloConfig).calcRatingDeltaForWinner(winnerRating, loserRating);
    if (loserIsBot) {
        value *= config.userWinTheBotKoeff;
    }
    // The bot factor is applied before rounding and the minimum, so even a tiny scaled gain ends
    // as 1.
    return std::max(1, RatingMath::Round(value, winnerRating, loserRating));
}

int RatingCalculator::calcRatingDeltaForLoser(int winnerRating, int loserRating, bool winnerIsBot) const {
    double value = ELORating(config.eloConfig).calcRatingDeltaForLoser(winnerRating, loserRating);
    if (winnerIsBot) {
        value *= config.userLoseTheBotKoeff;
    }
    // The mirror of the winner's minimum: a loss that rounds to 0 still costs one point.
    return std::min(-1, RatingMath::Round(value, winnerRating, loserRating));
}

}  // namespace BrasskeepServer
