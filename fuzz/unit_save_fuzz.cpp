// One unit record of a saved game through UnitSaveRecord::Read and Check against the packaged
// tables. What both accept must write and read back as the same bytes.

#include <optional>
#include <vector>

#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "rules/level/level_data.h"
#include "rules/units/unit_save_record.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

void FuzzUnitSaveRecord(Input input) {
    UsePackagedTables();
    std::optional<UnitSaveRecord> record;
    AcceptOnly<EndOfStreamException, SavedGameException>([&] {
        BinaryReader reader(input);
        UnitSaveRecord read = UnitSaveRecord::Read(reader, LevelData::SAVE_VERSION);
        read.Check();
        record = std::move(read);
    });
    if (!record) {
        return;
    }
    BinaryWriter first;
    record->Write(first);
    const std::vector<std::uint8_t> written = first.Take();
    BinaryReader reader(written);
    const UnitSaveRecord again = UnitSaveRecord::Read(reader, LevelData::SAVE_VERSION);
    BinaryWriter second;
    again.Write(second);
    if (!reader.AtEnd() || second.Take() != written) {
        throw FuzzFinding("A unit record reads back differently");
    }
}

}  // namespace BrasskeepFuzz
