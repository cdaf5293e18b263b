// The serializer's file form: the first byte picks the record, the rest is its serialized record.
// A record the reader accepted and the writer takes must read back to the same bytes.

#include <vector>

#include "foundation/core/format_exception.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "foundation/gamedata/campaign/reward_item_data.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/serializer.h"
#include "fuzz/fuzz_target.h"
#include "tests/foundation/serializer/test_records.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

namespace {

// Loads a record, saves it, then loads and saves that output again. The two outputs are compared
// with each other, not with the input, so an input the writer would put differently is still fine.
template <class T>
void RoundTrip(Input bytes) {
    BinaryReader reader(bytes);
    T first;
    Serializer::Load(first, reader);
    BinaryWriter writer;
    Serializer::Save(first, writer);
    const std::vector<std::uint8_t> written = writer.Take();

    BinaryReader again(written);
    T second;
    Serializer::Load(second, again);
    BinaryWriter rewriter;
    Serializer::Save(second, rewriter);
    // AtEnd applies to the record's own output: bytes left there mean the reader took less than
    // the writer wrote, even if both outputs match.
    if (rewriter.Take() != written || !again.AtEnd()) {
        throw FuzzFinding("A file record read back differs");
    }
}

}  // namespace

void FuzzSerializerFile(Input input) {
    if (input.empty()) {
        return;
    }
    // An input of one byte gives an empty record, which the reader still has to handle.
    const Input record = input.subspan(1);
    AcceptOnly<EndOfStreamException, FormatException, SerializationException>([&] {
        using namespace SerializerTest;
        // A first byte of 9 gives 3, NullableRecord; the default takes remainder 5. A new record
        // type changes the divisor and so remaps existing inputs.
        switch (input[0] % 6) {
            case 0:
                return RoundTrip<MissionRecord>(record);
            case 1:
                return RoundTrip<AliasRecord>(record);
            case 2:
                return RoundTrip<WideRecord>(record);
            case 3:
                return RoundTrip<NullableRecord>(record);
            case 4:
                return RoundTrip<GameData::MissionData>(record);
            default:
                return RoundTrip<GameData::RewardItemData>(record);
        }
    });
}

}  // namespace BrasskeepFuzz
