#pragma once
// The Elo-style rating rule of PvP matches: RatingCalculator over ELORating. Both sides' deltas
// use the factor at the winner's rating; a match against a bot scales them. The winner gains at
// least 1 and the loser loses at least 1, with no floor rating. Double precision throughout; the
// result is rounded halves to even (rating_math.h), and a delta that is no int (a config that
// makes NaN) throws std::domain_error.

#include <cstdint>

namespace BrasskeepServer {

struct ELORatingConfig {
    std::int32_t exponentBase = 10;
    std::int32_t exponentNormalizer = 1000;
    std::int32_t leftRatingThresholdForInterpolation = 1000;
    std::int32_t rightRatingThresholdForInterpolation = 3000;
    std::int32_t leftRatingValueForInterpolation = 30;
    std::int32_t rightRatingValueForInterpolation = 5;
    double loseKoeff = 0.5;
};

class ELORating {
  public:
    explicit ELORating(ELORatingConfig config_) : config(config_) {}

    // 1 / (base ^ ((opponent - user) / normalizer) + 1); the difference is taken in 64 bits.
    double calcWinProbability(int userRating, int opponentRating) const;
    // The left value up to the left threshold, the right value from the right one, linear between.
    double calcInterpolatedKoeff(int rating) const;
    double calcRatingDeltaForWinner(int winnerRating, int loserRating) const;
    double calcRatingDeltaForLoser(int winnerRating, int loserRating) const;
    static double interpolateWithClamp(double srcValue, double srcFrom, double srcTo, double dstFrom,
                                       double dstTo);

    ELORatingConfig config;
};

struct RatingCalculatorConfig {
    ELORatingConfig eloConfig;
    double userWinTheBotKoeff = 0.3;
    double userLoseTheBotKoeff = 2.0;
};

class RatingCalculator {
  public:
    static constexpr std::int32_t minRating = 1000;

    // The config of the game parameters.
    RatingCalculator();
    explicit RatingCalculator(RatingCalculatorConfig config_) : config(config_) {}

    static int GetMinimalRating() { return minRating; }
    // At least 1.
    int calcRatingDeltaForWinner(int winnerRating, int loserRating, bool loserIsBot) const;
    // At most -1.
    int calcRatingDeltaForLoser(int winnerRating, int loserRating, bool winnerIsBot) const;

    RatingCalculatorConfig config;
};

}  // namespace BrasskeepServer
