#pragma once
// The interface every game-data table offers the loader and the export tool. The virtual
// functions are declared in the table interface's slot order.

#include <string>

#include "foundation/data/values_map.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"

namespace BrasskeepServer::GameData {

class IDatabase {
  public:
    virtual ~IDatabase() = default;

    // The source table the export tool reads, e.g. "missions_view".
    virtual std::string GetTableName() const = 0;
    virtual void Clear() = 0;
    // One export row; the client never calls it.
    virtual void AddItem(const ValuesMap& map) = 0;
    // Writes the table file; the client never calls it.
    virtual void Save(BinaryWriter& writer) const = 0;
    // Reads the table file on top of what the table holds (the loader clears first).
    virtual void Load(BinaryReader& reader) = 0;
    // The table's file name without extension, e.g. "MissionsDB".
    virtual std::string GetFileName() const = 0;
};

}  // namespace BrasskeepServer::GameData
