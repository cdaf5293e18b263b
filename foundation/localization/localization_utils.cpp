/*
 * Turns the device's system language into a language name and tells which names belong to the new
 * languages. The two sets are separate and differ: Russian is named by the switch but is not in
 * the list of new ones, so adding a language means deciding on both places.
 */
#include "foundation/localization/localization_utils.h"

#include <array>

namespace LocalizationUtils {

std::string GetDefaultLanguageName() {
    return GetDefaultLanguageName(Platform::DeviceLanguage::Get());
}

std::string GetDefaultLanguageName(Platform::SystemLanguage systemLanguage) {
    using Platform::SystemLanguage;
    switch (systemLanguage) {
        // These languages go by their platform names.
        case SystemLanguage::Chinese:
        case SystemLanguage::French:
        case SystemLanguage::German:
        case SystemLanguage::Italian:
        case SystemLanguage::Japanese:
        case SystemLanguage::Korean:
        case SystemLanguage::Russian:
        case SystemLanguage::Spanish:
            return std::string(Platform::SystemLanguageName(systemLanguage));
        default:
            return std::string(DEFAULT_LANGUAGE);
    }
}

bool IsNewLang(std::string_view langName) {
    static constexpr std::array<std::string_view, 7> kNewLanguages{"German",  "Spanish", "Italian", "French",
                                                                   "Chinese", "Korean",  "Japanese"};
    for (std::string_view name : kNewLanguages) {
        // The comparison is case-sensitive: "German" matches, "german" does not.
        if (langName == name) {
            return true;
        }
    }
    return false;
}

}  // namespace LocalizationUtils
