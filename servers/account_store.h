#pragma once
// The game server's accounts: one file per login in the server's own data folder, in the account
// file's format. The login is a player's only credential, so it is never written in the clear: a
// file is named after the login's SHA-256 (no login can reach outside the folder), and logs name a
// login by a short tag of that hash. A folder of an earlier form, whose files were named after the
// login's bytes in hex, has a file renamed at its login's first load.
//
// The account file's format holds no counters (the ratings: daily rewards, the special mode, match
// counts), nor the extra mates and the challenges bought, which the server's requests change all
// the same. They go to a counters file of the store's own beside the account file ("counters_"
// and the same hash): an int32 version (1), then the ratings, the extra mates and the challenges
// bought, each an int32 count and that many int32s. The counters file is replaced first, then the
// account file. Every write replaces the file atomically, so a server stopped mid-write leaves the
// account as it was before. A new login starts with the packaged account. It keeps no state
// beyond its folder: the game server's thread reads through it while the account writer's thread
// (account_writer.h) writes, never the same login's file at once.

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "account/account_data.h"

namespace BrasskeepServer::Servers {

class AccountStore {
  public:
    // Creates the folder when it is missing.
    explicit AccountStore(std::filesystem::path folder);

    // The stored account of the login, or a fresh copy of the packaged one (not stored until
    // saved). A damaged file throws.
    std::unique_ptr<AccountData> Load(const std::string& login) const;
    void Save(const std::string& login, const AccountData& account) const;
    // The same, with the account's bytes already made (Bytes).
    void Save(const std::string& login, const std::vector<std::uint8_t>& bytes) const;
    bool Exists(const std::string& login) const;
    std::filesystem::path PathOf(const std::string& login) const;
    // What logs name a login by.
    static std::string Tag(const std::string& login);
    const std::filesystem::path& Folder() const { return folder_; }

    // What Save writes, both files' bytes in one (an int32 size, the account file, the counters
    // file): by them the server tells whether a request changed an account.
    static std::vector<std::uint8_t> Bytes(const AccountData& account);
    // The account file's bytes alone.
    static std::vector<std::uint8_t> FileBytes(const AccountData& account);
    std::filesystem::path CountersPathOf(const std::string& login) const;
    // Reads a counters file into the account; a damaged one throws.
    static void ReadCounters(std::span<const std::uint8_t> bytes, AccountData& account);

  private:
    std::filesystem::path folder_;
};

}  // namespace BrasskeepServer::Servers
