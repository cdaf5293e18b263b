#include "foundation/gamedata/loader/game_data_manager.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/files/local_files.h"
#include "foundation/files/storage_paths.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/player_tables.h"
#include "foundation/gamedata/framework/tables.h"
#include "foundation/localization/translations.h"
#include "platform/archive/zip_reader.h"
#include "platform/core/engine.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"

namespace BrasskeepServer::GameData {

namespace {

// What a load looks up once instead of for every file: the packaged data folder, held open, and
// the names in the persistent directory (one listing instead of a failing open per downloaded copy).
struct LoadFolders {
    std::unique_ptr<OpenFolder> packagedData;
    std::unordered_set<std::string> persistentNames;
    // The translation files as first read in this load, with their digests already recorded.
    std::unordered_map<std::string, std::vector<std::uint8_t>> translations;
};

struct LoaderState {
    std::optional<LoadFolders> folders;  // only while a load runs
    bool dataIsLoaded = false;
    bool reloadingAfterException = false;
    GameDataManager::DataHashes dataHashes;
    Platform::SettingsStore* settings = nullptr;
    Platform::LocalizationTable* table = nullptr;
    std::unique_ptr<Platform::SettingsStore> ownSettings;
};

LoaderState& State() {
    static LoaderState state;
    return state;
}

Platform::SettingsStore& Settings() {
    LoaderState& state = State();
    if (state.settings != nullptr) {
        return *state.settings;
    }
    if (Platform::Engine::HasCurrent()) {
        return Platform::Engine::Current().settings();
    }
    if (!state.ownSettings) {
        state.ownSettings = std::make_unique<Platform::SettingsStore>(StoragePaths::PersistentDataPath());
    }
    return *state.ownSettings;
}

Platform::LocalizationTable& Table() {
    LoaderState& state = State();
    return state.table != nullptr ? *state.table : Platform::LocalizationTable::Current();
}

std::vector<std::string> LoadedLanguageNames() {
    std::vector<std::string> names;
    for (const LanguageData& language : LanguagesDB::Iterator()) {
        names.push_back(language.name);
    }
    return names;
}

// The languages table's records answer for the translation files; the reads are the loader's.
class LoaderTranslationSource final : public TranslationSource {
  public:
    std::vector<std::string> LanguageNames() const override { return LoadedLanguageNames(); }
    // A load reads each translation file for its digest, then the chosen language's and English
    // again to set them: within one load the later reads take the bytes of the first (their digests
    // are the ones recorded already).
    std::unique_ptr<MemoryStream> ReadFile(std::string_view fileName) override {
        std::optional<LoadFolders>& folders = State().folders;
        if (!folders) {
            return GameDataManager::ReadFile(fileName);
        }
        const std::string name(fileName);
        if (const auto read = folders->translations.find(name); read != folders->translations.end()) {
            return std::make_unique<MemoryStream>(read->second);
        }
        std::unique_ptr<MemoryStream> file = GameDataManager::ReadFile(fileName);
        if (file) {
            const std::span<const std::uint8_t> bytes = file->Bytes();
            folders->translations.emplace(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        }
        return file;
    }
};

Translations MakeTranslations() {
    static LoaderTranslationSource source;
    return Translations(source, Settings(), Table());
}

bool IsPlainFileName(std::string_view name) {
    try {
        StoragePaths::ValidatePersistentFileName(name);
        return true;
    } catch (const UnsafePathException&) {
        return false;
    }
}

std::string DownloadedName(std::string_view fileName) {
    std::string name(fileName);
    name += GameDataManager::DATA_EXTENSION;
    return name;
}

std::string Describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return Log::ToString(e);
    } catch (...) {
        return "unknown exception";
    }
}

void RequireRecords(int count, std::string_view fileName) {
    if (count == 0) {
        throw EmptyDataTableException("Data file loaded no records: " + std::string(fileName));
    }
}

// GameDataManager::DATA_FOLDER without its separators.
constexpr std::string_view DATA_FOLDER_NAME =
    GameDataManager::DATA_FOLDER.substr(1, GameDataManager::DATA_FOLDER.size() - 2);

// Nullopt when the directory can't be listed for another reason than not being there: then every
// file is looked for on its own, as outside a load.
std::optional<std::unordered_set<std::string>> ListPersistentNames() {
    std::unordered_set<std::string> names;
    DIR* directory = ::opendir(StoragePaths::PersistentDataPath().c_str());
    if (directory == nullptr) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return names;
        }
        return std::nullopt;
    }
    while (const dirent* entry = ::readdir(directory)) {
        names.emplace(entry->d_name);
    }
    ::closedir(directory);
    return names;
}

// Folders looked up once for the load that holds it.
class LoadFoldersScope {
  public:
    LoadFoldersScope() {
        const std::filesystem::path packaged = StoragePaths::PackagedPath();
        if (packaged.empty()) {
            return;
        }
        std::optional<std::unordered_set<std::string>> names = ListPersistentNames();
        std::unique_ptr<OpenFolder> data = OpenFolder::OpenIfExists(packaged / DATA_FOLDER_NAME);
        if (names && data) {
            State().folders = LoadFolders{std::move(data), std::move(*names), {}};
        }
    }
    ~LoadFoldersScope() { State().folders.reset(); }
    LoadFoldersScope(const LoadFoldersScope&) = delete;
    LoadFoldersScope& operator=(const LoadFoldersScope&) = delete;
};

// The packaged copy of a data file, read without the generic resource lookup, when a load has its
// folders and nothing is downloaded under the name. Nullopt: ask the streams.
std::optional<std::unique_ptr<MemoryStream>> ReadPackagedInLoad(std::string_view fileName) {
    const std::optional<LoadFolders>& folders = State().folders;
    // "." and ".." pass as downloaded names ("..bytes") but are no packaged file name.
    if (!folders || fileName.empty() || fileName == "." || fileName == "..") {
        return std::nullopt;
    }
    const std::string downloaded = DownloadedName(fileName);
    StoragePaths::ValidatePersistentFileName(downloaded);
    if (folders->persistentNames.contains(downloaded)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    if (folders->packagedData->ReadWholeFile(fileName, bytes) != WholeFile::Read) {
        return std::unique_ptr<MemoryStream>();
    }
    return std::make_unique<MemoryStream>(std::move(bytes));
}

void LoadAllTables() {
    const LoadFoldersScope folders;
    const std::span<IDatabase* const> order = GameDataManager::LoadOrder();
    GameDataManager::LoadData(*order.front());  // the languages
    GameDataManager::LoadTranslations();
    for (IDatabase* table : order.subspan(1)) {
        GameDataManager::LoadData(*table);
    }
    // Their readers only log a wrong version byte; without units or decks no battle can start.
    RequireRecords(UnitsDB::Count(), UnitsDB().GetFileName());
    RequireRecords(DecksDB::Count(), DecksDB().GetFileName());
    CardsDB::Link();
}

// Only data files go: the account, saved games and settings share the directory and stay.
void DeleteDownloadedData() {
    std::vector<std::string> names;
    for (const IDatabase* table : GameDataManager::LoadOrder()) {
        names.push_back(table->GetFileName());
    }
    for (std::string& language : LoadedLanguageNames()) {
        if (IsPlainFileName(language) && std::find(names.begin(), names.end(), language) == names.end()) {
            names.push_back(std::move(language));
        }
    }
    for (const std::string& name : names) {
        try {
            Utils::DeletePersistentFile(DownloadedName(name));
        } catch (const std::exception& e) {
            Log::Error(e);
        }
    }
}

// The language names of a languages-table file arriving with the same batch, so that a new
// language's file is accepted with it. Nothing when the archive or the table can't be read; the
// entry's own store reports that.
std::vector<std::string> ArrivingLanguageNames(const std::vector<std::uint8_t>& archive) {
    std::vector<std::string> names;
    try {
        const std::vector<std::uint8_t> content =
            Platform::ReadFirstZipEntry(archive, {.maxEntrySize = GameDataManager::MAX_DATA_FILE_SIZE});
        BinaryReader reader(content);
        if (reader.ReadInt32() != LanguagesDB::Instance().GetVersion()) {
            return {};
        }
        table_detail::SkipTableRecord(reader);
        const std::int32_t count = table_detail::ReadRecordCount(reader, LanguagesDB::FILE_NAME);
        for (std::int32_t i = 0; i < count; ++i) {
            LanguageData language;
            language.Load(reader);
            names.push_back(std::move(language.name));
        }
    } catch (const std::exception&) {
        return {};
    }
    return names;
}

void StoreDataFile(const std::string& name, const std::vector<std::uint8_t>& archive) {
    // Taken whole (and checked) before the old copy is touched, then swapped in at once.
    const std::vector<std::uint8_t> content =
        Platform::ReadFirstZipEntry(archive, {.maxEntrySize = GameDataManager::MAX_DATA_FILE_SIZE});
    const std::unique_ptr<Utils::PersistentFileOutput> output =
        Utils::OpenPersistentFileOutput(DownloadedName(name));
    output->Write(content);
    output->Close();
}

}  // namespace

std::span<IDatabase* const> GameDataManager::LoadOrder() {
    return LoadedTables();
}

void GameDataManager::CheckDataIsLoaded() {
    LoaderState& state = State();
    if (state.dataIsLoaded) {
        return;
    }
    state.dataIsLoaded = true;
    state.dataHashes.clear();

    std::exception_ptr failure;
    try {
        LoadAllTables();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        return;
    }
    if (!state.reloadingAfterException) {
        state.dataIsLoaded = false;
        state.reloadingAfterException = true;
        DeleteDownloadedData();
        CheckDataIsLoaded();
        state.reloadingAfterException = false;
    }
    Log::Debug("Exception on loading data: " + Describe(failure));
}

void GameDataManager::LoadData(IDatabase& db) {
    db.Clear();
    const std::string fileName = db.GetFileName();
    const std::unique_ptr<MemoryStream> file = ReadFile(fileName);
    if (!file) {
        throw MissingDataFileException("Data file not found: " + fileName);
    }
    BinaryReader reader(file->Remaining());
    db.Load(reader);
}

std::unique_ptr<MemoryStream> GameDataManager::ReadFile(std::string_view fileName) {
    std::unique_ptr<MemoryStream> file;
    if (std::optional<std::unique_ptr<MemoryStream>> packaged = ReadPackagedInLoad(fileName)) {
        file = std::move(*packaged);
    } else if (std::unique_ptr<InputStream> source = OpenDataStream(fileName)) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(static_cast<std::size_t>(source->Length()));
        std::array<std::uint8_t, READ_CHUNK_SIZE> chunk{};
        while (const std::size_t n = source->Read(chunk)) {
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        }
        file = std::make_unique<MemoryStream>(std::move(bytes));
    }
    if (!file) {
        return nullptr;
    }
    const std::array<std::uint8_t, 16> digest = GameUtils::CalculateMD5Hash(file->Bytes());
    State().dataHashes[std::string(fileName)] = std::vector<std::uint8_t>(digest.begin(), digest.end());
    return file;
}

std::unique_ptr<InputStream> GameDataManager::OpenDataStream(std::string_view fileName) {
    if (std::unique_ptr<InputStream> downloaded = Utils::OpenPersistentFileInput(DownloadedName(fileName))) {
        Log::Debug("Loading downloaded data: " + std::string(fileName));
        return downloaded;
    }
    std::string packaged(DATA_FOLDER);
    packaged += fileName;
    return Utils::LoadBinary(packaged);
}

const GameDataManager::DataHashes& GameDataManager::GetDataHashes() {
    return State().dataHashes;
}

void GameDataManager::SaveData(const std::optional<DataBytes>& dataBytes) {
    if (dataBytes) {
        SaveData(*dataBytes);
    }
}

void GameDataManager::SaveData(const DataBytes& dataBytes) {
    std::vector<std::string> languages = LoadedLanguageNames();
    if (const std::vector<std::uint8_t>* arriving = dataBytes.find(std::string(LanguagesDB::FILE_NAME))) {
        for (std::string& name : ArrivingLanguageNames(*arriving)) {
            languages.push_back(std::move(name));
        }
    }
    for (const auto& [name, archive] : dataBytes) {
        if (!IsDataFileName(name, languages)) {
            Log::Error("Refused data file from the server: '" + name + "' is not a data file name");
            continue;
        }
        try {
            StoreDataFile(name, archive);
            State().dataIsLoaded = false;
        } catch (const std::exception& e) {
            Log::Error(e);
        }
    }
}

void GameDataManager::DeleteSavedData(const IDatabase& db) {
    Utils::DeletePersistentFile(DownloadedName(db.GetFileName()));
}

bool GameDataManager::IsDataFileName(std::string_view name, std::span<const std::string> languageNames) {
    if (!IsPlainFileName(name)) {
        return false;
    }
    const std::span<IDatabase* const> order = LoadOrder();
    return std::any_of(order.begin(), order.end(),
                       [&](const IDatabase* table) { return table->GetFileName() == name; }) ||
           std::find(languageNames.begin(), languageNames.end(), name) != languageNames.end();
}

void GameDataManager::LoadTranslations() {
    MakeTranslations().LoadTranslations();
}

bool GameDataManager::SetCurrentLanguage(std::string_view langName) {
    return MakeTranslations().SetCurrentLanguage(langName);
}

std::optional<TranslationDictionary> GameDataManager::GetLanguageDictionary(std::string_view langName) {
    return MakeTranslations().GetLanguageDictionary(langName);
}

Platform::SettingsStore* GameDataManager::SetSettingsStore(Platform::SettingsStore* settings) {
    return std::exchange(State().settings, settings);
}

Platform::LocalizationTable* GameDataManager::SetLocalizationTable(Platform::LocalizationTable* table) {
    return std::exchange(State().table, table);
}

void GameDataManager::Reset() {
    LoaderState& state = State();
    state.dataIsLoaded = false;
    state.reloadingAfterException = false;
    state.dataHashes.clear();
    state.settings = nullptr;
    state.table = nullptr;
    state.ownSettings.reset();
}

}  // namespace BrasskeepServer::GameData
