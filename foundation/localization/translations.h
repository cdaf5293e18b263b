#pragma once
// The translations of the game data: which language is current, and filling the widget
// toolkit's text table with its texts.
//
// The game-data loader owns one Translations and hands it what it needs: the languages table and
// its file reader (TranslationSource), the settings store and the text table. Every translation
// file is read through the loader, so each read records the file's digest like any table file.
// Language names come from a table that can be downloaded, so a name is used as a file name only
// when it is a single path component; anything else throws UnsafePathException, which fails the
// data load like any bad table (and so falls back to the packaged data).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/client/settings_keys.h"
#include "foundation/files/streams.h"
#include "foundation/localization/translation_file.h"

namespace Platform {
class LocalizationTable;
class SettingsStore;
}  // namespace Platform

namespace BrasskeepServer {

// What the translations need of the game-data loader.
class TranslationSource {
  public:
    virtual ~TranslationSource() = default;
    // The `name` of every languages-table record, in table order.
    virtual std::vector<std::string> LanguageNames() const = 0;
    // The data file's whole content, downloaded copy first, its digest recorded; nullptr when
    // neither copy exists.
    virtual std::unique_ptr<MemoryStream> ReadFile(std::string_view fileName) = 0;
};

class Translations {
  public:
    static constexpr std::string_view SELECTED_LANGUAGE_KEY = SettingsKeys::SelectedLanguage.key;
    static constexpr std::string_view AUTO_LANGUAGE_KEY = SettingsKeys::AutoLanguage.key;

    // Looks at all three for its whole life.
    Translations(TranslationSource& source, Platform::SettingsStore& settings,
                 Platform::LocalizationTable& table);

    // Run right after the languages table loads: reads every language's file once (a missing one
    // is skipped), then chooses the language. The stored choice wins, except that a device in one
    // of the later-added languages switches to it once on its own ("auto_language" becomes 1).
    // When the choice can't be set, English is tried.
    void LoadTranslations();

    // Makes langName current: its texts, each key it lacks taken from English, go to the text
    // table under that name, and the name is stored as the choice. False for an empty or unknown
    // name, or when its or the English file can't be read.
    bool SetCurrentLanguage(std::string_view langName);

    // The parsed file of the language record named exactly langName; nullopt when there is no
    // such record or file.
    std::optional<TranslationDictionary> GetLanguageDictionary(std::string_view langName);

    // Adds to `dictionary`, in the fallback's order, every key of `fallback` that it lacks.
    static void AddMissingKeys(TranslationDictionary& dictionary, const TranslationDictionary& fallback);

  private:
    // The file of the language record named exactly langName; nullptr when there is no such
    // record or file.
    std::unique_ptr<MemoryStream> ReadLanguageFile(std::string_view langName);

    TranslationSource& source_;
    Platform::SettingsStore& settings_;
    Platform::LocalizationTable& table_;
};

}  // namespace BrasskeepServer
