#pragma once
// Utils: the small text and conversion helpers of the screens (roman numerals, currency texts,
// colon-separated integer lists, megabytes, vectors from text, language names, the base card of an
// upgrade chain, the store of the build) and the device's own tutorial flags.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/framework/store.h"
#include "platform/device/device_language.h"
#include "platform/math/vector.h"

namespace Platform {
class SettingsStore;
}  // namespace Platform

namespace Utils {

using BrasskeepServer::Store;

inline constexpr std::array<std::string_view, 21> romanNumerals = {
    "0",  "I",   "II",   "III", "IV", "V",   "VI",   "VII",   "VIII", "IX", "X",
    "XI", "XII", "XIII", "XIV", "XV", "XVI", "XVII", "XVIII", "XIX",  "XX"};

// "0" to "XX" for 0 to 20; empty otherwise.
std::string NumeralToRoman(int numeral);
// The currency symbol table is empty, so both give an empty text.
std::string CashToString(const std::vector<int>& cash);
std::string CashToString(int cash, int cashIndex);
// 0 for an empty text; otherwise the integer after the first two characters (a malformed number
// throws std::invalid_argument or std::out_of_range).
int StringToCash(const std::string& cashString);
// "3:0:12" -> {3, 0, 12}; empty for an empty text; a malformed part throws.
std::vector<int> StringToIntArray(const std::string& source);
std::string IntArrayToString(const std::vector<int>& array);
// Bytes as megabytes with one digit after the point ("1.5").
std::string BytesToMbString(float bytes);
// "(1.5, 2, x)" -> (1.5, 2, 0): brackets dropped, a part that does not parse is 0; fewer than
// three parts throw std::invalid_argument.
Platform::Vector3 Vector3FromString(const std::string& sourceString);
// The system language of that exact name; English when none has it.
Platform::SystemLanguage GetSystemLanguageByName(std::string_view langName);
// The base of the card's upgrade chain; null for card 0. An unknown id throws the cards table's
// error.
std::shared_ptr<const BrasskeepServer::GameData::CardData> GetZeroLevelCard(int cardId);
inline Store GetPlatformProvider() {
    return Store::GooglePlay;
}

// a minus b as multisets: each element of b removes the first equal element left in a.
template <class T>
std::vector<T> ArraysDiff(const std::vector<T>& a, const std::vector<T>& b) {
    std::vector<T> rest = a;
    for (const T& item : b) {
        for (auto it = rest.begin(); it != rest.end(); ++it) {
            if (*it == item) {
                rest.erase(it);
                break;
            }
        }
    }
    return rest;
}

// Device tutorial flags: the setting "<tutorialId>_tutorial" holds 1 when complete.
bool IsTutorialComplete(const Platform::SettingsStore& settings, const std::string& tutorialId);
void SetTutorialComplete(Platform::SettingsStore& settings, const std::string& tutorialId, bool value);

}  // namespace Utils
