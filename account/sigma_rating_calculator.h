#pragma once
// The sigmoid rating rule of PvP matches: SigmaRatingCalculator over SigmaRating. The delta runs
// from maxRatingDelta (a far weaker winner) through ratingDeltaForEqualPlayers to minRatingDelta
// (a far stronger one); the calculator scales it by who the other side was and keeps the loser
// from dropping below the floor rating (GameParameters::pvpRatingSigmaMinRating). Every SigmaRating
// validates its config, so a calculator with a bad one throws "Bad params for SigmaRatingConfig"
// on its first use; a delta that is no int throws std::domain_error (rating_math.h).

#include <array>
#include <cstdint>

namespace BrasskeepServer {

struct SigmaRatingConfig {
    double curveKoeff = 0.003;
    std::int32_t minRatingDelta = 1;
    std::int32_t maxRatingDelta = 100;
    std::int32_t ratingDeltaForEqualPlayers = 10;
    std::int32_t minimalRating = 1000;

    // minRatingDelta <= ratingDeltaForEqualPlayers <= maxRatingDelta and a finite curveKoeff, else
    // throws std::invalid_argument "Bad params for SigmaRatingConfig".
    void validate() const;
};

class SigmaRating {
  public:
    explicit SigmaRating(SigmaRatingConfig config_);

    // {winner delta, loser delta}. A rating below minimalRating throws std::invalid_argument.
    std::array<int, 2> getRatingDeltas(int winnerRating, int looserRating) const;
    int calcRatingDeltaForWinner(int winnerRating, int looserRating) const;
    int calcRatingDeltaForLoser(int winnerRating, int looserRating) const;
    // y0 at x = 0, towards max as x falls and towards min as x grows.
    static double smartSigmoid(double k, double min, double max, double y0, double x);

    SigmaRatingConfig config;
};

struct SigmaRatingCalculatorConfig {
    SigmaRatingConfig sigmaConfig;
    double userWinTheBotKoeff = 0.5;
    double userLoseTheBotKoeff = 1.0;
    double userWinTheRealPlayerKoeff = 1.0;
    double userLooseTheRealPlayerKoeff = 0.5;
};

class SigmaRatingCalculator {
  public:
    // The config of the game parameters.
    SigmaRatingCalculator();
    explicit SigmaRatingCalculator(SigmaRatingCalculatorConfig config_) : config(config_) {}

    // GameParameters::pvpRatingSigmaMinRating, not the config's minimalRating.
    static int GetMinimalRating();
    // At least 1.
    int calcRatingDeltaForWinner(int winnerRating, int loserRating, bool loserIsBot) const;
    // At most -1, unless that would take the loser below the floor: then down to the floor (0 at it).
    int calcRatingDeltaForLoser(int winnerRating, int loserRating, bool winnerIsBot) const;

    SigmaRatingCalculatorConfig config;
};

}  // namespace BrasskeepServer
