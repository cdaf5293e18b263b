/*
 * Checks that JsonUtils turns text and numbers into escaped or quoted JSON strings, first against
 * exact expected text and then by parsing the result back with nlohmann::json.
 */
#include "foundation/client/json_utils.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(JsonUtils, EscapesInTheFixedOrderAndQuotes) {
    // Escaping the backslash after the quote would double the backslash just added for the quote.
    EXPECT_EQ(JsonUtils::JsonEscapeAndQuote("\\\""), "\"\\\\\\\"\"");
    EXPECT_EQ(JsonUtils::JsonEscape("a\bb\fc\nd\re\tf"), "a\\bb\\fc\\nd\\re\\tf");
    EXPECT_EQ(JsonUtils::JsonEscapeAndQuote(42), "\"42\"");
}

TEST(JsonUtils, OtherControlCharactersBecomeUnicodeEscapesSoTheOutputParses) {
    // The NUL is appended as a char because a C string literal would end there.
    const std::string raw = std::string("bell\x07 esc\x1b nul") + '\0' + "end \xc3\xa9";
    const std::string quoted = JsonUtils::JsonEscapeAndQuote(raw);
    EXPECT_NE(quoted.find("\\u0007"), std::string::npos);
    EXPECT_NE(quoted.find("\\u001B"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(quoted).get<std::string>(), raw);
}

}  // namespace
