/*
 * Checks how a locale name maps to a language, and how an override set by hand takes precedence
 * over the detected language. The override is static state shared by the process, so it has to be
 * removed again before other tests read the language.
 */
#include "platform/device/device_language.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

TEST(DeviceLanguageTest, ReadsTheLanguageOfALocaleName) {
    const struct {
        const char* locale;
        SystemLanguage language;
    } cases[] = {
        {"ko_KR.UTF-8", SystemLanguage::Korean},
        {"de_DE@euro", SystemLanguage::German},
        {"en", SystemLanguage::English},
        {"FR_ca", SystemLanguage::French},
        {"zh_CN.GB2312", SystemLanguage::ChineseSimplified},
        {"zh_TW", SystemLanguage::ChineseTraditional},
        {"zh-Hant-HK", SystemLanguage::ChineseTraditional},
        {"zh", SystemLanguage::Chinese},
        {"pt_BR", SystemLanguage::Other},
        {"C", SystemLanguage::Unknown},
        {"POSIX", SystemLanguage::Unknown},
        {"", SystemLanguage::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceLanguage::FromLocale(c.locale), c.language) << c.locale;
    }
}

TEST(DeviceLanguageTest, AnOverrideWinsUntilRemoved) {
    // Read before any override is set, as it is the value that must come back once the override is
    // removed. Set returns the previous override, which is nullopt the first time.
    const SystemLanguage detected = DeviceLanguage::Get();
    EXPECT_EQ(DeviceLanguage::Set(SystemLanguage::Korean), std::nullopt);
    EXPECT_EQ(DeviceLanguage::Get(), SystemLanguage::Korean);
    EXPECT_EQ(DeviceLanguage::Set(std::nullopt), SystemLanguage::Korean);
    EXPECT_EQ(DeviceLanguage::Get(), detected);
    EXPECT_EQ(SystemLanguageName(SystemLanguage::ChineseTraditional), "ChineseTraditional");
}

}  // namespace
}  // namespace Platform
