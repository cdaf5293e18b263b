/*
 * Backs the byte-keyed dictionary of the wire form: where its entry buffers come from, how a key
 * is looked up or replaced, and how values and kinds turn into text. A buffer request is rounded
 * up to a power-of-two size class, and the count given on release must lead to the same class, or
 * the block would land in the wrong cache. Lookup is a plain scan in insertion order, and setting
 * a key relies on it to decide between replacing and appending.
 */
#include "foundation/serializer/data_dictionary.h"

#include <bit>
#include <new>

#include "foundation/core/block_cache.h"
#include "foundation/serializer/number_text.h"

namespace BrasskeepServer {

namespace data_dictionary_detail {

namespace {

// Buffers of 1, 2, 4, 8 and 16 entries are cached, at most 128 of each (about 200 KiB a thread at
// worst); larger or surplus ones go to the heap.
template <int C>
using ClassCache = BlockCache<sizeof(DataEntry) << C>;

// The smallest C with 2^C >= n: 5 gives bit_width(4) = 3, the 8-entry class, and 8 gives
// bit_width(7) = 3 too. Zero is caught together with 1 because n - 1 would wrap around. 17 gives
// 5, which has no cache and falls to the heap.
int ClassOf(std::size_t n) {
    return n <= 1 ? 0 : static_cast<int>(std::bit_width(n - 1));
}

}  // namespace

void* AllocateEntries(std::size_t n) {
    const std::size_t used = n * sizeof(DataEntry);
    switch (ClassOf(n)) {
        case 0:
            return ClassCache<0>::Take(used);
        case 1:
            return ClassCache<1>::Take(used);
        case 2:
            return ClassCache<2>::Take(used);
        case 3:
            return ClassCache<3>::Take(used);
        case 4:
            return ClassCache<4>::Take(used);
        default:
            return ::operator new(used);
    }
}

void FreeEntries(void* p, std::size_t n) noexcept {
    switch (ClassOf(n)) {
        case 0:
            return ClassCache<0>::Give(p);
        case 1:
            return ClassCache<1>::Give(p);
        case 2:
            return ClassCache<2>::Give(p);
        case 3:
            return ClassCache<3>::Give(p);
        case 4:
            return ClassCache<4>::Give(p);
        default:
            ::operator delete(p);
    }
}

}  // namespace data_dictionary_detail

void DataDictionary::Set(std::uint8_t key, DataValue value) {
    // This search keeps keys unique; code that appends through Entries() has to see to that
    // itself.
    if (DataValue* existing = Find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.push_back(DataEntry{key, std::move(value)});
}

const DataValue* DataDictionary::Find(std::uint8_t key) const {
    for (const DataEntry& entry : entries_) {
        if (entry.key == key) {
            return &entry.value;
        }
    }
    return nullptr;
}

DataValue* DataDictionary::Find(std::uint8_t key) {
    // Casting const away is allowed because this overload runs on a non-const dictionary.
    return const_cast<DataValue*>(static_cast<const DataDictionary*>(this)->Find(key));
}

namespace {

template <typename T>
std::string Number(T v) {
    // Narrow integers promote to int here, so the byte 65 gives "65" and not a character.
    return std::to_string(v);
}

}  // namespace

std::string KindFullName(DataKind kind) {
    switch (kind) {
        case DataKind::Absent:
            return "System.Object";
        case DataKind::Dictionary:
            return "System.Collections.Generic.Dictionary`2";
        case DataKind::DataDictionary:
            return "BrasskeepServer.DataDictionary";
        default:
            return "System." + std::string(KindName(kind));
    }
}

std::string ValueText(const DataValue& value) {
    switch (value.Kind()) {
        case DataKind::Absent:
            return "[null]";
        case DataKind::Bool:
            return BoolToString(std::get<bool>(value));
        case DataKind::Byte:
            return Number(std::get<std::uint8_t>(value));
        case DataKind::Int16:
            return Number(std::get<std::int16_t>(value));
        case DataKind::Int32:
            return Number(std::get<std::int32_t>(value));
        case DataKind::Int64:
            return Number(std::get<std::int64_t>(value));
        case DataKind::Single:
            return SingleToString(std::get<float>(value));
        case DataKind::Double:
            return DoubleToString(std::get<double>(value));
        case DataKind::String:
            return std::get<std::string>(value);
        case DataKind::Dictionary: {
            const auto& d = std::get<SimpleDictionary>(value);
            // String keys with Int32 values give
            // "System.Collections.Generic.Dictionary`2[System.String,System.Int32]".
            return KindFullName(DataKind::Dictionary) + "[" + KindFullName(d.keyKind) + "," +
                   KindFullName(d.valueKind) + "]";
        }
        default:
            // Arrays and nested dictionaries show their type only, not their contents.
            return KindFullName(value.Kind());
    }
}

}  // namespace BrasskeepServer
