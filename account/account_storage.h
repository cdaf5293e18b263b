#pragma once
// Utils: the account file for AccountData. The rules of when it is read and written live in
// foundation/files/account_files.h; these are the entry points the rest of the game calls. The
// request facade adds the form without an account, passing its current one.

#include <memory>

#include "account/account_data.h"
#include "foundation/core/constants.h"
#include "foundation/files/local_files.h"

namespace Utils {

// A fresh level-1 account (not an offline build), else the "account" file, else the packaged fake
// account; nullptr when that is missing too. A damaged file throws.
std::unique_ptr<BrasskeepServer::AccountData> LoadAccount(
    bool offlineBuild = BrasskeepServer::Constants::IS_OFFLINE_BUILD);

// Writes `current` to the "account" file when the rules allow; otherwise the file stays as it was.
void SaveAccount(const BrasskeepServer::AccountData& current, bool fromEditor,
                 bool offlineBuild = BrasskeepServer::Constants::IS_OFFLINE_BUILD);

// Writes `account` to a stream the caller opened and commits it when the rules allow.
void SaveAccount(std::unique_ptr<PersistentFileOutput> stream, const BrasskeepServer::AccountData& account,
                 bool testAccount, bool fromEditor,
                 bool offlineBuild = BrasskeepServer::Constants::IS_OFFLINE_BUILD);

}  // namespace Utils
