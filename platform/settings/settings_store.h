#pragma once
// The persistent settings store: int, float and string values by key, kept across runs in an
// SQLite file "settings/settings.sqlite" under the persistent data directory. Every write is committed at
// once (SQLite's journal makes it crash-safe), so Save() has nothing left to do. Keys and values are stored
// exactly as given. A value read with the wrong kind gives the default, as a missing key does.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/data_paths.h"

struct sqlite3;

namespace Platform {

class SettingsStore {
  public:
    // Creates the directory when missing; throws std::runtime_error when the file can't be opened.
    explicit SettingsStore(const std::filesystem::path& directory);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    void Save() {}

    const std::filesystem::path& path() const { return path_; }

  private:
    enum class Kind { Int = 1, Float = 2, String = 3 };
    struct Stored {
        Kind kind;
        std::string text;
        double number;
    };
    std::optional<Stored> Read(const std::string& key) const;
    void Write(const std::string& key, Kind kind, const std::string* text, double number);
    void Exec(const char* sql);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
};

}  // namespace Platform
