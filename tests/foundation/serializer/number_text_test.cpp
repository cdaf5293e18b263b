/*
 * Pins the exact text that SingleToString and DoubleToString give for chosen floats and doubles,
 * so a change in digits, exponent form or the names of special values shows up as a string
 * mismatch.
 */
#include "foundation/serializer/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace BrasskeepServer {
namespace {

TEST(NumberText, PrintsShortestRoundTripWithThePlatformsExponentForm) {
    // The last plain forms are 1234567 and 0.0001; 1e7 and 1e-5 already take an exponent, written
    // with its sign and at least two digits. Negative zero keeps its minus.
    const std::vector<std::pair<float, std::string>> singles = {
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {-2.0f, "-2"},
        {1234567.0f, "1234567"},
        {1e7f, "1E+07"},
        {1.5e7f, "1.5E+07"},
        {0.0001f, "0.0001"},
        {1e-5f, "1E-05"},
        {-0.0f, "-0"},
        {0.0f, "0"},
        {1.0f / 3, "0.33333334"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
    };
    for (const auto& [v, text] : singles) {
        EXPECT_EQ(SingleToString(v), text);
    }
    const std::vector<std::pair<double, std::string>> doubles = {
        {0.1, "0.1"},           {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},        {1.0 / 3, "0.3333333333333333"},
        {2.5e-300, "2.5E-300"},
    };
    for (const auto& [v, text] : doubles) {
        EXPECT_EQ(DoubleToString(v), text);
    }
    EXPECT_EQ(SingleToString(std::numeric_limits<float>::quiet_NaN()), "NaN");
}

}  // namespace
}  // namespace BrasskeepServer
