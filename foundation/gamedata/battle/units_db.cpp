/*
 * Stores unit templates in a vector in order of arrival, with a map from id to vector position for
 * lookups. Rows, records from a file and ready-made lists enter through Put, which decides between
 * replacing and appending. Save walks the vector, so a saved table keeps that order.
 */
#include "foundation/gamedata/battle/units_db.h"

#include "foundation/core/log.h"
#include "foundation/gamedata/framework/row_values.h"

namespace BrasskeepServer::GameData {

namespace {

// Smallest record of the units file: an empty name and no level bands.
constexpr std::size_t MIN_UNIT_RECORD_SIZE = 67;

}  // namespace

UnitsDB::Store& UnitsDB::Items() {
    static Store store;
    return store;
}

UnitsDB::Record UnitsDB::Get(std::int32_t id) {
    const auto it = Items().indexById.find(id);
    if (it == Items().indexById.end()) {
        Log::Error("Requested unit data not found: " + std::to_string(id));
        return nullptr;
    }
    return Items().records[it->second];
}

bool UnitsDB::Contains(std::int32_t id) {
    return Items().indexById.contains(id);
}

int UnitsDB::Count() {
    return static_cast<int>(Items().records.size());
}

UnitData& UnitsDB::Put(std::shared_ptr<UnitData> unit) {
    Store& store = Items();
    const std::int32_t id = unit->id;
    // Taken before the move empties the pointer; the template itself stays at the same address, so
    // the returned reference holds for as long as the store keeps it.
    UnitData& stored = *unit;
    if (const auto it = store.indexById.find(id); it != store.indexById.end()) {
        // Reusing the slot leaves the index correct, and a caller that still holds the earlier
        // template keeps it unchanged.
        store.records[it->second] = std::move(unit);
    } else {
        store.indexById.emplace(id, store.records.size());
        store.records.push_back(std::move(unit));
    }
    return stored;
}

void UnitsDB::SetItems(std::vector<UnitData> units) {
    Items() = Store{};
    for (UnitData& unit : units) {
        Put(std::make_shared<UnitData>(std::move(unit)));
    }
}

void UnitsDB::Clear() {
    Items() = Store{};
}

void UnitsDB::AddItem(const ValuesMap& map) {
    const std::int32_t id = RowValues::Int(map, "id");
    const auto it = Items().indexById.find(id);
    // Two rows with id 7 and levels 1 and 5 give one template with two bands. Its other columns
    // come from the first row; those of later rows are ignored.
    UnitData& unit =
        it != Items().indexById.end() ? *Items().records[it->second] : Put(std::make_shared<UnitData>(map));
    unit.AddLevelBand(map);
}

void UnitsDB::Save(BinaryWriter& writer) const {
    for (const std::shared_ptr<UnitData>& unit : Items().records) {
        unit->CheckWritable();
    }
    writer.WriteByte(VERSION);
    writer.WriteInt32(static_cast<std::int32_t>(Items().records.size()));
    for (const std::shared_ptr<UnitData>& unit : Items().records) {
        unit->Write(writer);
    }
}

void UnitsDB::Load(BinaryReader& reader) {
    const std::uint8_t version = reader.ReadByte();
    if (version != VERSION) {
        Log::Error("Units data has wrong version: " + std::to_string(version) +
                   ", expected: " + std::to_string(VERSION));
        return;
    }
    const std::int32_t count = reader.ReadInt32();
    // Runs before any record is built, so the count is tested first: 10 records ask for at least
    // 670 bytes.
    reader.RequireElements(count, MIN_UNIT_RECORD_SIZE);
    for (std::int32_t i = 0; i < count; ++i) {
        Put(std::make_shared<UnitData>(reader));
    }
}

}  // namespace BrasskeepServer::GameData
