#pragma once
// The conversions of the rating rules from double to int. A result that is not a number or lies
// outside the int range (a bad config, ratings far outside any table) throws std::domain_error
// naming the match, instead of becoming an arbitrary int.

#include <cstdint>

namespace BrasskeepServer::RatingMath {

// To the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -7.5 -> -8), whatever
// the floating-point rounding mode.
int Round(double value, int winnerRating, int loserRating);
// Towards zero.
int Truncate(double value, int winnerRating, int loserRating);
int Narrow(std::int64_t value, int winnerRating, int loserRating);

}  // namespace BrasskeepServer::RatingMath
