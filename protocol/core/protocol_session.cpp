/*
 * Holds one replaceable callback in a function-local static, built on first use, and calls it
 * afresh for each account lookup, so no account pointer is cached here.
 */
#include "protocol/core/protocol_session.h"

#include <utility>

namespace BrasskeepServer {

namespace {
ProtocolSession::AccountSource& Source() {
    static ProtocolSession::AccountSource source;
    return source;
}
}  // namespace

ProtocolSession::AccountSource ProtocolSession::SetAccountSource(AccountSource source) {
    return std::exchange(Source(), std::move(source));
}

AccountData* ProtocolSession::CurrentAccount() {
    const AccountSource& source = Source();
    return source ? source() : nullptr;
}

}  // namespace BrasskeepServer
