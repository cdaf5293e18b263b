/*
 * Converts between texts and values for the screens, finds base cards and keeps tutorial flags.
 * Lists and vectors are cut by Split, then read by one of two parsers: ParseInt throws on bad
 * input, while ParseFloatOrZero turns it into 0. The functions hold no state of their own; the
 * tutorial flags live in the settings store passed in.
 */
#include "foundation/client/text_utils.h"

#include <cstdio>
#include <stdexcept>

#include "foundation/client/settings_keys.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "platform/settings/settings_store.h"

namespace Utils {

namespace {

// Keeps empty parts, so n separators give n + 1 parts: "3::12" cut at ':' is "3", "", "12", and an
// empty text is one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// The whole text as an integer; anything else throws.
int ParseInt(const std::string& text) {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    // std::stoi stops at the first character it can't use: "12a" uses 2 of 3 characters and is
    // refused here.
    if (used != text.size()) {
        throw std::invalid_argument("Input string was not in a correct format.");
    }
    return value;
}

float ParseFloatOrZero(const std::string& text) {
    try {
        std::size_t used = 0;
        const float value = std::stof(text, &used);
        // Spaces after the number are allowed, so "1.5 " is 1.5 but "1.5f" is 0.
        for (std::size_t n = used; n < text.size(); ++n) {
            if (text[n] != ' ') {
                return 0.0f;
            }
        }
        // std::logic_error is the base of both errors std::stof throws, so a number out of range
        // also becomes 0.
        return value;
    } catch (const std::logic_error&) {
        return 0.0f;
    }
}

}  // namespace

std::string NumeralToRoman(int numeral) {
    return numeral >= 0 && numeral < static_cast<int>(romanNumerals.size())
               ? std::string(romanNumerals[static_cast<std::size_t>(numeral)])
               : std::string();
}

std::string CashToString(const std::vector<int>&) {
    return {};
}

std::string CashToString(int, int) {
    return {};
}

int StringToCash(const std::string& cashString) {
    if (cashString.empty()) {
        return 0;
    }
    // A text of one or two characters leaves nothing to parse, and ParseInt throws on it.
    return ParseInt(cashString.size() > 2 ? cashString.substr(2) : std::string());
}

std::vector<int> StringToIntArray(const std::string& source) {
    std::vector<int> values;
    // Needed because Split would return one empty part here, which ParseInt refuses.
    if (source.empty()) {
        return values;
    }
    for (const std::string& part : Split(source, ':')) {
        values.push_back(ParseInt(part));
    }
    return values;
}

std::string IntArrayToString(const std::vector<int>& array) {
    std::string text;
    for (std::size_t n = 0; n < array.size(); ++n) {
        // Only elements after the first bring a separator, so StringToIntArray reads the result
        // back to the same list, an empty one included.
        text += (n == 0 ? "" : ":") + std::to_string(array[n]);
    }
    return text;
}

std::string BytesToMbString(float bytes) {
    // Large enough for the largest float, whose megabytes take 33 digits before the point.
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes / 1048576.0f));
    return text;
}

// The first and last characters are dropped without a check that they are brackets, and parts
// after the third are ignored.
Platform::Vector3 Vector3FromString(const std::string& sourceString) {
    const std::string inner =
        sourceString.size() >= 2 ? sourceString.substr(1, sourceString.size() - 2) : std::string();
    const std::vector<std::string> parts = Split(inner, ',');
    if (parts.size() < 3) {
        throw std::invalid_argument("Index was outside the bounds of the array.");
    }
    return {ParseFloatOrZero(parts[0]), ParseFloatOrZero(parts[1]), ParseFloatOrZero(parts[2])};
}

// Walks the enum by number, both ends included, so its values must stay contiguous from Unknown to
// Other.
Platform::SystemLanguage GetSystemLanguageByName(std::string_view langName) {
    for (int n = static_cast<int>(Platform::SystemLanguage::Unknown);
         n <= static_cast<int>(Platform::SystemLanguage::Other); ++n) {
        const auto language = static_cast<Platform::SystemLanguage>(n);
        if (Platform::SystemLanguageName(language) == langName) {
            return language;
        }
    }
    return Platform::SystemLanguage::English;
}

std::shared_ptr<const BrasskeepServer::GameData::CardData> GetZeroLevelCard(int cardId) {
    if (cardId == 0) {
        return nullptr;
    }
    auto card = BrasskeepServer::GameData::CardsDB::Get(cardId);
    // Follows lesserCardId down until it is 0 or less: 7 to 5 to 2 returns card 2. The card data
    // must not form a loop, or this would not end.
    while (card->lesserCardId > 0) {
        card = BrasskeepServer::GameData::CardsDB::Get(card->lesserCardId);
    }
    return card;
}

bool IsTutorialComplete(const Platform::SettingsStore& settings, const std::string& tutorialId) {
    return SettingsKeys::Read(settings, SettingsKeys::TutorialComplete, tutorialId) == 1;
}

// Clearing a flag writes 0 and does not remove the setting.
void SetTutorialComplete(Platform::SettingsStore& settings, const std::string& tutorialId, bool value) {
    SettingsKeys::Write(settings, SettingsKeys::TutorialComplete, tutorialId, value ? 1 : 0);
}

}  // namespace Utils
