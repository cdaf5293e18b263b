/*
 * Moves objects between memory and two outside forms, both driven by the field tables: the wire
 * form, a dictionary of coded values, and the file form, a list of named and tagged values. The
 * first use of a class flattens its table and those of its bases into one walk, which is then
 * shared by all threads. Writing and reading follow the same walk order, so each side has a fast
 * path for data that arrives in that order and a slower one for the rest. Classes must be
 * registered before objects that name them by id are read.
 */
#include "foundation/serializer/serializer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/core/block_cache.h"
#include "foundation/core/log.h"
#include "foundation/serializer/field_table.h"

namespace BrasskeepServer {

namespace {

// Constant-initialized, so it is ready before the registrations that run as initializers of static
// objects in other source files. A null slot means that no class has registered for the id.
std::array<std::atomic<const ClassInfo*>, kMaxSendableClassId + 1> gClassesById{};

std::string ShortName(const ClassInfo& c) {
    return c.shortName;
}

// The offset is the same for every object of the class the walk belongs to, so one object is
// enough to learn it. Threads that race here store the same number, which is why relaxed order
// will do.
[[gnu::noinline]] std::ptrdiff_t LearnInt32Offset(std::atomic<std::ptrdiff_t>& cell, const FieldInfo& f,
                                                  const Serializable& object) {
    const std::ptrdiff_t at =
        static_cast<const char*>(f.ops->int32Member(object)) - reinterpret_cast<const char*>(&object);
    cell.store(at, std::memory_order_relaxed);
    return at;
}

// Where a 32-bit integer entry of the walk lies in objects of the class, learnt from `object`
// the first time (`cell` holds -1 until then); negative for every other kind.
inline std::ptrdiff_t Int32Offset(std::atomic<std::ptrdiff_t>& cell, const FieldInfo& f,
                                  const Serializable& object) {
    const std::ptrdiff_t at = cell.load(std::memory_order_relaxed);
    if (at != -1) [[likely]] {
        return at;
    }
    return LearnInt32Offset(cell, f, object);
}

// `info` is the source's class. Returns whether KEY_TYPE was among the written codes.
bool WriteFields(const Serializable& source, const ClassInfo& info, DataDictionary& d) {
    const ClassWalk& walk = info.Walk();
    // The extra place is for the class id that WriteObject may append, so that the buffer is not
    // moved for it.
    d.Reserve(walk.fields.size() + 1);
    DataEntries& entries = d.Entries();
    if (walk.codesDistinct && !walk.keyTypeCode) {
        // Every code once and none of them the class id's: each value is appended as it comes.
        // Pointers, not indices, as in ReadFields.
        std::atomic<std::ptrdiff_t>* offset = walk.int32Offsets.data();
        const FieldInfo* const* const last = walk.fields.data() + walk.fields.size();
        for (const FieldInfo* const* field = walk.fields.data(); field != last; ++field, ++offset) {
            const FieldInfo* f = *field;
            if (const std::ptrdiff_t at = Int32Offset(*offset, *f, source); at >= 0) {
                std::int32_t v;
                // Copied as bytes because the member may be an enumeration over std::int32_t.
                std::memcpy(&v, reinterpret_cast<const char*>(&source) + at, sizeof v);
                entries.emplace_back(f->mark.code, std::in_place_type<std::int32_t>, v);
                continue;
            }
            // The entry is made first and filled in place, which spares moving the value. A codec
            // that returns false has nothing to send, so the entry is taken back.
            DataEntry& entry = entries.emplace_back();
            entry.key = f->mark.code;
            if (!f->ops->toWire(source, entry.value)) {
                entries.pop_back();
            }
        }
        return false;
    }
    // One bit for each of the 256 codes, set once an entry with that code is kept. It tells
    // without a search whether a code has been written.
    std::uint64_t used[4] = {};
    for (const FieldInfo* f : walk.fields) {
        const std::uint8_t code = f->mark.code;
        const std::uint64_t bit = std::uint64_t{1} << (code & 63);
        if ((used[code >> 6] & bit) == 0) {
            entries.emplace_back().key = code;
            if (f->ops->toWire(source, entries.back().value)) {
                used[code >> 6] |= bit;
            } else {
                entries.pop_back();
            }
        } else {
            // A later field with the same code replaces the value but keeps the position. It is
            // written aside first, because if it has nothing to send, the earlier value must stay.
            // Find can't fail here: the bit is set only for entries that were kept.
            DataValue value;
            if (f->ops->toWire(source, value)) {
                *d.Find(code) = std::move(value);
            }
        }
    }
    return (used[Serializer::KEY_TYPE >> 6] & (std::uint64_t{1} << (Serializer::KEY_TYPE & 63))) != 0;
}

// Readers look codes up in field order, which is usually the dictionary's order: the search starts
// at `next`, the entry after the last hit, so a whole object is matched in one pass. Out of line:
// the entry at `next` is mostly the one, and ReadFields tests that first.
template <typename Entry>
[[gnu::noinline]] Entry* FindEntry(Entry* entries, Entry* end, std::uint8_t code, Entry* next) {
    // With codes 0, 1, 2 and `next` at 2, a search for 0 passes 2 here and finds 0 in the second
    // loop. A code that is not there costs one full pass.
    for (Entry* e = next; e != end; ++e) {
        if (e->key == code) {
            return e;
        }
    }
    for (Entry* e = entries; e != next; ++e) {
        if (e->key == code) {
            return e;
        }
    }
    return nullptr;
}

[[noreturn, gnu::noinline]] void ThrowMissingField(const FieldInfo& f) {
    throw SerializationException(std::string("Recieved data does not contain required field: ") +
                                 f.memberName + "(Code=" + std::to_string(f.mark.code) + ")");
}

// `info` is the target's class.
template <bool Move, typename D>
void ReadFields(D& data, const ClassInfo& info, Serializable& target) {
    // Readers change values, never the entries themselves.
    auto* const entries = data.Entries().data();
    auto* const end = entries + data.Entries().size();
    auto* next = entries;
    const ClassWalk& walk = info.Walk();
    // Moving out is only safe when no code is read twice (codes are distinct in every class that
    // travels; some table records reuse one).
    bool canMove = false;
    if constexpr (Move) {
        // With a repeated code, the second field would find a value that the first had already
        // emptied, so such classes are read by copying.
        canMove = walk.codesDistinct;
    }
    // Pointers, not indices, so that what the loop keeps fits the registers a call leaves alone.
    std::atomic<std::ptrdiff_t>* offset = walk.int32Offsets.data();
    const FieldInfo* const* const last = walk.fields.data() + walk.fields.size();
    for (const FieldInfo* const* field = walk.fields.data(); field != last; ++field, ++offset) {
        const FieldInfo& f = **field;
        const std::uint8_t code = f.mark.code;
        // Mostly the next entry: what WriteFields made of the same class.
        auto* entry = next != end && next->key == code ? next : FindEntry(entries, end, code, next);
        auto* value = entry != nullptr ? &entry->value : nullptr;
        if (entry != nullptr) {
            // A miss leaves `next` where it is, so an omitted optional field does not disturb the
            // match of those after it.
            next = entry + 1;
        }
        // An absent value counts as a missing key: it is an error for a required field and null
        // for an optional one.
        if (value != nullptr && value->IsAbsent()) {
            value = nullptr;
        }
        if (value == nullptr && !f.mark.isOptional) {
            // Thrown outside the try below, so a missing required field ends the reading of this
            // object, while a value that the codec rejects costs only that field.
            ThrowMissingField(f);
        }
        if (value != nullptr) {
            // A 32-bit integer arriving as one goes straight to its place.
            if (const std::ptrdiff_t at = Int32Offset(*offset, f, target); at >= 0) {
                // Another kind is not an error yet; it falls through to the codec, which decides
                // whether to accept it.
                if (const std::int32_t* v = std::get_if<std::int32_t>(value)) {
                    std::memcpy(reinterpret_cast<char*>(&target) + at, v, sizeof *v);
                    continue;
                }
            }
        }
        // A failing field is logged and the loop goes on, so the target may end up partly filled
        // without the caller being told.
        try {
            if constexpr (Move) {
                if (canMove) {
                    f.ops->fromWireMove(target, value);
                } else {
                    f.ops->fromWire(target, value);
                }
            } else {
                f.ops->fromWire(target, value);
            }
        } catch (const std::exception& e) {
            Log::Error("Unable to set deserialized value: class=" + ShortName(info) + ", field=" +
                       f.memberName + ", value=" + (value != nullptr ? ValueText(*value) : std::string()) +
                       ". " + Serializer::DataToString(&data) + "\n" + Log::ToString(e));
        }
    }
}

const DataValue* ClassIdEntry(const DataDictionary& d) {
    // The id is appended last, so look from the back.
    const auto& entries = d.Entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->key == Serializer::KEY_TYPE) {
            return &it->value;
        }
    }
    return nullptr;
}

// The class of a received object: the declared one, or the one KEY_TYPE names if it is the
// declared class or derives from it. Anything else is refused as a wrong kind.
[[gnu::noinline]] void LogNotSendable(const ClassInfo& declared) {
    Log::Error("Class " + ShortName(declared) +
               " is deserialized, but is not marked as 'Sendable'. Are you sure you have marked all required "
               "fields for serialization?");
}

[[noreturn, gnu::noinline]] void ThrowNotDerived(const ClassInfo& received, std::int32_t id,
                                                 const ClassInfo& declared) {
    throw SerializationException("Serializer: Received class " + ShortName(received) + " (id " +
                                 std::to_string(id) + ") where " + declared.fullName + " is expected");
}

// Every received object passes here: the failures are out of the way.
inline const ClassInfo& ReceivedClass(const ClassInfo& declared, const DataDictionary& d) {
    // Only logged: an unmarked class is still read.
    if (!declared.Walk().sendable) {
        LogNotSendable(declared);
    }
    const DataValue* idValue = ClassIdEntry(d);
    // No id means the declared class, which matches WriteObject: it leaves the id out for a class
    // that carries the mark itself and for an unmarked one.
    if (idValue == nullptr) {
        return declared;
    }
    const std::int32_t* id = std::get_if<std::int32_t>(idValue);
    if (id == nullptr) {
        serializer_detail::ThrowWrongKind("Int32", idValue);
    }
    // The range is tested before the id is used as an index, since it comes from received data.
    const ClassInfo* registered =
        *id >= 1 && *id <= kMaxSendableClassId
            ? gClassesById[static_cast<std::size_t>(*id)].load(std::memory_order_acquire)
            : nullptr;
    // The call is reached only for an id without a class. It throws, and its message tells an
    // unknown id from an unregistered class.
    const ClassInfo& received = registered != nullptr ? *registered : Serializer::GetClassTypeById(*id);
    if (!received.IsSubclassOf(declared)) {
        ThrowNotDerived(received, *id, declared);
    }
    return received;
}

// V is const or not, and that alone chooses between copying values out of the dictionary and
// moving them.
template <typename V>
std::unique_ptr<Serializable> ReadObjectImpl(const ClassInfo& declared, V& data) {
    auto* d = std::get_if<DataDictionary>(&data);
    if (d == nullptr) {
        serializer_detail::ThrowWrongKind(declared.shortName, &data);
    }
    const ClassInfo& cls = ReceivedClass(declared, *d);
    // Tested on the received class and not the declared one: an abstract declared class is fine as
    // long as the id names a concrete one.
    if (cls.create == nullptr) {
        throw SerializationException(std::string("Serializer: Class ") + cls.fullName +
                                     " has no parameterless constructor");
    }
    std::unique_ptr<Serializable> object = cls.create();
    ReadFields<!std::is_const_v<V>>(*d, cls, *object);
    return object;
}

template <typename V>
void ReadObjectIntoImpl(Serializable& target, V& data) {
    auto* d = std::get_if<DataDictionary>(&data);
    const ClassInfo& info = target.GetClassInfo();
    if (d == nullptr) {
        serializer_detail::ThrowWrongKind(info.shortName, &data);
    }
    // The target already exists and can't change its class, so only its exact class is accepted.
    // Comparing addresses works because a class has a single table object.
    if (&ReceivedClass(info, *d) != &info) {
        throw SerializationException(std::string("Serializer: Received a derived class where ") +
                                     info.fullName + " is held by value");
    }
    ReadFields<!std::is_const_v<V>>(*d, info, target);
}

}  // namespace

// ---- objects ----

namespace {

// Objects up to 256 bytes by 16-byte class; at most 64 cached blocks of each per thread.
constexpr std::size_t kObjectStep = 16;
// Class k serves sizes from 16k + 1 to 16k + 16 bytes, so the last one ends at 256.
constexpr std::size_t kObjectClasses = 16;

template <std::size_t K>
using ObjectCache = BlockCache<kObjectStep*(K + 1), 64>;

// The block size is a template argument of the cache but known only at run time here, so the two
// functions of each cache are put into a table.
struct ObjectClass {
    void* (*take)(std::size_t used);
    void (*give)(void*) noexcept;
};

// Expands to one pair of functions per size class, in order, so that the index computed from a
// size picks the matching cache.
template <std::size_t... K>
constexpr std::array<ObjectClass, sizeof...(K)> MakeObjectClasses(std::index_sequence<K...>) {
    return {ObjectClass{&ObjectCache<K>::Take, &ObjectCache<K>::Give}...};
}

constexpr std::array<ObjectClass, kObjectClasses> kObjectClassesTable =
    MakeObjectClasses(std::make_index_sequence<kObjectClasses>{});

}  // namespace

void* Serializable::operator new(std::size_t size) {
    // Rounds up to whole steps: 40 bytes give 55 / 16 - 1 = 2, the class of 48-byte blocks. 256
    // gives 15, the last class, and 257 gives 16, which goes to the heap.
    const std::size_t k = (size + kObjectStep - 1) / kObjectStep - 1;
    return k < kObjectClasses ? kObjectClassesTable[k].take(size) : ::operator new(size);
}

// The size must lead to the same class as in operator new. When an object is deleted through a
// base pointer, the virtual destructor is what supplies its real size.
void Serializable::operator delete(void* p, std::size_t size) noexcept {
    const std::size_t k = (size + kObjectStep - 1) / kObjectStep - 1;
    if (k < kObjectClasses) {
        kObjectClassesTable[k].give(p);
    } else {
        ::operator delete(p);
    }
}

// ---- class walks ----

const ClassWalk& ClassInfo::BuildWalk() const {
    auto built = std::make_unique<ClassWalk>();
    std::uint64_t seen[4] = {};
    built->codesDistinct = true;
    // From the class itself up to its root, so the fields of a derived class come before those of
    // its base. This order is the order of entries on the wire and in files.
    for (const ClassInfo* c = this; c != nullptr; c = c->Base()) {
        built->chain.push_back(c);
        // One mark anywhere in the chain is enough here, while declaresSendable tells only of the
        // class itself. WriteObject needs both to decide about the id.
        built->sendable = built->sendable || c->declaresSendable;
        built->codesDistinct = built->codesDistinct && c->codesDistinct;
        for (int w = 0; w < 4; ++w) {
            // Catches a code shared between two classes of the chain: if both use code 3, bit 3 of
            // word 0 is already in `seen`. Repeats within one class were found when its table was
            // made.
            built->codesDistinct = built->codesDistinct && (seen[w] & c->codeMask[w]) == 0;
            seen[w] |= c->codeMask[w];
        }
        for (const FieldInfo& f : c->fields) {
            built->fields.push_back(&f);
            built->keyTypeCode = built->keyTypeCode || f.mark.code == Serializer::KEY_TYPE;
            if (f.isPublic && f.mark.name != nullptr) {
                built->fileFields.push_back(&f);
                built->fileNames.emplace_back(f.mark.name);
            }
        }
    }
    // Built with its final size because atomics can't be moved, as a growing vector would have to
    // do.
    built->int32Offsets = std::vector<std::atomic<std::ptrdiff_t>>(built->fields.size());
    for (std::size_t k = 0; k < built->fields.size(); ++k) {
        // -1 asks Int32Offset to learn the offset from the first object; -2 is returned as it is
        // and sends the field to its codec.
        built->int32Offsets[k].store(built->fields[k]->ops->int32Member != nullptr ? -1 : -2,
                                     std::memory_order_relaxed);
    }
    // A copy is sorted, since fileNames has to stay parallel to fileFields.
    std::vector<std::string_view> names = built->fileNames;
    std::ranges::sort(names);
    built->fileNamesDistinct = std::ranges::adjacent_find(names) == names.end();
    // Published for good (class tables live as long as the program); a thread that loses the
    // race drops its copy.
    const ClassWalk* expected = nullptr;
    if (walk.compare_exchange_strong(expected, built.get(), std::memory_order_acq_rel)) {
        return *built.release();
    }
    // The failed exchange has put the winner's walk into `expected`.
    return *expected;
}

// ---- registry ----

bool RegisterSendableClass(const ClassInfo& info) {
    const auto id = static_cast<std::int32_t>(info.sendableId);
    if (id < 1 || id > kMaxSendableClassId) {
        throw std::logic_error(std::string("Serializer: Class ") + info.fullName + " has no SendableClassId");
    }
    const ClassInfo* expected = nullptr;
    // Registering the same table again is accepted; only a different class under the same id
    // throws.
    if (!gClassesById[static_cast<std::size_t>(id)].compare_exchange_strong(expected, &info) &&
        expected != &info) {
        throw std::logic_error("Serializer: Two classes registered for SendableClassId " +
                               std::to_string(id) + ": " + expected->fullName + " and " + info.fullName);
    }
    return true;
}

// Two failures are kept apart: a number outside the table, and a known class whose registration
// has not run in this program.
const ClassInfo& Serializer::GetClassTypeById(std::int32_t id) {
    if (id < 1 || id > kMaxSendableClassId) {
        throw SerializationException("Serializer: Not found class for id " + std::to_string(id));
    }
    const ClassInfo* info = gClassesById[static_cast<std::size_t>(id)].load(std::memory_order_acquire);
    if (info == nullptr) {
        throw SerializationException("Serializer: Class " +
                                     std::string(kSendableClassNames[static_cast<std::size_t>(id)]) +
                                     " (id " + std::to_string(id) + ") is not registered");
    }
    return *info;
}

// ---- wire form ----

namespace serializer_detail {

void ThrowWrongKind(std::string_view expected, const DataValue* received) {
    // A null pointer and an absent value are reported alike, as "null".
    const std::string_view got =
        received == nullptr || received->IsAbsent() ? std::string_view("null") : KindName(received->Kind());
    throw SerializationException("Serializer: Unexpected value type " + std::string(got) + ", expected " +
                                 std::string(expected));
}

void ThrowDuplicateKey(const std::string& keyText) {
    throw SerializationException("An item with the same key has already been added. Key: " + keyText);
}

namespace {

[[noreturn, gnu::noinline]] void ThrowCannotSendClass(const ClassInfo& info, bool wroteKeyType) {
    // The class either wrote a field under the code reserved for the id, or has no id in the
    // table. The first is tested first, as its cause lies in the field table.
    if (wroteKeyType) {
        throw SerializationException("Serializer: Class " + ShortName(info) +
                                     " is using reserved data key: " + std::to_string(Serializer::KEY_TYPE));
    }
    throw SerializationException(std::string("Not found id for class ") + info.fullName +
                                 ", check Serializer static constructor!");
}

[[gnu::noinline]] void LogNotSendableWritten(const ClassInfo& info) {
    Log::Error(
        "Class " + ShortName(info) +
        " is serialized, but is not marked as 'Sendable'. Are you sure you have marked all required fields "
        "for serialization?");
}

}  // namespace

// Three cases: a class that carries the mark itself is sent without an id, one that inherits the
// mark gets its id appended, and an unmarked one is logged and sent without. The reader takes a
// missing id to mean the class it expects.
void WriteObject(const Serializable& object, DataValue& out) {
    DataDictionary& d = EmplaceFresh<DataDictionary>(out);
    const ClassInfo& info = object.GetClassInfo();
    const bool wroteKeyType = WriteFields(object, info, d);
    if (info.declaresSendable) {
        if (d.Empty()) {
            // With no values and no id, the object is sent as absent and not as an empty
            // dictionary. `d` refers into `out` and is dead after this.
            out = std::monostate{};
        }
        return;
    }
    if (info.Walk().sendable) {
        // Refused before the id is appended, because a second entry under the same key would hide
        // which of the two is the id.
        if (wroteKeyType || info.sendableId == SendableClassId::None) {
            ThrowCannotSendClass(info, wroteKeyType);
        }
        // Even with no member value the id goes out, so the object keeps its class.
        DataEntry& id = d.Entries().emplace_back();
        id.key = Serializer::KEY_TYPE;
        EmplaceFresh<std::int32_t>(id.value, static_cast<std::int32_t>(info.sendableId));
        return;
    }
    LogNotSendableWritten(info);
    if (d.Empty()) {
        out = std::monostate{};
    }
}

std::unique_ptr<Serializable> ReadObject(const ClassInfo& declared, const DataValue& data) {
    return ReadObjectImpl(declared, data);
}
// Inside the function `data` is an lvalue of non-const type, so the template takes its moving
// form. The caller's value is left with emptied parts.
std::unique_ptr<Serializable> ReadObject(const ClassInfo& declared, DataValue&& data) {
    return ReadObjectImpl(declared, data);
}
void ReadObjectInto(Serializable& target, const DataValue& data) {
    ReadObjectIntoImpl(target, data);
}
void ReadObjectInto(Serializable& target, DataValue&& data) {
    ReadObjectIntoImpl(target, data);
}

// Four spaces a level, so level 2 gives eight; zero and negative levels add nothing.
void AppendSpaces(int level, std::string& out) {
    if (level > 0) {
        out.append(static_cast<std::size_t>(level) * 4, ' ');
    }
}

void ObjectToText(const Serializable& object, int level, std::string& out) {
    const ClassInfo& info = object.GetClassInfo();
    out += info.shortName;
    out += '{';
    bool first = true;
    const FieldOps* previous = nullptr;
    for (const ClassInfo* c = &info; c != nullptr; c = c->Base()) {
        for (const FieldInfo& f : c->fields) {
            // Marks of the same member share one set of operations. Only the field just before is
            // compared, so such marks have to be neighbours in the table.
            if (f.ops == previous) {
                continue;  // the same member under a second mark
            }
            previous = f.ops;
            if (!first) {
                out += ',';
            }
            first = false;
            out += '\n';
            AppendSpaces(level, out);
            out += f.memberName;
            out += '=';
            // The next level is handed down so that an object inside this one indents its fields
            // further.
            f.ops->toText(object, level + 1, out);
        }
    }
    out += '}';
}

}  // namespace serializer_detail

// Writes the fields only and never appends a class id, so the receiver has to know the class. An
// object without any value gives nullopt and not an empty dictionary.
std::optional<DataDictionary> Serializer::ToData(const Serializable* source) {
    if (source == nullptr) {
        throw SerializationException("Source is null");
    }
    DataDictionary d;
    WriteFields(*source, source->GetClassInfo(), d);
    if (d.Empty()) {
        return std::nullopt;
    }
    return d;
}

void Serializer::FromData(const DataDictionary* data, Serializable& target) {
    // Null leaves the target as it is, even if the class has required fields. Otherwise the
    // target's own class decides what is read, and a class id in the data is not looked at.
    if (data != nullptr) {
        ReadFields<false>(*data, target.GetClassInfo(), target);
    }
}

void Serializer::FromData(DataDictionary&& data, Serializable& target) {
    ReadFields<true>(data, target.GetClassInfo(), target);
}

// One entry with key 0 and the 32-bit value 5 gives "Data(0: 5 (Int32); );". It is also used in
// the log text of a field that failed to read.
std::string Serializer::DataToString(const DataDictionary* data) {
    if (data == nullptr) {
        return "[null]";
    }
    std::string out = "Data(";
    for (const DataEntry& entry : data->Entries()) {
        out += std::to_string(entry.key);
        out += ": ";
        if (entry.value.IsAbsent()) {
            out += "[null] (unknown type); ";
            continue;
        }
        out += ValueText(entry.value);
        out += " (";
        out += KindName(entry.value.Kind());
        out += "); ";
    }
    out += ");";
    return out;
}

// ---- file form ----

ValuesMap Serializer::GetData(const Serializable& o) {
    const ClassInfo& info = o.GetClassInfo();
    ValuesMap map;
    for (const ClassInfo* c = &info; c != nullptr; c = c->Base()) {
        for (const FieldInfo& f : c->fields) {
            if (!f.isPublic || f.mark.name == nullptr) {
                continue;
            }
            // A public field with a file name whose type has no file form is an error at the first
            // save, not a field silently left out.
            if (f.ops->toFile == nullptr) {
                throw SerializationException(std::string("Serializer: Field ") + f.memberName + " of class " +
                                             info.fullName +
                                             " can't be stored in a file: " + f.ops->kindName);
            }
            map.Set(f.mark.name, f.ops->toFile(o));
        }
    }
    return map;
}

void Serializer::Save(const Serializable& o, BinaryWriter& writer) {
    const ValuesMap map = GetData(o);
    // All values are checked before the first byte is written, so an absent one does not leave
    // half a record in the writer.
    for (const auto& [name, value] : map.Entries()) {
        if (std::holds_alternative<std::monostate>(value)) {
            throw SerializationException("Serializer.Save(): Absent value for: " + name +
                                         ", class: " + o.GetClassInfo().fullName);
        }
    }
    // The layout is a count, then for each entry its name, a one-byte tag and the value; Load
    // reads it back in the same order.
    writer.WriteInt32(static_cast<std::int32_t>(map.Size()));
    for (const auto& [name, value] : map.Entries()) {
        writer.WriteString(name);
        WriteValue(writer, value);
    }
}

// The stored alternative picks the tag, and the tag tells ReadValue which type follows. A new
// alternative needs a branch on both sides.
void Serializer::WriteValue(BinaryWriter& writer, const FileValue& value) {
    struct Visitor {
        BinaryWriter& w;
        void operator()(std::monostate) const {
            throw SerializationException("Serializer.WriteValue(): Absent value can't be written");
        }
        void operator()(std::int32_t v) const {
            w.WriteByte(static_cast<std::uint8_t>(DataTypes::Integer));
            w.WriteInt32(v);
        }
        void operator()(const std::string& v) const {
            w.WriteByte(static_cast<std::uint8_t>(DataTypes::String));
            w.WriteString(v);
        }
        void operator()(bool v) const {
            w.WriteByte(static_cast<std::uint8_t>(DataTypes::Bool));
            w.WriteBoolean(v);
        }
        void operator()(const std::vector<std::int32_t>& v) const {
            w.WriteByte(static_cast<std::uint8_t>(DataTypes::IntArray));
            w.WriteInt32(static_cast<std::int32_t>(v.size()));
            for (std::int32_t x : v) {
                w.WriteInt32(x);
            }
        }
        void operator()(float v) const {
            w.WriteByte(static_cast<std::uint8_t>(DataTypes::Float));
            w.WriteSingle(v);
        }
    };
    std::visit(Visitor{writer}, value);
}

FileValue Serializer::ReadValue(BinaryReader& reader) {
    const std::uint8_t tag = reader.ReadByte();
    switch (static_cast<DataTypes>(tag)) {
        case DataTypes::Integer:
            return reader.ReadInt32();
        case DataTypes::String:
            return reader.ReadString();
        case DataTypes::Bool:
            return reader.ReadBoolean();
        case DataTypes::IntArray: {
            const std::int32_t n = reader.ReadInt32();
            // Must come before the count is cast to size_t, where a negative number would become a
            // huge size.
            reader.RequireElements(n, sizeof(std::int32_t));
            std::vector<std::int32_t> values(static_cast<std::size_t>(n));
            for (std::int32_t& v : values) {
                v = reader.ReadInt32();
            }
            return values;
        }
        case DataTypes::Float:
            return reader.ReadSingle();
    }
    // Every tag with a name is handled above, so the tag shows in decimal.
    throw SerializationException("Unexpected data type: " + std::to_string(tag));
}

namespace {

std::string FileValueTypeName(const FileValue& v) {
    // Indexed by the variant's alternative, so the order has to follow FileValue.
    constexpr const char* names[] = {"null",           "System.Int32",   "System.String",
                                     "System.Boolean", "System.Int32[]", "System.Single"};
    return names[v.index()];
}

// The file form's fields: public members with a file name, in walk order.
// The file form's fields: public members with a file name, in walk order.
template <typename F>
void ForEachFileField(const ClassInfo& info, F&& f) {
    for (const FieldInfo* field : info.Walk().fileFields) {
        f(*field);
    }
}

// A FileValue& is moved from (the record's own entries), a const one copied.
template <typename V>
void SetFileField(Serializable& o, const ClassInfo& info, const FieldInfo& f, V& value) {
    // An absent value leaves the member as it was.
    if (std::holds_alternative<std::monostate>(value)) {
        return;
    }
    bool set = false;
    if constexpr (std::is_const_v<V>) {
        set = f.ops->fromFile != nullptr && f.ops->fromFile(o, value);
    } else {
        set = f.ops->fromFileMove != nullptr && f.ops->fromFileMove(o, value);
    }
    // Set fails when the codec has no file form or refuses the value's type. The message needs
    // only the kind of the value, not its contents.
    if (!set) {
        throw SerializationException("Object of type '" + FileValueTypeName(value) +
                                     "' cannot be converted to type 'System." + f.ops->kindName +
                                     "' (field " + f.memberName + ", class: " + info.fullName + ")");
    }
}

using FileEntries = std::vector<std::pair<std::string_view, FileValue>>;

// A record as Save writes it names exactly the class's file fields, in walk order and each once:
// then the k-th entry is the k-th field's value, with no map to build or search. Anything else
// (another order, a missing, extra or repeated name) is false and nothing is set.
bool SetDataInWalkOrder(Serializable& o, FileEntries& entries) {
    const ClassInfo& info = o.GetClassInfo();
    const ClassWalk& walk = info.Walk();
    // With a repeated name, position and name no longer identify a field together, so such classes
    // take the way through the map.
    if (entries.size() != walk.fileNames.size() || !walk.fileNamesDistinct) {
        return false;
    }
    // All names are compared before any member is set, so that a mismatch at the end still leaves
    // the object untouched for the slower way.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].first != walk.fileNames[k]) {
            return false;
        }
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        SetFileField(o, info, *walk.fileFields[k], entries[k].second);
    }
    return true;
}

}  // namespace

void Serializer::Load(Serializable& o, BinaryReader& reader) {
    const std::int32_t count = reader.ReadInt32();
    // The smallest entry is an empty name, a tag and a one-byte value.
    reader.RequireElements(count, 3);
    // Every record of a table passes here: the entries' buffer is kept (Load never nests), and
    // names stay views into the reader's bytes unless a map is needed.
    thread_local FileEntries entries;
    // Clearing at the start also drops what an earlier call left behind when it ended in an
    // exception.
    entries.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        // A statement of its own, because the name has to be taken from the reader before the
        // value.
        const std::string_view name = reader.ReadStringView();
        entries.emplace_back(name, ReadValue(reader));
    }
    if (SetDataInWalkOrder(o, entries)) {
        return;
    }
    // The names are copied into the map here, and the values moved. SetData then looks each field
    // up by name, so order does not matter.
    ValuesMap map;
    for (auto& [name, value] : entries) {
        map.Set(name, std::move(value));
    }
    SetData(o, map);
}

void Serializer::SetData(Serializable& o, const ValuesMap& map) {
    const ClassInfo& info = o.GetClassInfo();
    // Driven by the class's fields and not by the map: names the class does not know are ignored,
    // while a missing one throws, after the fields before it have been set.
    ForEachFileField(info, [&](const FieldInfo& f) {
        const FileValue* value = map.Find(f.mark.name);
        if (value == nullptr) {
            throw SerializationException(std::string("Serializer.SetData(): Not found value for: ") +
                                         f.mark.name + ", class: " + info.fullName);
        }
        SetFileField(o, info, f, *value);
    });
}

std::string Serializer::MakeSpaces(int level) {
    std::string out;
    serializer_detail::AppendSpaces(level, out);
    return out;
}

}  // namespace BrasskeepServer
