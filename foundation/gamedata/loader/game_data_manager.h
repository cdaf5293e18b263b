#pragma once
// GameDataManager: loads every game-data table once per process and keeps the server's newer
// copies. Design note.
//
// - Process-wide state: the loaded flag (set as soon as a load starts, so a nested call returns),
//   the recovery flag, and the digest of every file read since the last load started. Tables keep
//   their records in their own statics; the loader only fills them, in one fixed order.
// - A data file N is read from the downloaded copy "N.bytes" in the persistent directory when there
//   is one, else from the packaged "Export/N". Every read is taken whole into memory and digested,
//   so the digest covers exactly the bytes parsed; the server compares the digests to its own.
// - A failed load deletes the downloaded copies of the data files (never the account, saved games
//   or settings) and loads once more from the packaged files; nothing reaches the caller. A load
//   that leaves the units or the decks table empty has failed too.
// - SaveData's names and archives come from the server: a name is stored only when it is one of
//   the loader's own data files (a table of the load order, or a language of the languages table
//   loaded or arriving in the same batch), each entry's size is capped, and each file is replaced
//   atomically. A bad entry is logged and the others are still stored.
// - Translations are read through the loader (so they are digested like tables) and shown through
//   the settings store and the widget toolkit's text table, both injectable for tests.
// Main thread only; nothing is locked.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/streams.h"
#include "foundation/gamedata/framework/i_database.h"
#include "foundation/localization/translation_file.h"
#include "foundation/serializer/ordered_map.h"

namespace Platform {
class LocalizationTable;
class SettingsStore;
}  // namespace Platform

namespace BrasskeepServer::GameData {

// A table whose file exists neither downloaded nor packaged.
class MissingDataFileException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A table the game cannot run without (units, decks) came out of its file empty, as a units or
// decks file with a wrong version byte leaves it.
class EmptyDataTableException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class GameDataManager {
  public:
    static constexpr std::string_view DATA_FOLDER = "/Export/";
    static constexpr std::string_view DATA_EXTENSION = ".bytes";
    static constexpr std::string_view FILENAME_QUEST_EVENTS_SUFFIX = "_events";
    // Chunk size of a file read.
    static constexpr std::size_t READ_CHUNK_SIZE = 4048;
    // Largest data file taken from a server archive; the biggest table is far below it.
    static constexpr std::uint64_t MAX_DATA_FILE_SIZE = 16ull * 1024 * 1024;

    // File name (no extension) → the 16-byte MD5 of its whole content.
    using DataHashes = OrderedMap<std::string, std::vector<std::uint8_t>>;
    // File name → zip archive whose first entry is the file.
    using DataBytes = OrderedMap<std::string, std::vector<std::uint8_t>>;

    GameDataManager() = delete;

    // Loads every table unless a load has already run since start or the last stored server data.
    // Never fails: a failure is logged, after one reload from the packaged files.
    static void CheckDataIsLoaded();

    // Clears the table, then loads it from its file; a missing file throws MissingDataFileException.
    static void LoadData(IDatabase& db);
    // The file's whole content, downloaded copy first, its digest recorded under fileName; nullptr
    // when neither copy exists. A name that is no plain file name throws UnsafePathException.
    static std::unique_ptr<MemoryStream> ReadFile(std::string_view fileName);
    // The downloaded copy (logging "Loading downloaded data: " + fileName), else the packaged one.
    static std::unique_ptr<InputStream> OpenDataStream(std::string_view fileName);

    // The live digests of the files read since the last load started.
    static const DataHashes& GetDataHashes();

    // Stores the server's data files (see the note above) and marks the data as not loaded once
    // one is stored. Absent: nothing.
    static void SaveData(const DataBytes& dataBytes);
    static void SaveData(const std::optional<DataBytes>& dataBytes);
    // Deletes the downloaded copy of the table.
    static void DeleteSavedData(const IDatabase& db);

    static void LoadTranslations();
    static bool SetCurrentLanguage(std::string_view langName);
    static std::optional<TranslationDictionary> GetLanguageDictionary(std::string_view langName);

    // The tables in the order they are loaded (the registry's, foundation/gamedata/framework/tables.h);
    // the translations come right after the first.
    static std::span<IDatabase* const> LoadOrder();
    // True when `name` may be stored as a data file: a table of the load order or a language of
    // the languages table, and a plain file name.
    static bool IsDataFileName(std::string_view name, std::span<const std::string> languageNames);

    // The settings store that keeps the language choice: by default the current engine's, else
    // one the loader opens in the persistent directory. The text table: by default the toolkit's
    // current one. Both are only looked at; nullptr goes back to the default. Return the previous.
    static Platform::SettingsStore* SetSettingsStore(Platform::SettingsStore* settings);
    static Platform::LocalizationTable* SetLocalizationTable(Platform::LocalizationTable* table);

    // Forgets the load, the digests and the injected or opened services (tables are untouched):
    // process-wide state for tests.
    static void Reset();
};

}  // namespace BrasskeepServer::GameData
