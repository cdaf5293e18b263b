/*
 * Works out the system language from an override or, failing that, from the process environment.
 * Get reads the override first and otherwise passes the first non-empty locale variable to
 * FromLocale, which reduces the name to a language code and at most one subtag. The override is a
 * single atomic integer, so Set and Get may run on different threads without a lock.
 */
#include "platform/device/device_language.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

namespace Platform {

namespace {

// -1 while nothing overrides the environment.
std::atomic<int> g_override{-1};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::string_view SystemLanguageName(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Unknown:
            return "Unknown";
        case SystemLanguage::English:
            return "English";
        case SystemLanguage::Chinese:
            return "Chinese";
        case SystemLanguage::ChineseSimplified:
            return "ChineseSimplified";
        case SystemLanguage::ChineseTraditional:
            return "ChineseTraditional";
        case SystemLanguage::French:
            return "French";
        case SystemLanguage::German:
            return "German";
        case SystemLanguage::Italian:
            return "Italian";
        case SystemLanguage::Japanese:
            return "Japanese";
        case SystemLanguage::Korean:
            return "Korean";
        case SystemLanguage::Russian:
            return "Russian";
        case SystemLanguage::Spanish:
            return "Spanish";
        case SystemLanguage::Other:
            return "Other";
    }
    // Reached only for a value outside the enum. With no default case above, compilers can warn
    // when a new language lacks a name.
    return "Unknown";
}

SystemLanguage DeviceLanguage::Get() {
    const int overridden = g_override.load();
    if (overridden >= 0) {
        return static_cast<SystemLanguage>(overridden);
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty text counts as unset. The first non-empty one decides even
        // when it gives Unknown: LC_ALL=C hides LANG=ko_KR.
        if (value != nullptr && *value != '\0') {
            return FromLocale(value);
        }
    }
    return SystemLanguage::Unknown;
}

std::optional<SystemLanguage> DeviceLanguage::Set(std::optional<SystemLanguage> language) {
    // One atomic exchange both stores the new value and fetches the old, so no concurrent Set is
    // lost between the two.
    const int previous = g_override.exchange(language ? static_cast<int>(*language) : -1);
    if (previous < 0) {
        return std::nullopt;
    }
    return static_cast<SystemLanguage>(previous);
}

SystemLanguage DeviceLanguage::FromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::string name = Lower(locale.substr(0, locale.find_first_of(".@")));
    if (name.empty() || name == "c" || name == "posix") {
        return SystemLanguage::Unknown;
    }
    // For "zh_hant_tw" the separator is at 2 and the next one at 7, so the subtag has 7 - 2 - 1 =
    // 4 characters, "hant". With no second separator the count is huge and substr stops at the end
    // of the text.
    const std::size_t separator = name.find_first_of("_-");
    const std::string language = name.substr(0, separator);
    // The first subtag after the language: a territory ("tw") or a script ("hant").
    const std::string territory =
        separator == std::string::npos
            ? std::string()
            : name.substr(separator + 1, name.find_first_of("_-", separator + 1) - separator - 1);

    if (language == "zh") {
        if (territory == "cn" || territory == "sg" || territory == "hans") {
            return SystemLanguage::ChineseSimplified;
        }
        if (territory == "tw" || territory == "hk" || territory == "mo" || territory == "hant") {
            return SystemLanguage::ChineseTraditional;
        }
        // Plain "zh", or a subtag not listed above, leaves the script undecided.
        return SystemLanguage::Chinese;
    }
    static constexpr std::array<std::pair<std::string_view, SystemLanguage>, 8> kByCode{{
        {"en", SystemLanguage::English},
        {"fr", SystemLanguage::French},
        {"de", SystemLanguage::German},
        {"it", SystemLanguage::Italian},
        {"ja", SystemLanguage::Japanese},
        {"ko", SystemLanguage::Korean},
        {"ru", SystemLanguage::Russian},
        {"es", SystemLanguage::Spanish},
    }};
    for (const auto& [code, value] : kByCode) {
        if (language == code) {
            return value;
        }
    }
    return SystemLanguage::Other;
}

}  // namespace Platform
