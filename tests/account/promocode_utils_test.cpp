/*
 * Checks that generated promo codes are built from random draws and that the form check reports
 * the first rule a code breaks. Scripted draws replace the random source, which makes each
 * generated code predictable, and that code is then passed to the check. Error texts are compared
 * in full, so their wording and positions are part of what is tested.
 */
#include "account/promocode_utils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/error_of.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ErrorOf;
using BrasskeepTest::ScopedRandom;

const std::string LENGTH = "The lenght of code must be in [5..10]";

// Positions count from 0 and in characters, so the 'c' in ABcDE is at 2. The code is quoted back
// unchanged.
std::string Illegal(const std::string& character, int position, const std::string& code) {
    return "Illegal character '" + character + "' (at position #" + std::to_string(position) +
           ") in promocode '" + code + "'. Allowed alphabet is: 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.";
}

TEST(PromoCodes, AGeneratedCodeIsTenDrawnLettersAndPassesTheFormCheck) {
    struct Case {
        std::initializer_list<BrasskeepTest::ScriptedDraw> draws;
        std::string code;
    };
    // A draw is an offset from 'A': 1 gives B, 17 gives R and 25 gives Z, so the first two rows
    // cover both ends of the alphabet.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "AAAAAAAAAA"},
        {{25, 25, 25, 25, 25, 25, 25, 25, 25, 25}, "ZZZZZZZZZZ"},
        {{1, 17, 0, 18, 18, 10, 4, 4, 15, 25}, "BRASSKEEPZ"},
    };
    for (const Case& c : cases) {
        ScopedRandom random(c.draws);  // each draw must be asked for in [0, 26)
        const std::string code = PromocodeUtils::GeneratePromocode();
        EXPECT_EQ(code, c.code);
        EXPECT_NO_THROW(PromocodeUtils::EnsurePromoCodeIsValid(code));
    }
}

TEST(PromoCodes, TheFormCheckTakesNullThenLengthThenTheFirstIllegalCharacter) {
    struct Case {
        std::optional<std::string> code;
        std::string error;
    };
    // Four accented letters take eight bytes, so a length counted in bytes would let them through,
    // and ten letters in eleven bytes would be refused as too long. The literal with \xFF is split
    // because a hex escape would swallow the D and E that follow as more hex digits. That stray
    // byte counts as one character and is named in the error as U+FFFD.
    const Case cases[] = {
        {std::nullopt, "Code is null"},
        {"ABCDE", "no error"},
        {"ZYXWVUTSRQ", "no error"},
        {"", LENGTH},
        {"ABCD", LENGTH},
        {"ABCDEFGHIJK", LENGTH},
        {"abcdefghijkl", LENGTH},  // the length is checked first
        {"ABcDE", Illegal("c", 2, "ABcDE")},
        {"AB1D!", Illegal("1", 2, "AB1D!")},  // the first illegal one, not the later '!'
        {"AB DE", Illegal(" ", 2, "AB DE")},
        {" ABCDE", Illegal(" ", 0, " ABCDE")},  // nothing is trimmed
        // Characters, not bytes: five letters and ten letters that take more bytes.
        {"\u00C9ABCD", Illegal("\u00C9", 0, "\u00C9ABCD")},
        {"ABCDEFGHI\u00C9", Illegal("\u00C9", 9, "ABCDEFGHI\u00C9")},
        {"\u00C9\u00C9\u00C9\u00C9", LENGTH},
        {"AB\xFF"
         "DE",
         Illegal("\uFFFD", 2,
                 "AB\xFF"
                 "DE")},  // a byte that is no UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.value_or("(null)"));
        EXPECT_EQ(ErrorOf([&] { PromocodeUtils::EnsurePromoCodeIsValid(c.code); }), c.error);
    }
}

}  // namespace
}  // namespace BrasskeepServer
