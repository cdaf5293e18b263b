#pragma once
// Utils: where the player account is kept and when it is read or written. The file format belongs
// to the account record; these templates take any record that offers what the account record does:
//
//     Account()                            an account with its defaults (name absent)
//     explicit Account(BinaryReader&)      reads the account file format; throws on a damaged file
//     void Write(BinaryWriter&) const      writes the account file format
//     void SetCash(std::span<const int32_t>)
//     int32_t level;  std::optional<std::string> name;
//
// The account record instantiates them with AccountData; the request facade passes its current
// account to SaveAccount. `offlineBuild` is the build's switch, a parameter so both branches can
// be exercised.

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/core/constants.h"
#include "foundation/files/local_files.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"

namespace Utils {

inline constexpr std::string_view FAKE_ACCOUNT_RESOURCE = "/Export/fake_account_data";

template <class A>
concept AccountRecord = std::default_initializable<A> &&
    std::constructible_from<A, BrasskeepServer::BinaryReader&> &&
    requires(A account, const A& constAccount, BrasskeepServer::BinaryWriter& writer,
             std::span<const std::int32_t> cash) {
    constAccount.Write(writer);
    account.SetCash(cash);
    account.level = 1;
    { constAccount.name.has_value() } -> std::convertible_to<bool>;
};

// The wallet of a new account: credits, parts, revive runes, craft runes, boosters.
inline std::array<std::int32_t, 5> NewAccountCash() {
    using BrasskeepServer::GameData::GameParameters;
    return {GameParameters::accountCash0, GameParameters::accountCash1, GameParameters::accountCash2,
            GameParameters::accountCash3, 0};
}

// The account to use when none is held. Not an offline build: a fresh level-1 account with the
// start wallet, the file is not looked at. Offline build: the "account" file; an empty or missing
// file falls back to the packaged fake account; nullptr when that is missing too. A damaged file
// throws the reader's exception (no fallback).
template <AccountRecord Account>
std::unique_ptr<Account> LoadAccount(bool offlineBuild = BrasskeepServer::Constants::IS_OFFLINE_BUILD) {
    if (!offlineBuild) {
        auto account = std::make_unique<Account>();
        const std::array<std::int32_t, 5> cash = NewAccountCash();
        account->SetCash(cash);
        account->level = 1;
        return account;
    }
    if (auto file = OpenPersistentFileInput(ACCOUNT_FILE_NAME); file && file->Length() != 0) {
        const std::vector<std::uint8_t> bytes = BrasskeepServer::ReadToEnd(*file);
        BrasskeepServer::BinaryReader reader(bytes);
        return std::make_unique<Account>(reader);
    }
    auto packaged = LoadBinary(FAKE_ACCOUNT_RESOURCE);
    if (!packaged) {
        return nullptr;
    }
    BrasskeepServer::BinaryReader reader(packaged->Remaining());
    return std::make_unique<Account>(reader);
}

// Whether an account may be written at all: only in an offline build, for a test account or from
// the editor, and never an account without a name.
template <AccountRecord Account>
bool ShouldSaveAccount(const Account& account, bool testAccount, bool fromEditor, bool offlineBuild) {
    return (offlineBuild || testAccount || fromEditor) && account.name.has_value();
}

// Writes `account` to a stream the caller opened and commits it. When the rule says no, the stream
// is dropped uncommitted, so the file it would replace stays as it was.
template <AccountRecord Account>
void SaveAccount(std::unique_ptr<PersistentFileOutput> stream, const Account& account, bool testAccount,
                 bool fromEditor, bool offlineBuild = BrasskeepServer::Constants::IS_OFFLINE_BUILD) {
    if (!stream || !ShouldSaveAccount(account, testAccount, fromEditor, offlineBuild)) {
        return;
    }
    BrasskeepServer::BinaryWriter writer;
    account.Write(writer);
    stream->Write(writer.Bytes());
    stream->Commit();
}

// Saves the current account to the "account" file; the file is opened only when it is written.
template <AccountRecord Account>
void SaveAccount(const Account& current, bool fromEditor,
                 bool offlineBuild = BrasskeepServer::Constants::IS_OFFLINE_BUILD) {
    if (!ShouldSaveAccount(current, false, fromEditor, offlineBuild)) {
        return;
    }
    SaveAccount(OpenPersistentFileOutput(ACCOUNT_FILE_NAME), current, false, fromEditor, offlineBuild);
}

}  // namespace Utils
