/*
 * Pins down the small text conversions of Utils, above all what they do with input at or past the
 * edge: some answer with an empty text or a default, others throw. Callers depend on which of the
 * two they get.
 */
#include "foundation/client/text_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings/settings_store.h"
#include "tests/support/scoped_data_dir.h"

namespace {

TEST(TextUtils, RomanNumeralsCoverZeroToTwenty) {
    EXPECT_EQ(Utils::NumeralToRoman(0), "0");
    EXPECT_EQ(Utils::NumeralToRoman(9), "IX");
    EXPECT_EQ(Utils::NumeralToRoman(20), "XX");
    // Numbers outside 0 to 20 give an empty text, not an error.
    EXPECT_EQ(Utils::NumeralToRoman(21), "");
    EXPECT_EQ(Utils::NumeralToRoman(-1), "");
}

TEST(TextUtils, IntegerListsGoBothWays) {
    EXPECT_EQ(Utils::IntArrayToString({3, 0, 12}), "3:0:12");
    EXPECT_EQ(Utils::StringToIntArray("3:0:12"), (std::vector<int>{3, 0, 12}));
    EXPECT_TRUE(Utils::StringToIntArray("").empty());
    EXPECT_EQ(Utils::IntArrayToString({}), "");
    // An empty text is an empty list, but an empty part between separators is an error.
    EXPECT_THROW(Utils::StringToIntArray("3::4"), std::invalid_argument);
}

TEST(TextUtils, CashTextsAreEmptyAndCashIsReadAfterItsSymbol) {
    EXPECT_EQ(Utils::StringToCash("c:250"), 250);
    EXPECT_EQ(Utils::StringToCash(""), 0);
    EXPECT_ANY_THROW(Utils::StringToCash("c:x"));
    // Both overloads give an empty text even for amounts that are not zero.
    EXPECT_EQ(Utils::CashToString({1, 2, 3, 4, 5}), "");
    EXPECT_EQ(Utils::CashToString(100, 0), "");
}

TEST(TextUtils, MegabytesHaveOneDecimal) {
    // A megabyte is 1,048,576 bytes here: 1,572,864 / 1,048,576 = 1.5.
    EXPECT_EQ(Utils::BytesToMbString(1572864.0f), "1.5");
    EXPECT_EQ(Utils::BytesToMbString(100.0f), "0.0");
}

TEST(TextUtils, VectorsFromTextTakeZeroForAPartThatDoesNotParse) {
    const Platform::Vector3 v = Utils::Vector3FromString("(1.5, 2, x)");
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, 2.0f);
    // A part that is not a number becomes 0 silently, while a missing part throws.
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_THROW(Utils::Vector3FromString("(1, 2)"), std::invalid_argument);
}

TEST(TextUtils, ArraysDiffRemovesOneMatchPerElement) {
    // One x in the second list cancels the first x only; the later one stays, and the order is
    // kept.
    EXPECT_EQ(Utils::ArraysDiff<std::string>({"x", "y", "x"}, {"x"}), (std::vector<std::string>{"y", "x"}));
}

TEST(TextUtils, LanguagesByExactNameElseEnglish) {
    EXPECT_EQ(Utils::GetSystemLanguageByName("Korean"), Platform::SystemLanguage::Korean);
    // The match is case-sensitive, and an unknown name falls back to English without an error.
    EXPECT_EQ(Utils::GetSystemLanguageByName("korean"), Platform::SystemLanguage::English);
    EXPECT_EQ(Utils::GetPlatformProvider(), Utils::Store::GooglePlay);
}

TEST(TextUtils, DeviceTutorialFlagsLiveInTheSettings) {
    BrasskeepTest::ScopedDataDir data;
    Platform::SettingsStore settings(data.Path());
    EXPECT_FALSE(Utils::IsTutorialComplete(settings, "hud"));

    Utils::SetTutorialComplete(settings, "hud", true);

    EXPECT_TRUE(Utils::IsTutorialComplete(settings, "hud"));
    // The same key form as the TutorialComplete family in SettingsKeys, so both ways of access see
    // one flag.
    EXPECT_EQ(settings.GetInt("hud_tutorial"), 1);
    Utils::SetTutorialComplete(settings, "hud", false);
    EXPECT_FALSE(Utils::IsTutorialComplete(settings, "hud"));
}

}  // namespace
