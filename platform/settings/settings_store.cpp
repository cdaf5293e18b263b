/*
 * Keeps settings as rows of one SQLite table, each holding a kind and either a text or a number.
 * The typed setters go through Write and the getters through Read, which share the single
 * connection opened by the constructor. Every query is a Statement local to its method, so it is
 * finalised before the method returns. SQLite errors surface as std::runtime_error.
 */
#include "platform/settings/settings_store.h"

#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

namespace Platform {

namespace {

// Owns one prepared statement for its scope. Parameters are numbered from 1, and all must be bound
// before Step.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // SQLite leaves stmt_ null when preparing fails, so nothing leaks although the destructor
        // doesn't run after this throw.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("Settings store: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, const std::string& text) {
        // The explicit length keeps embedded zero bytes, and SQLITE_TRANSIENT makes SQLite copy
        // the text, so the string may die before Step.
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int index, int value) { sqlite3_bind_int(stmt_, index, value); }
    void Bind(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
    void BindNull(int index) { sqlite3_bind_null(stmt_, index); }
    // True means a row is ready to read, false that the statement has finished; any other result,
    // such as a lock that outlasts the busy timeout, throws.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            throw std::runtime_error(std::string("Settings store: ") + sqlite3_errmsg(db_));
        }
        return false;
    }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

// A folder of its own: the data directory's files are flat and may all be deleted at once, which
// must never take the open database (and its journal files) with them.
SettingsStore::SettingsStore(const std::filesystem::path& directory)
    : path_(directory / "settings" / "settings.sqlite") {
    std::error_code ec;
    // The error code is ignored here because a directory that couldn't be made shows up as a
    // failure to open the file.
    std::filesystem::create_directories(path_.parent_path(), ec);
    if (sqlite3_open_v2(path_.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails; the message must be copied
        // from it before it is closed.
        const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("Settings store can't open " + path_.string() + ": " + reason);
    }
    // Waits up to 2000 ms for another connection's lock. Set before the first statements, as these
    // may already meet a locked file.
    sqlite3_busy_timeout(db_, 2000);
    Exec("PRAGMA journal_mode=WAL");
    // In WAL mode FULL syncs the log at each commit, so a committed setting survives a power loss
    // at the price of slower writes.
    Exec("PRAGMA synchronous=FULL");
    Exec(
        "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
        "text_value TEXT, number_value REAL)");
}

SettingsStore::~SettingsStore() {
    sqlite3_close(db_);
}

void SettingsStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is allocated by SQLite, so it is copied and then freed before throwing.
        const std::string reason = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("Settings store: " + reason);
    }
}

std::optional<SettingsStore::Stored> SettingsStore::Read(const std::string& key) const {
    Statement s(db_, "SELECT kind, text_value, number_value FROM settings WHERE key = ?1");
    s.Bind(1, key);
    if (!s.Step()) {
        return std::nullopt;
    }
    Stored stored{static_cast<Kind>(sqlite3_column_int(s.get(), 0)), {}, sqlite3_column_double(s.get(), 2)};
    // The text column is NULL for numbers, which leaves text empty. sqlite3_column_bytes comes
    // after sqlite3_column_text because that call may convert the value and change its size. The
    // buffer belongs to the statement, hence the copy.
    if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1))) {
        stored.text.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 1)));
    }
    return stored;
}

// Inserts or overwrites in one statement. All three value columns are replaced, so storing an int
// under a key that held a string also clears the old text.
void SettingsStore::Write(const std::string& key, Kind kind, const std::string* text, double number) {
    Statement s(db_,
                "INSERT INTO settings (key, kind, text_value, number_value) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT(key) DO UPDATE SET kind = ?2, text_value = ?3, number_value = ?4");
    s.Bind(1, key);
    s.Bind(2, static_cast<int>(kind));
    if (text != nullptr) {
        s.Bind(3, *text);
    } else {
        s.BindNull(3);
    }
    s.Bind(4, number);
    s.Step();
}

int SettingsStore::GetInt(const std::string& key, int defaultValue) const {
    const auto v = Read(key);
    // Kinds aren't converted: after SetInt(key, 7), GetFloat(key) returns its default. The double
    // in number_value holds a 32-bit int exactly.
    return v && v->kind == Kind::Int ? static_cast<int>(v->number) : defaultValue;
}

float SettingsStore::GetFloat(const std::string& key, float defaultValue) const {
    const auto v = Read(key);
    return v && v->kind == Kind::Float ? static_cast<float>(v->number) : defaultValue;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& defaultValue) const {
    const auto v = Read(key);
    return v && v->kind == Kind::String ? v->text : defaultValue;
}

void SettingsStore::SetInt(const std::string& key, int value) {
    Write(key, Kind::Int, nullptr, value);
}
void SettingsStore::SetFloat(const std::string& key, float value) {
    Write(key, Kind::Float, nullptr, value);
}
void SettingsStore::SetString(const std::string& key, const std::string& value) {
    Write(key, Kind::String, &value, 0.0);
}

// True for a value of whatever kind, so a getter can still return its default for a key that
// exists.
bool SettingsStore::HasKey(const std::string& key) const {
    return Read(key).has_value();
}

// Deleting a missing key matches no rows and isn't an error.
void SettingsStore::DeleteKey(const std::string& key) {
    Statement s(db_, "DELETE FROM settings WHERE key = ?1");
    s.Bind(1, key);
    s.Step();
}

void SettingsStore::DeleteAll() {
    Exec("DELETE FROM settings");
}

}  // namespace Platform
