// The account file through the account record's reader, and the game server's counters file
// beside it through the store's.

#include "account/account_data.h"
#include "foundation/core/format_exception.h"
#include "foundation/io/binary_reader.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "servers/account_store.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

void FuzzAccountFile(Input input) {
    UsePackagedTables();
    BinaryReader reader(input);
    AcceptOnly<EndOfStreamException, FormatException>([&] { AccountData account(reader); });
}

void FuzzCountersFile(Input input) {
    AccountData account;
    AcceptOnly<FormatException>([&] { Servers::AccountStore::ReadCounters(input, account); });
}

}  // namespace BrasskeepFuzz
