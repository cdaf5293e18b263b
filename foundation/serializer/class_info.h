#pragma once
// Serializer design note.
//
// There is no runtime reflection: each class that travels or is stored declares ONE static table
// of its marked fields (ClassInfo), and the one generic Serializer reads these tables for every
// form: the wire form (DataDictionary), the file form (SerializedRecord, ValuesMap) and the debug
// text. Reading and writing come from the same entries, so they cannot drift apart.
//
// - A field entry (FieldInfo) holds the member's name, one DataAttribute mark (code, file name,
//   optional flag), whether the member is public (the file form takes public members only, the
//   wire form all) and type-erased accessors generated from the member pointer's type by
//   Codec<T> (codec.h). A member with two marks has two consecutive entries.
// - A ClassInfo holds the short and full class names, its base's ClassInfo (single chain), its
//   own entries, whether the class itself carries the SendableClassAttribute mark, its
//   SendableClassId (resolved from the fixed table by short name at compile time) and a factory.
//   Walk order, wire and file alike: own entries first, then each base's.
// - ClassInfos are constant-initialised and immutable, but for the walk they publish on first use
//   (ClassWalk: the chain's entries as one list and what every object asks of the chain), built
//   once and never changed; the other runtime state is the registry from class id to ClassInfo
//   (serializer.cpp), filled by registrars during static start-up.
// Record headers include only this file; the field tables (field_table.h) go into the .cpp.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data/values_map.h"
#include "foundation/serializer/data_dictionary.h"
#include "foundation/serializer/sendable_class_id.h"

namespace BrasskeepServer {

struct ClassInfo;

// Every failure of the serializer that has no platform exception of its own.
class SerializationException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The root of every class with a field table.
class Serializable {
  public:
    virtual ~Serializable() = default;
    virtual const ClassInfo& GetClassInfo() const = 0;

    // Objects come and go in bursts (every nested object of a message is made by the serializer
    // and dropped with the request): single ones are taken from per-thread caches of freed blocks
    // by size (foundation/core/block_cache.h); a large or over-aligned one from the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t alignment) {
        return ::operator new(size, alignment);
    }
    static void operator delete(void* p, std::size_t, std::align_val_t alignment) noexcept {
        ::operator delete(p, alignment);
    }

  protected:
    Serializable() = default;
    Serializable(const Serializable&) = default;
    Serializable(Serializable&&) = default;
    Serializable& operator=(const Serializable&) = default;
    Serializable& operator=(Serializable&&) = default;
};

// The mark on a transmitted or stored member.
struct DataAttribute {
    std::uint8_t code = 0;       // key in the wire form
    const char* name = nullptr;  // key in the file form; null: wire only
    bool isOptional = false;     // may be missing when a dictionary is read
};

// Type-erased access to one member, generated per member pointer.
struct FieldOps {
    // False when the value is absent (a null reference); `out` is then untouched or absent.
    bool (*toWire)(const Serializable&, DataValue& out);
    // A null `in` is an absent value. Throws on a wrong kind; the member is unchanged then.
    void (*fromWire)(Serializable&, const DataValue* in);
    // The same, but may move strings, arrays and nested dictionaries out of `in`.
    void (*fromWireMove)(Serializable&, DataValue* in);
    void (*toText)(const Serializable&, int level, std::string& out);
    // File form; both null when the member's kind is none of the five a file can hold.
    FileValue (*toFile)(const Serializable&);
    bool (*fromFile)(Serializable&, const FileValue&);  // false: wrong kind, member unchanged
    bool (*fromFileMove)(Serializable&, FileValue&);    // the same, moving a string or array out
    const char* kindName;                               // the declared kind, for messages
    // For a 32-bit integer member (int32_t or an int32-based enumeration), where it lies in an
    // object; null for other kinds. Its offset from the object's Serializable part is fixed (the
    // static_cast and the member pointer are), so the walk asks once and then reads and writes
    // such members in place.
    const void* (*int32Member)(const Serializable&);
};

struct FieldInfo {
    const char* memberName;
    DataAttribute mark;
    bool isPublic;
    const FieldOps* ops;
};

// What the serializer asks of a class and its bases for every object, worked out on first use.
struct ClassWalk {
    std::vector<const FieldInfo*> fields;  // walk order: own entries first, then each base's
    std::vector<const ClassInfo*> chain;   // the class, then each base
    bool sendable = false;                 // a class of the chain carries SendableClassAttribute
    bool codesDistinct = false;            // no wire code repeats along the chain
    bool keyTypeCode = false;              // an entry uses the class-id key (255)
    // Per entry of `fields`: a 32-bit integer member's offset in the object once known, -1 before,
    // -2 for every other kind.
    mutable std::vector<std::atomic<std::ptrdiff_t>> int32Offsets;
    // The file form: the public entries with a file name, in walk order, and their names.
    std::vector<const FieldInfo*> fileFields;
    std::vector<std::string_view> fileNames;
    bool fileNamesDistinct = false;  // no file name repeats
};

struct ClassInfo {
    const char* shortName;       // "DamageAction"
    const char* fullName;        // "BrasskeepServer.Actions.DamageAction"
    const ClassInfo& (*base)();  // null for a root
    std::span<const FieldInfo> fields;
    bool declaresSendable;  // the class itself carries SendableClassAttribute
    SendableClassId sendableId;
    std::unique_ptr<Serializable> (*create)();  // null for an abstract class
    // The wire codes of the own entries, and whether none repeats among them.
    std::uint64_t codeMask[4];
    bool codesDistinct;
    // The walk, published once and never changed: the only runtime state of a ClassInfo.
    mutable std::atomic<const ClassWalk*> walk{nullptr};

    const ClassWalk& Walk() const {
        const ClassWalk* built = walk.load(std::memory_order_acquire);
        return built != nullptr ? *built : BuildWalk();
    }
    const ClassWalk& BuildWalk() const;  // serializer.cpp

    const ClassInfo* Base() const { return base != nullptr ? &base() : nullptr; }
    // The class or one of its bases carries SendableClassAttribute.
    bool IsSendable() const {
        for (const ClassInfo* c = this; c != nullptr; c = c->Base()) {
            if (c->declaresSendable) {
                return true;
            }
        }
        return false;
    }
    // This class is `other` or derives from it.
    bool IsSubclassOf(const ClassInfo& other) const {
        for (const ClassInfo* c = this; c != nullptr; c = c->Base()) {
            if (c == &other) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace BrasskeepServer

// Inside a class body: declares the class's table and hooks it to GetClassInfo.
#define BK_SERIALIZABLE()                                               \
  public:                                                               \
    static const ::BrasskeepServer::ClassInfo& StaticClassInfo();       \
    const ::BrasskeepServer::ClassInfo& GetClassInfo() const override { \
        return StaticClassInfo();                                       \
    }
