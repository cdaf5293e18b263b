/*
 * Chooses the language at start-up and installs its texts in the platform's localization table.
 * LoadTranslations picks a name from the settings and the device, and SetCurrentLanguage reads
 * that file, fills its gaps from the default language, then updates the table and the stored
 * selection. Files are reached through ReadLanguageFile, which accepts only names the source
 * lists.
 */
#include "foundation/localization/translations.h"

#include <algorithm>

#include "foundation/files/storage_paths.h"
#include "foundation/localization/localization_utils.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"

namespace BrasskeepServer {

Translations::Translations(TranslationSource& source, Platform::SettingsStore& settings,
                           Platform::LocalizationTable& table)
    : source_(source), settings_(settings), table_(table) {}

void Translations::LoadTranslations() {
    // Only for the digests: the dictionaries are read again when a language is set.
    for (const std::string& name : source_.LanguageNames()) {
        StoragePaths::ValidatePersistentFileName(name);
        source_.ReadFile(name);
    }

    const std::string deviceLanguage = LocalizationUtils::GetDefaultLanguageName();
    std::string langName = SettingsKeys::Read(settings_, SettingsKeys::SelectedLanguage, deviceLanguage);
    // The device language overrides the stored selection once: the flag written here keeps later
    // starts from undoing the player's own choice.
    if (LocalizationUtils::IsNewLang(deviceLanguage) &&
        !SettingsKeys::IsOn(settings_, SettingsKeys::AutoLanguage)) {
        langName = deviceLanguage;
        SettingsKeys::Write(settings_, SettingsKeys::AutoLanguage, 1);
    }
    // A stored name may no longer have a file. Falling back also stores the default language as
    // the selection.
    if (!SetCurrentLanguage(langName)) {
        SetCurrentLanguage(LocalizationUtils::DEFAULT_LANGUAGE);
    }
}

bool Translations::SetCurrentLanguage(std::string_view langName) {
    if (langName.empty()) {
        return false;
    }
    const std::unique_ptr<MemoryStream> file = ReadLanguageFile(langName);
    if (!file) {
        return false;
    }
    TranslationDictionary dictionary = TranslationFile::Parse(file->Remaining());
    // Read before the table or the settings are touched, so a missing default file leaves the
    // current language as it was.
    const std::unique_ptr<MemoryStream> fallbackFile = ReadLanguageFile(LocalizationUtils::DEFAULT_LANGUAGE);
    if (!fallbackFile) {
        return false;
    }
    // English falling back on the same bytes adds nothing: parsed once.
    if (langName != LocalizationUtils::DEFAULT_LANGUAGE ||
        !std::ranges::equal(file->Remaining(), fallbackFile->Remaining())) {
        AddMissingKeys(dictionary, TranslationFile::Parse(fallbackFile->Remaining()));
    }

    Platform::LocalizationTable::Dictionary texts;
    texts.reserve(dictionary.size());
    for (auto& [key, text] : dictionary) {
        // The text can be moved because the dictionary isn't used afterwards; the key is copied.
        texts.emplace(key, std::move(text));
    }
    table_.Set(std::string(langName), std::move(texts));
    SettingsKeys::Write(settings_, SettingsKeys::SelectedLanguage, std::string(langName));
    return true;
}

std::optional<TranslationDictionary> Translations::GetLanguageDictionary(std::string_view langName) {
    const std::unique_ptr<MemoryStream> file = ReadLanguageFile(langName);
    if (!file) {
        return std::nullopt;
    }
    // Only the file's own entries: unlike SetCurrentLanguage, no default texts are merged in, so
    // missing keys stay visible to the caller.
    return TranslationFile::Parse(file->Remaining());
}

std::unique_ptr<MemoryStream> Translations::ReadLanguageFile(std::string_view langName) {
    const std::vector<std::string> names = source_.LanguageNames();
    // An unlisted name yields null before it is validated or read, and callers treat that as "no
    // such language".
    if (std::find(names.begin(), names.end(), langName) == names.end()) {
        return nullptr;
    }
    StoragePaths::ValidatePersistentFileName(langName);
    return source_.ReadFile(langName);
}

void Translations::AddMissingKeys(TranslationDictionary& dictionary, const TranslationDictionary& fallback) {
    for (const auto& [key, text] : fallback) {
        // Existing translations win; the fallback only supplies absent keys, which Add places
        // after them.
        if (!dictionary.contains(key)) {
            dictionary.Add(key, text);
        }
    }
}

}  // namespace BrasskeepServer
