#pragma once
// The wire form of one object: byte keys to dynamically typed values, in insertion order.
// A value keeps its primitive's kind and width inline (no allocation per number), tells typed
// arrays from object arrays, and holds nested dictionaries by value. Setting a key that is
// already there replaces the value in place, so the entry keeps its first position.
//
// Entry buffers come from per-thread caches of freed buffers (EntryAllocator over
// foundation/core/block_cache.h, one per size class): a message's tree is built and dropped in one
// go, and taking its many small buffers from the general heap cost about a quarter of a wire round
// trip. The caches hold plain heap blocks, so a tree may be dropped on any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace BrasskeepServer {

struct DataValue;
struct DataEntry;
struct SimpleEntry;

// The alternative index of DataValue, in the same order.
enum class DataKind : std::uint8_t {
    Absent,
    Bool,
    Byte,
    Int16,
    Int32,
    Int64,
    Single,
    Double,
    String,
    BoolArray,
    ByteArray,
    Int16Array,
    Int32Array,
    Int64Array,
    SingleArray,
    DoubleArray,
    Dictionary,
    ObjectArray,
    DataDictionary,
};

namespace data_dictionary_detail {
// Room for at least `n` entries; FreeEntries takes the same `n` back.
void* AllocateEntries(std::size_t n);
void FreeEntries(void* p, std::size_t n) noexcept;
}  // namespace data_dictionary_detail

template <typename T>
struct EntryAllocator {
    using value_type = T;
    EntryAllocator() = default;
    template <typename U>
    EntryAllocator(const EntryAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        static_assert(std::is_same_v<T, DataEntry>, "the cache is sized for dictionary entries");
        return static_cast<T*>(data_dictionary_detail::AllocateEntries(n));
    }
    void deallocate(T* p, std::size_t n) noexcept { data_dictionary_detail::FreeEntries(p, n); }
    // Values of the scalar kinds (up to Double) hold nothing; skipping their destructor skips the
    // variant's destroy dispatch on most entries of a dropped tree.
    void destroy(T* p) noexcept {
        if (p->value.Kind() > DataKind::Double) {
            p->~T();
        }
    }
    friend bool operator==(EntryAllocator, EntryAllocator) { return true; }
};

using DataEntries = std::vector<DataEntry, EntryAllocator<DataEntry>>;

// The entry types are still incomplete here, so the members that use the entry vector are defined
// below them: clang instantiates such a member where it first meets it.
class DataDictionary {
  public:
    DataDictionary();
    DataDictionary(const DataDictionary&);
    DataDictionary(DataDictionary&&) noexcept;
    DataDictionary& operator=(const DataDictionary&);
    DataDictionary& operator=(DataDictionary&&) noexcept;
    ~DataDictionary();

    // Replaces an existing entry in place, else appends.
    void Set(std::uint8_t key, DataValue value);
    // Nullptr when the key is missing.
    const DataValue* Find(std::uint8_t key) const;
    DataValue* Find(std::uint8_t key);
    bool Contains(std::uint8_t key) const { return Find(key) != nullptr; }

    std::size_t Size() const;
    bool Empty() const;
    void Reserve(std::size_t n);
    const DataEntries& Entries() const { return entries_; }
    DataEntries& Entries() { return entries_; }

    friend bool operator==(const DataDictionary& a, const DataDictionary& b);

  private:
    DataEntries entries_;
};

// A dictionary whose keys and values are simple (primitives, enumerations, strings or simple
// dictionaries): it travels as itself. The kinds are kept so that an empty one is typed too.
struct SimpleDictionary {
    DataKind keyKind = DataKind::Absent;
    DataKind valueKind = DataKind::Absent;
    std::vector<SimpleEntry> entries;

    friend bool operator==(const SimpleDictionary& a, const SimpleDictionary& b);
};

using ObjectArray = std::vector<DataValue>;

using DataVariant =
    std::variant<std::monostate, bool, std::uint8_t, std::int16_t, std::int32_t, std::int64_t, float, double,
                 std::string, std::vector<bool>, std::vector<std::uint8_t>, std::vector<std::int16_t>,
                 std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<float>,
                 std::vector<double>, SimpleDictionary, ObjectArray, DataDictionary>;

struct DataValue : DataVariant {
    using DataVariant::DataVariant;
    using DataVariant::operator=;
    // Absent; user-provided so that a value made in a fresh array is not zeroed first (defined
    // below, where the entry types are complete).
    DataValue() noexcept;

    DataKind Kind() const { return static_cast<DataKind>(index()); }
    bool IsAbsent() const { return index() == 0; }

    friend bool operator==(const DataValue& a, const DataValue& b);
};

struct SimpleEntry {
    DataValue key;
    DataValue value;

    friend bool operator==(const SimpleEntry& a, const SimpleEntry& b) {
        return a.key == b.key && a.value == b.value;
    }
};

struct DataEntry {
    std::uint8_t key;
    DataValue value;

    // Made by the thousand while a message is built: an absent value, nothing zeroed first.
    DataEntry() noexcept : key(0) {}
    DataEntry(std::uint8_t entryKey, DataValue entryValue) : key(entryKey), value(std::move(entryValue)) {}
    // A value made in place, as a writer appends one.
    template <typename T, typename... A>
    DataEntry(std::uint8_t entryKey, std::in_place_type_t<T> type, A&&... args)
        : key(entryKey), value(type, std::forward<A>(args)...) {}

    friend bool operator==(const DataEntry& a, const DataEntry& b) {
        return a.key == b.key && a.value == b.value;
    }
};

inline DataValue::DataValue() noexcept {}

inline DataDictionary::DataDictionary() = default;
inline DataDictionary::DataDictionary(const DataDictionary&) = default;
inline DataDictionary::DataDictionary(DataDictionary&&) noexcept = default;
inline DataDictionary& DataDictionary::operator=(const DataDictionary&) = default;
inline DataDictionary& DataDictionary::operator=(DataDictionary&&) noexcept = default;
inline DataDictionary::~DataDictionary() = default;

inline std::size_t DataDictionary::Size() const {
    return entries_.size();
}
inline bool DataDictionary::Empty() const {
    return entries_.empty();
}
inline void DataDictionary::Reserve(std::size_t n) {
    entries_.reserve(n);
}

inline bool operator==(const DataValue& a, const DataValue& b) {
    return static_cast<const DataVariant&>(a) == static_cast<const DataVariant&>(b);
}
inline bool operator==(const DataDictionary& a, const DataDictionary& b) {
    return a.entries_ == b.entries_;
}
inline bool operator==(const SimpleDictionary& a, const SimpleDictionary& b) {
    return a.keyKind == b.keyKind && a.valueKind == b.valueKind && a.entries == b.entries;
}

// The platform's short class name of a value's kind ("Int32", "Object[]", "Dictionary`2").
constexpr std::string_view KindName(DataKind kind) {
    constexpr std::string_view names[] = {
        "",         "Boolean",  "Byte",         "Int16",    "Int32",          "Int64",   "Single",
        "Double",   "String",   "Boolean[]",    "Byte[]",   "Int16[]",        "Int32[]", "Int64[]",
        "Single[]", "Double[]", "Dictionary`2", "Object[]", "DataDictionary",
    };
    return names[static_cast<std::size_t>(kind)];
}
// The platform's full type name of a kind ("System.Int32"), used where a value prints its type.
std::string KindFullName(DataKind kind);
// The platform's text of a value (numbers in invariant form, "True"/"False", a container's type name).
std::string ValueText(const DataValue& value);

}  // namespace BrasskeepServer
