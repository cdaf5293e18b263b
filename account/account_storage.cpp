/*
 * Binds the account file templates to AccountData, so callers need only these plain functions;
 * each passes its arguments straight on.
 */
#include "account/account_storage.h"

#include <utility>

#include "foundation/files/account_files.h"

namespace Utils {

static_assert(AccountRecord<BrasskeepServer::AccountData>);

std::unique_ptr<BrasskeepServer::AccountData> LoadAccount(bool offlineBuild) {
    // The explicit template argument selects the template; without it the call would resolve to
    // this very function and recurse without end.
    return LoadAccount<BrasskeepServer::AccountData>(offlineBuild);
}

void SaveAccount(const BrasskeepServer::AccountData& current, bool fromEditor, bool offlineBuild) {
    SaveAccount<BrasskeepServer::AccountData>(current, fromEditor, offlineBuild);
}

void SaveAccount(std::unique_ptr<PersistentFileOutput> stream, const BrasskeepServer::AccountData& account,
                 bool testAccount, bool fromEditor, bool offlineBuild) {
    SaveAccount<BrasskeepServer::AccountData>(std::move(stream), account, testAccount, fromEditor,
                                              offlineBuild);
}

}  // namespace Utils
