#pragma once
// The device's system language. On this platform it comes from the process locale environment
// (LC_ALL, then LC_MESSAGES, then LANG, as POSIX orders them); tests and tools override it.

#include <optional>
#include <string_view>

namespace Platform {

// The languages the game tells apart; every other known language is Other.
enum class SystemLanguage {
    Unknown,
    English,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    French,
    German,
    Italian,
    Japanese,
    Korean,
    Russian,
    Spanish,
    Other,
};

// "Korean", "ChineseSimplified", ...
std::string_view SystemLanguageName(SystemLanguage language);

class DeviceLanguage {
  public:
    DeviceLanguage() = delete;

    // The override when one is set, else the language of the locale environment.
    static SystemLanguage Get();
    // Sets or (nullopt) removes the override; returns the previous override.
    static std::optional<SystemLanguage> Set(std::optional<SystemLanguage> language);

    // The language of a POSIX locale name such as "ko_KR.UTF-8", "zh_TW" or "pt_BR@euro";
    // Unknown for an empty name, "C" and "POSIX".
    static SystemLanguage FromLocale(std::string_view locale);
};

}  // namespace Platform
