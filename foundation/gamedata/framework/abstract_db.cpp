/*
 * Holds the parts of the generic table that do not depend on the record type: error texts, the
 * table object's record and the checked record count. AbstractDB's Save and Load call them around
 * their own loop over the records.
 */
#include "foundation/gamedata/framework/abstract_db.h"

#include "foundation/serializer/serializer.h"

namespace BrasskeepServer::GameData::table_detail {

void ThrowWrongVersion(std::string_view fileName, std::int32_t found, int expected) {
    std::string message = "BrasskeepServer.GameData.";
    message += fileName;
    message +=
        ": data file has wrong version(" + std::to_string(found) + "), expected: " + std::to_string(expected);
    throw DataVersionException(message);
}

void ThrowNotFound(const char* recordFullName, std::int32_t id) {
    throw RecordNotFoundException(std::string(recordFullName) +
                                  " not found in DB with id=" + std::to_string(id));
}

void SkipTableRecord(BinaryReader& reader) {
    const std::int32_t count = reader.ReadInt32();
    if (count < 0) {
        throw FormatException("Table record has a negative entry count " + std::to_string(count));
    }
    for (std::int32_t i = 0; i < count; ++i) {
        // Both results are dropped, but the reads are needed to move the reader past the entry to
        // the record count that follows.
        reader.ReadStringView();
        Serializer::ReadValue(reader);
    }
}

void WriteEmptyTableRecord(BinaryWriter& writer) {
    writer.WriteInt32(0);
}

std::int32_t ReadRecordCount(BinaryReader& reader, std::string_view fileName) {
    const std::int32_t count = reader.ReadInt32();
    // Without this check a count of -1 would run Load's loop zero times, and a damaged file would
    // pass as an empty table.
    if (count < 0) {
        throw FormatException("BrasskeepServer.GameData." + std::string(fileName) +
                              ": negative record count " + std::to_string(count));
    }
    return count;
}

}  // namespace BrasskeepServer::GameData::table_detail
