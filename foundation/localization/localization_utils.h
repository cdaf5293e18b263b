#pragma once
// LocalizationUtils: the language names the game knows and which of them follow the device.
// Its label and template helpers live with the widgets.

#include <string>
#include <string_view>

#include "platform/device/device_language.h"

namespace LocalizationUtils {

inline constexpr std::string_view DEFAULT_LANGUAGE = "English";

// The language name of the device's system language: "Chinese", "French", "German", "Italian",
// "Japanese", "Korean", "Russian" or "Spanish", and DEFAULT_LANGUAGE for every other language
// (the simplified and traditional Chinese variants included).
std::string GetDefaultLanguageName();
std::string GetDefaultLanguageName(Platform::SystemLanguage systemLanguage);

// True for the languages added after the first release, which a device switches to once on its
// own: "German", "Spanish", "Italian", "French", "Chinese", "Korean", "Japanese" (exact match).
bool IsNewLang(std::string_view langName);

}  // namespace LocalizationUtils
