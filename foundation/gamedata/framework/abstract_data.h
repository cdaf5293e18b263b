#pragma once
// The base of every table record: its id, and the file form through the serializer. A record
// class adds its public marked fields in its own field table with AbstractData as the base, so
// "id" is the last entry of every stored record.

#include <cstdint>

#include "foundation/data/values_map.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/class_info.h"

namespace BrasskeepServer::GameData {

class AbstractData : public Serializable {
    BK_SERIALIZABLE()

  public:
    std::int32_t id = 0;

    // Fills the record from an export row; a missing column fails.
    void SetData(const ValuesMap& map);
    void Save(BinaryWriter& writer) const;
    void Load(BinaryReader& reader);
};

}  // namespace BrasskeepServer::GameData
