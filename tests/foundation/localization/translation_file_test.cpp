/*
 * Checks the line rules of TranslationFile::Parse by comparing the parsed entries, in order, with
 * the expected pairs. Text and raw bytes are both accepted as input and give the same kind of
 * dictionary.
 */
#include "foundation/localization/translation_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace BrasskeepServer {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copying into a vector keeps the dictionary's order, so the comparisons also catch an entry in
// the wrong place.
Entries EntriesOf(const TranslationDictionary& dictionary) {
    return Entries(dictionary.begin(), dictionary.end());
}

TEST(TranslationFileTest, ReadsEachLineByTheFileRules) {
    // A line splits at its first =, so "k==v=w" gives the text "=v=w". Whether a side is empty is
    // judged before trimming: "k=" is dropped, but "k= " yields an empty text. A repeated key
    // takes the later text and keeps its first position. The cut-off sequence E2 82 becomes one
    // U+FFFD, not two.
    const struct {
        const char* what;
        std::string text;
        Entries expected;
    } cases[] = {
        {"key and text trimmed", "a = b", {{"a", "b"}}},
        {"backslash-n is a line break", "two_lines = one\\ntwo\\n", {{"two_lines", "one\ntwo\n"}}},
        {"comment lines", "// button_ok = no\nbutton_ok=Yes", {{"button_ok", "Yes"}}},
        {"control characters before a comment", "\t// x = y", {}},
        {"nothing before the first =", "=v", {}},
        {"nothing after the first =", "k=", {}},
        {"no = at all", "just words", {}},
        {"later = belong to the text", "k==v=w", {{"k", "=v=w"}}},
        {"blank key and blank text still count", "k= \n =v", {{"k", ""}, {"", "v"}}},
        {"the later of two keys wins in place", "a=1\nb=2\na=3", {{"a", "3"}, {"b", "2"}}},
        {"lines end at CR, LF or both", "a=1\rb=2\r\n\r\nc=3\n", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"a byte-order mark is not part of the first key",
         "\xEF\xBB\xBF"
         "button_ok = OK",
         {{"button_ok", "OK"}}},
        {"Unicode spaces are trimmed, UTF-8 kept",
         "title =\xC2\xA0Stra\xC3\x9F"
         "e\xE3\x80\x80",
         {{"title",
           "Stra\xC3\x9F"
           "e"}}},
        {"invalid UTF-8 becomes U+FFFD",
         "k = a\xFF"
         "b\xE2\x82",
         {{"k",
           "a\xEF\xBF\xBD"
           "b\xEF\xBF\xBD"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntriesOf(TranslationFile::Parse(c.text)), c.expected) << c.what;
    }
}

TEST(TranslationFileTest, ReadsBytesAsUtf8) {
    // The byte-order mark and the written-out \n show that the byte overload follows the same
    // rules as the text one.
    const std::string text =
        "\xEF\xBB\xBF"
        "greeting = Hallo\\nWelt";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_EQ(EntriesOf(TranslationFile::Parse(bytes)), (Entries{{"greeting", "Hallo\nWelt"}}));
}

}  // namespace
}  // namespace BrasskeepServer
