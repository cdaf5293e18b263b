// Our own translation files in data/translations/ as the game reads them.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/localization/translation_file.h"

namespace BrasskeepServer {
namespace {

TranslationDictionary ReadShipped(const std::string& language) {
    // Binary mode hands Parse the bytes as stored, with line endings untouched.
    std::ifstream in(std::string(BRASSKEEP_SOURCE_DATA_DIR) + "/translations/" + language, std::ios::binary);
    EXPECT_TRUE(in) << language;
    return TranslationFile::Parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST(TranslationContentTest, EveryLanguageTranslatesEveryEnglishKey) {
    const TranslationDictionary english = ReadShipped("English");
    const TranslationDictionary german = ReadShipped("German");
    for (const char* key : {"button_ok", "button_back", "button_cancel", "unit_popup_no_ammo",
                            "cardbackside_statusduration", "cardbackside_twohanded"}) {
        EXPECT_TRUE(english.contains(key)) << key;
    }
    // Equal sizes, together with the lookup of each English key below, mean that German has no
    // extra keys either.
    EXPECT_EQ(english.size(), german.size());
    for (const auto& [key, text] : english) {
        const std::string* translated = german.find(key);
        // ASSERT rather than EXPECT, since the pointer is dereferenced next.
        ASSERT_NE(translated, nullptr) << key;
        EXPECT_FALSE(translated->empty()) << key;
        // A text that takes a value must keep its {0} in translation, and one without must not
        // gain it.
        EXPECT_EQ(text.find("{0}") != std::string::npos, translated->find("{0}") != std::string::npos) << key;
    }
    // The literal is split because the c of "ck" is a hex digit and would be read as part of the
    // \xBC escape.
    EXPECT_EQ(german.at("button_back"),
              "Zur\xC3\xBC"
              "ck");
    EXPECT_EQ(english.at("cardbackside_statusduration"), "Lasts {0} turns\nafter it is played");
}

}  // namespace
}  // namespace BrasskeepServer
