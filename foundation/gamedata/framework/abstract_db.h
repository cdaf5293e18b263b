#pragma once
// AbstractDB<ThisType, DataType>: the generic table. Design note.
//
// - One table object per concrete table (Instance(), created on first call) and one record store
//   per concrete table, static for the process: records in insertion order plus an id index.
//   A record whose id is already there replaces the earlier one at the earlier one's position.
// - Records are created while loading (or from export rows) and are immutable afterwards; they
//   are held as shared_ptr<const DataType> because readers may keep one across a reload.
// - The table file (DataFile): int32 version, the table object's record (no table has marked
//   fields, so always count 0), int32 count, then each record's SerializedRecord in store order.
// - A table names its registry entry (table_registry.h) with FILE_NAME; the version and the source
//   table come from there. ItemAdded, ItemReplaced and OnClear let a table keep side indexes.
// - Tests reset a table with Instance().Clear(); nothing else is process-wide.
// Main thread only; nothing is locked.
//
//     class MissionsDB final : public AbstractDB<MissionsDB, MissionData> {
//     public:
//         static constexpr std::string_view FILE_NAME = "MissionsDB";
//     };

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ranges>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/gamedata/framework/abstract_data.h"
#include "foundation/gamedata/framework/i_database.h"
#include "foundation/gamedata/framework/table_registry.h"

namespace BrasskeepServer::GameData {

// A table file written for another version of its table.
class DataVersionException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Get of an id the table does not hold.
class RecordNotFoundException : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

namespace table_detail {

// Record positions by id in one open-addressed array: a load indexes every record of every table,
// and a node per record was a good part of it.
class IdIndex {
  public:
    // Nullptr when the id is not there.
    const std::size_t* Find(std::int32_t id) const {
        if (slots_.empty()) {
            return nullptr;
        }
        for (std::size_t k = Home(id);; k = (k + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[k];
            if (!slot.used) {
                return nullptr;
            }
            if (slot.id == id) {
                return &slot.position;
            }
        }
    }
    bool Contains(std::int32_t id) const { return Find(id) != nullptr; }
    // Adds the id at `position`; it must not be there yet.
    void Add(std::int32_t id, std::size_t position) {
        if (2 * (size_ + 1) > slots_.size()) {
            Grow(2 * (size_ + 1));
        }
        Place(id, position);
    }
    void Reserve(std::size_t n) {
        if (2 * n > slots_.size()) {
            Grow(2 * n);
        }
    }
    // Keeps the room for the next load.
    void Clear() {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        size_ = 0;
    }

  private:
    struct Slot {
        std::int32_t id = 0;
        bool used = false;
        std::size_t position = 0;
    };

    std::size_t Home(std::int32_t id) const {
        // Fibonacci hashing: consecutive ids spread over the array.
        return static_cast<std::size_t>(
                   (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15ull) >>
                   32) &
               (slots_.size() - 1);
    }
    void Place(std::int32_t id, std::size_t position) {
        std::size_t k = Home(id);
        while (slots_[k].used) {
            k = (k + 1) & (slots_.size() - 1);
        }
        slots_[k] = Slot{id, true, position};
        ++size_;
    }
    void Grow(std::size_t atLeast) {
        std::size_t capacity = 16;
        while (capacity < atLeast) {
            capacity *= 2;
        }
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
        size_ = 0;
        for (const Slot& slot : old) {
            if (slot.used) {
                Place(slot.id, slot.position);
            }
        }
    }

    std::vector<Slot> slots_;  // a power of two, at most half used
    std::size_t size_ = 0;
};

[[noreturn]] void ThrowWrongVersion(std::string_view fileName, std::int32_t found, int expected);
[[noreturn]] void ThrowNotFound(const char* recordFullName, std::int32_t id);
// Reads the table object's record; no table has marked fields, so its entries are skipped.
void SkipTableRecord(BinaryReader& reader);
void WriteEmptyTableRecord(BinaryWriter& writer);
std::int32_t ReadRecordCount(BinaryReader& reader, std::string_view fileName);
}  // namespace table_detail

template <class ThisType, class DataType>
class AbstractDB : public IDatabase {
  public:
    using Record = std::shared_ptr<const DataType>;

    static ThisType& Instance() {
        static ThisType instance;
        return instance;
    }

    // The records in store order, as const DataType&.
    static auto Iterator() {
        return std::views::transform(Items().records, [](const Record& r) -> const DataType& { return *r; });
    }
    // A snapshot: later changes to the table do not show in it.
    static std::vector<Record> GetAll() { return Items().records; }
    static const DataType& Get(std::int32_t id) { return *GetShared(id); }
    static Record GetShared(std::int32_t id) {
        const std::size_t* position = Items().indexById.Find(id);
        if (position == nullptr) {
            table_detail::ThrowNotFound(DataType::StaticClassInfo().fullName, id);
        }
        return Items().records[*position];
    }
    static int Count() { return static_cast<int>(Items().records.size()); }
    static bool Contains(std::int32_t id) { return Items().indexById.Contains(id); }
    static std::string GetFile() { return std::string(ThisType::FILE_NAME); }

    // IDatabase, in slot order.
    std::string GetTableName() const override { return std::string(Info().sourceTable); }
    void Clear() override {
        Items().records.clear();
        Items().indexById.Clear();
        OnClear();
    }
    void AddItem(const ValuesMap& map) override {
        auto record = std::make_shared<DataType>();
        record->SetData(map);
        Insert(std::move(record));
    }
    void Save(BinaryWriter& writer) const override {
        writer.WriteInt32(GetVersion());
        table_detail::WriteEmptyTableRecord(writer);
        writer.WriteInt32(static_cast<std::int32_t>(Items().records.size()));
        for (const Record& record : Items().records) {
            record->Save(writer);
        }
    }
    // Does not empty the table first; records read before a failure stay.
    void Load(BinaryReader& reader) override {
        const std::int32_t version = reader.ReadInt32();
        if (version != GetVersion()) {
            table_detail::ThrowWrongVersion(ThisType::FILE_NAME, version, GetVersion());
        }
        table_detail::SkipTableRecord(reader);
        const std::int32_t count = table_detail::ReadRecordCount(reader, ThisType::FILE_NAME);
        // Room for the records the bytes left can hold (each at least its entry count), never more
        // than a damaged count asks for.
        const std::size_t room =
            Items().records.size() + std::min(static_cast<std::size_t>(count), reader.Remaining() / 4);
        Items().records.reserve(room);
        Items().indexById.Reserve(room);
        for (std::int32_t i = 0; i < count; ++i) {
            auto record = std::make_shared<DataType>();
            record->Load(reader);
            Insert(std::move(record));
        }
    }
    std::string GetFileName() const override { return GetFile(); }

    virtual int GetVersion() const { return Info().version; }

  protected:
    AbstractDB() {
        static_assert(std::is_base_of_v<AbstractData, DataType>, "a table holds records");
        static_assert(HasGenericTable(ThisType::FILE_NAME), "the table needs an entry in GENERIC_TABLES");
    }
    // Called after a record has entered the store.
    virtual void ItemAdded(const Record& /*item*/) {}
    // Called instead of ItemAdded when the record has taken the place of an earlier one with its id.
    virtual void ItemReplaced(const Record& /*earlier*/, const Record& item) { ItemAdded(item); }
    // Called after the store has been emptied.
    virtual void OnClear() {}

  private:
    struct Store {
        std::vector<Record> records;
        table_detail::IdIndex indexById;
    };

    static constexpr const GenericTableInfo& Info() { return *FindGenericTable(ThisType::FILE_NAME); }

    void Insert(std::shared_ptr<DataType> record) {
        const std::int32_t id = record->id;
        Record stored = std::move(record);
        if (const std::size_t* position = Items().indexById.Find(id)) {
            const Record earlier = std::exchange(Items().records[*position], stored);
            ItemReplaced(earlier, stored);
        } else {
            Items().indexById.Add(id, Items().records.size());
            Items().records.push_back(stored);
            ItemAdded(stored);
        }
    }

    // Function-local so that a table is usable from any static initialiser.
    static Store& Items() {
        static Store store;
        return store;
    }
};

}  // namespace BrasskeepServer::GameData
