/*
 * Turns the doubles and 64-bit sums of the rating formulas into int, or throws. Round and Truncate
 * first get a whole double and pass it to Checked, which tests the range before it casts; Narrow
 * makes the same test on an integer. The two ratings travel along only to fill the error message.
 */
#include "account/rating_math.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace BrasskeepServer::RatingMath {

namespace {

[[noreturn]] void ThrowOutOfRange(const std::string& value, int winnerRating, int loserRating) {
    throw std::domain_error("Rating delta " + value + " for winner rating " + std::to_string(winnerRating) +
                            " and loser rating " + std::to_string(loserRating) +
                            " is not a number of points an int holds");
}

std::string Text(double value) {
    if (std::isnan(value)) {
        return "nan";  // whatever its sign bit
    }
    std::ostringstream text;
    text << value;
    return text.str();
}

constexpr double INT_LOW = std::numeric_limits<int>::min();
constexpr double INT_HIGH = std::numeric_limits<int>::max();

int Checked(double whole, double value, int winnerRating, int loserRating) {
    // Both bounds are exact as doubles, and the cast must wait for this test because converting an
    // out-of-range double to int is undefined behaviour.
    if (!(whole >= INT_LOW && whole <= INT_HIGH)) {  // also false for NaN
        ThrowOutOfRange(Text(value), winnerRating, loserRating);
    }
    return static_cast<int>(whole);
}

}  // namespace

int Round(double value, int winnerRating, int loserRating) {
    double whole = std::round(value);  // halves away from zero
    // Half of such a value ends in .25 or .75, so the inner round never meets a tie: 2.5 becomes
    // 1.25, then 1, then 2.
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        whole = 2.0 * std::round(value / 2.0);
    }
    return Checked(whole, value, winnerRating, loserRating);
}

int Truncate(double value, int winnerRating, int loserRating) {
    return Checked(std::trunc(value), value, winnerRating, loserRating);
}

int Narrow(std::int64_t value, int winnerRating, int loserRating) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        ThrowOutOfRange(std::to_string(value), winnerRating, loserRating);
    }
    return static_cast<int>(value);
}

}  // namespace BrasskeepServer::RatingMath
