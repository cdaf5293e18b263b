/*
 * Computes how many rating points a match moves, from the gap between the two ratings. SigmaRating
 * puts the gap through a two-part sigmoid and returns both deltas in whole points.
 * SigmaRatingCalculator picks one of them, scales it by a factor that depends on whether the
 * opponent was a bot, and then applies its own limits. Intermediate sums are held in 64 bits and
 * narrowed through RatingMath, which throws when a result does not fit.
 */
#include "account/sigma_rating_calculator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "account/rating_math.h"
#include "foundation/gamedata/framework/game_parameters.h"

namespace BrasskeepServer {

using GameData::GameParameters;

namespace {

constexpr double PER_MILLE = 0.001;

}  // namespace

void SigmaRatingConfig::validate() const {
    const bool ordered = minRatingDelta <= maxRatingDelta && minRatingDelta <= ratingDeltaForEqualPlayers &&
                         ratingDeltaForEqualPlayers <= maxRatingDelta;
    // A NaN or infinite coefficient would pass through exp into the deltas, so it is refused here.
    if (!ordered || !std::isfinite(curveKoeff)) {
        throw std::invalid_argument("Bad params for SigmaRatingConfig");
    }
}

SigmaRating::SigmaRating(SigmaRatingConfig config_) : config(config_) {
    config.validate();
}

// Two curves that meet at y0 when x is 0. With k 0.003, min 1, max 100 and y0 10, a winner 400
// points ahead gets 9 * 0.463 + 1, about 5.2, and one 400 points behind gets 90 * 0.537 + 10,
// about 58.3.
double SigmaRating::smartSigmoid(double k, double min, double max, double y0, double x) {
    if (x < 0) {
        return (max - y0) * (2.0 / (std::exp(k * x) + 1.0) - 1.0) + y0;
    }
    return (y0 - min) * 2.0 / (std::exp(k * x) + 1.0) + min;
}

std::array<int, 2> SigmaRating::getRatingDeltas(int winnerRating, int looserRating) const {
    if (winnerRating < config.minimalRating || looserRating < config.minimalRating) {
        throw std::invalid_argument(
            "Bad params: winnerRating or looserRating is less than minimalRating. winnerRating:" +
            std::to_string(winnerRating) + "; looserRating: " + std::to_string(looserRating) +
            "; config.minimalRating: " + std::to_string(config.minimalRating));
    }
    // Subtracted in 64 bits because two int ratings of opposite sign can differ by more than an
    // int holds.
    const auto difference = static_cast<double>(std::int64_t{winnerRating} - looserRating);
    const double value = smartSigmoid(config.curveKoeff, config.minRatingDelta, config.maxRatingDelta,
                                      config.ratingDeltaForEqualPlayers, difference);
    // Adding 0.5 before truncating rounds a positive value to the nearest integer: 58.3 becomes
    // 58.8 and then 58. The result is kept in 64 bits so that negating it below cannot overflow,
    // even for the lowest int.
    const std::int64_t delta = RatingMath::Truncate(value + 0.5, winnerRating, looserRating);
    const std::int64_t win = std::max<std::int64_t>(config.minRatingDelta, delta);
    std::int64_t lose = std::min<std::int64_t>(-std::int64_t{config.minRatingDelta}, -delta);
    if (looserRating + lose < config.minRatingDelta) {
        lose = std::int64_t{config.minRatingDelta} - looserRating;
    }
    return {RatingMath::Narrow(win, winnerRating, looserRating),
            RatingMath::Narrow(lose, winnerRating, looserRating)};
}

int SigmaRating::calcRatingDeltaForWinner(int winnerRating, int looserRating) const {
    return getRatingDeltas(winnerRating, looserRating)[0];
}

int SigmaRating::calcRatingDeltaForLoser(int winnerRating, int looserRating) const {
    return getRatingDeltas(winnerRating, looserRating)[1];
}

// Copies the parameters once, turning thousandths into factors (500 becomes 0.5). Later parameter
// changes do not reach this object, whereas GetMinimalRating reads its parameter anew on each
// call.
SigmaRatingCalculator::SigmaRatingCalculator() {
    SigmaRatingConfig& sigma = config.sigmaConfig;
    sigma.curveKoeff = GameParameters::pvpRatingSigmaCurveKoeffX1000 * PER_MILLE;
    sigma.minimalRating = GameParameters::pvpRatingSigmaMinRating;
    sigma.minRatingDelta = GameParameters::pvpRatingSigmaMinRatingDelta;
    sigma.maxRatingDelta = GameParameters::pvpRatingSigmaMaxRatingDelta;
    sigma.ratingDeltaForEqualPlayers = GameParameters::pvpRatingSigmaRatingDeltaForEqualPlayers;
    config.userWinTheBotKoeff = GameParameters::pvpRatingUserWinTheBotKoeffX1000 * PER_MILLE;
    config.userLoseTheBotKoeff = GameParameters::pvpRatingUserLoseTheBotKoeffX1000 * PER_MILLE;
    config.userWinTheRealPlayerKoeff = GameParameters::pvpRatingUserWinTheRealPlayerKoeffX1000 * PER_MILLE;
    config.userLooseTheRealPlayerKoeff =
        GameParameters::pvpRatingUserLooseTheRealPlayerKoeffX1000 * PER_MILLE;
}

int SigmaRatingCalculator::GetMinimalRating() {
    return GameParameters::pvpRatingSigmaMinRating;
}

int SigmaRatingCalculator::calcRatingDeltaForWinner(int winnerRating, int loserRating,
                                                    bool loserIsBot) const {
    const int delta = SigmaRating(config.sigmaConfig).calcRatingDeltaForWinner(winnerRating, loserRating);
    const double koeff = loserIsBot ? config.userWinTheBotKoeff : config.userWinTheRealPlayerKoeff;
    // Halves go to the even neighbour, so a delta of 5 at factor 0.5 gives 2. A delta of 1 would
    // round to 0, and the max lifts it back to 1.
    return std::max(1, RatingMath::Round(delta * koeff, winnerRating, loserRating));
}

int SigmaRatingCalculator::calcRatingDeltaForLoser(int winnerRating, int loserRating,
                                                   bool winnerIsBot) const {
    const int delta = SigmaRating(config.sigmaConfig).calcRatingDeltaForLoser(winnerRating, loserRating);
    const double koeff = winnerIsBot ? config.userLoseTheBotKoeff : config.userLooseTheRealPlayerKoeff;
    // Mirrors the winner's rule with negative numbers: -5 at factor 0.5 gives -2, and -1 would
    // round to 0 but is held at -1.
    const int change = std::min(-1, RatingMath::Round(delta * koeff, winnerRating, loserRating));
    // Shortens the loss so that it ends exactly on the floor: with a floor of 1000, a loser at
    // 1003 and a change of -10 gets -3.
    if (std::int64_t{loserRating} + change < GetMinimalRating()) {
        return RatingMath::Narrow(std::int64_t{GetMinimalRating()} - loserRating, winnerRating, loserRating);
    }
    return change;
}

}  // namespace BrasskeepServer
