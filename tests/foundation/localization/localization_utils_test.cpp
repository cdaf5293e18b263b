/*
 * Checks how a device language becomes the name of a game language, and which of those names count
 * as new. Languages without a name of their own here map to English, the default.
 */
#include "foundation/localization/localization_utils.h"

#include <gtest/gtest.h>

namespace LocalizationUtils {
namespace {

using Platform::SystemLanguage;

TEST(LocalizationUtilsTest, MapsTheDeviceLanguageToALanguageName) {
    // Having a name and being new are separate: Russian maps to itself yet is not new. Only plain
    // Chinese maps to "Chinese"; the simplified and traditional variants get English.
    const struct {
        SystemLanguage device;
        const char* name;
        bool isNew;
    } cases[] = {
        {SystemLanguage::Chinese, "Chinese", true},
        {SystemLanguage::French, "French", true},
        {SystemLanguage::German, "German", true},
        {SystemLanguage::Italian, "Italian", true},
        {SystemLanguage::Japanese, "Japanese", true},
        {SystemLanguage::Korean, "Korean", true},
        {SystemLanguage::Russian, "Russian", false},
        {SystemLanguage::Spanish, "Spanish", true},
        {SystemLanguage::English, "English", false},
        {SystemLanguage::ChineseSimplified, "English", false},
        {SystemLanguage::ChineseTraditional, "English", false},
        {SystemLanguage::Other, "English", false},
        {SystemLanguage::Unknown, "English", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDefaultLanguageName(c.device), c.name) << Platform::SystemLanguageName(c.device);
        EXPECT_EQ(IsNewLang(c.name), c.isNew) << c.name;
    }
    EXPECT_EQ(DEFAULT_LANGUAGE, "English");
    EXPECT_FALSE(IsNewLang("german")) << "the match is exact";

    Platform::DeviceLanguage::Set(SystemLanguage::Korean);
    EXPECT_EQ(GetDefaultLanguageName(), "Korean");
    // The device language is shared state, so the Korean setting is taken back before other tests
    // run.
    Platform::DeviceLanguage::Set(std::nullopt);
}

}  // namespace
}  // namespace LocalizationUtils
