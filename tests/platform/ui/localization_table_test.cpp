/*
 * Checks a lookup table of texts by key that holds one language at a time: a missing key reads as
 * itself, and Set drops the entries of the language before.
 */
#include "platform/ui/localization_table.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

TEST(LocalizationTableTest, AMissingKeyReadsAsTheKeyItself) {
    LocalizationTable table;
    EXPECT_EQ(table.language(), "");
    EXPECT_EQ(table.Get("button_ok"), "button_ok");

    table.Set("German", {{"button_ok", "Gut"}, {"empty_text", ""}});
    EXPECT_EQ(table.language(), "German");
    EXPECT_EQ(table.Get("button_ok"), "Gut");
    // An empty text counts as present, so Get returns "" here and not the key.
    EXPECT_TRUE(table.Exists("empty_text"));
    EXPECT_EQ(table.Get("empty_text"), "");
    EXPECT_FALSE(table.Exists("button_back"));
    EXPECT_EQ(table.Get("button_back"), "button_back");

    table.Set("English", {{"button_back", "Back"}});
    EXPECT_FALSE(table.Exists("button_ok")) << "setting replaces the whole table";
    EXPECT_EQ(table.Get("button_back"), "Back");
}

}  // namespace
}  // namespace Platform
