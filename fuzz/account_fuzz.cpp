// The account file through the account record's reader.

#include "account/account_data.h"
#include "foundation/core/format_exception.h"
#include "foundation/io/binary_reader.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

void FuzzAccountFile(Input input) {
    UsePackagedTables();
    BinaryReader reader(input);
    AcceptOnly<EndOfStreamException, FormatException>([&] { AccountData account(reader); });
}

}  // namespace BrasskeepFuzz
