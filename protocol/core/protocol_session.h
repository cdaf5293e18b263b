#pragma once
// What the protocol model reads of the client's session: the current account (the one the
// request facade holds). The facade installs the source; until then there is no account, so a
// request takes no preference bytes and the local user plays without one. Main thread.

#include <functional>

namespace BrasskeepServer {

class AccountData;

class ProtocolSession {
  public:
    ProtocolSession() = delete;

    using AccountSource = std::function<AccountData*()>;

    // Installs the source and returns the one it replaces; an empty one uninstalls.
    static AccountSource SetAccountSource(AccountSource source);
    // Null when no source is installed or it has no account.
    static AccountData* CurrentAccount();
};

}  // namespace BrasskeepServer
