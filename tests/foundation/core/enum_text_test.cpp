/*
 * Checks that EnumText prints the name EnumName gives, or the number when there is none.
 */
#include "foundation/core/enum_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace BrasskeepServer {
namespace {

enum class Gauge : std::uint8_t { Low = 0, High = 1, Spare = 200 };

std::string_view EnumName(Gauge value) {
    switch (value) {
        case Gauge::Low:
            return "Low";
        case Gauge::High:
            return "High";
        // The empty view means "no name". Spare is declared but falls in here, like a value
        // outside the enum.
        default:
            return {};
    }
}

TEST(EnumText, ANamedValueIsItsNameAndAnUnnamedOneItsNumber) {
    EXPECT_EQ(EnumText(Gauge::High), "High");
    // The underlying type is a byte, which must print as a number and not as a character.
    EXPECT_EQ(EnumText(Gauge::Spare), "200");
    EXPECT_EQ(EnumText(static_cast<Gauge>(7)), "7");
}

}  // namespace
}  // namespace BrasskeepServer
