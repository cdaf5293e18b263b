#include "foundation/serializer/data_dictionary.h"

#include <bit>
#include <new>
#include <utility>

#include "foundation/serializer/number_text.h"

namespace BrasskeepServer {

namespace data_dictionary_detail {

namespace {

// Buffers of 1, 2, 4, 8 and 16 entries are cached, at most kMaxCached of each (about 200 KiB a
// thread at worst); larger or surplus ones go to the heap.
constexpr int kClasses = 5;
constexpr std::uint32_t kMaxCached = 128;

struct FreeBlock {
    FreeBlock* next;
};

// Set once the thread's cache is gone: dictionaries destroyed after it (static ones at exit) use
// the heap directly.
thread_local bool tCacheClosed = false;

struct EntryCache {
    FreeBlock* heads[kClasses] = {};
    std::uint32_t counts[kClasses] = {};

    EntryCache() = default;
    EntryCache(const EntryCache&) = delete;
    EntryCache& operator=(const EntryCache&) = delete;
    ~EntryCache() {
        for (FreeBlock*& head : heads) {
            while (head != nullptr) {
                ::operator delete(std::exchange(head, head->next));
            }
        }
        tCacheClosed = true;
    }
};

thread_local EntryCache tCache;

int ClassOf(std::size_t n) {
    return n <= 1 ? 0 : static_cast<int>(std::bit_width(n - 1));
}

}  // namespace

void* AllocateEntries(std::size_t n) {
    const int c = ClassOf(n);
    if (c >= kClasses) {
        return ::operator new(n * sizeof(DataEntry));
    }
    if (!tCacheClosed) {
        EntryCache& cache = tCache;
        if (FreeBlock* block = cache.heads[c]) {
            cache.heads[c] = block->next;
            --cache.counts[c];
            return block;
        }
    }
    // The whole size class even when this thread's cache is gone: the block may be freed on a
    // thread whose cache files it under that class.
    return ::operator new(sizeof(DataEntry) << c);
}

void FreeEntries(void* p, std::size_t n) noexcept {
    const int c = ClassOf(n);
    if (c >= kClasses || tCacheClosed || tCache.counts[c] == kMaxCached) {
        ::operator delete(p);
        return;
    }
    EntryCache& cache = tCache;
    cache.heads[c] = ::new (p) FreeBlock{cache.heads[c]};
    ++cache.counts[c];
}

}  // namespace data_dictionary_detail

void DataDictionary::Set(std::uint8_t key, DataValue value) {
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
    return const_cast<DataValue*>(static_cast<const DataDictionary*>(this)->Find(key));
}

namespace {

template <typename T>
std::string Number(T v) {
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
            return KindFullName(DataKind::Dictionary) + "[" + KindFullName(d.keyKind) + "," +
                   KindFullName(d.valueKind) + "]";
        }
        default:
            return KindFullName(value.Kind());
    }
}

}  // namespace BrasskeepServer
