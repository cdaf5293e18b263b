#pragma once
// Record IO: one description per binary file format. Design note.
//
// A hand-written format describes each record ONCE, in file order, as a function template over
// the IO that reads or writes it:
//
//     template <class IO>
//     void Transfer(IO& io, IoRecord<IO, Spawner>& s) {
//         io.Value(s.questObjectId);
//         io.EnumAsByte(s.aiBehavior, {.label = "AI behaviour", .last = 2});
//         io.List(s.cells, {}, SPAWN_CELL_SIZE, SPAWN_CELL);  // a generic lambda (io, cell)
//         if (io.Since(11)) {
//             io.Value(s.respawnDelay);  // a field version 11 added
//         }
//     }
//
// RecordReader fills the record from a BinaryReader, RecordWriter writes it (taken const) into a
// BinaryWriter; a table with an export also runs it with the export-row reader
// (foundation/gamedata/framework/row_reader.h), the packaged account with the JSON reader of
// tools/export. Order, widths, versions and checks of each field are written once, so reading
// and writing cannot drift apart.
//
// - Versions: the format reads and checks its own version mark (its width and its message are
//   its own) and hands the version to the IO; Since(v) tells whether the record has the fields
//   version v added. Writers write the current version only, so old layouts are read-only: their
//   conversions, and rules about what was read, sit under `if constexpr (IO::READS)`. A block
//   with a version mark of its own (a record inside a saved game) reads the mark as a Value,
//   checks it, and transfers the block with io.WithVersion(mark).
// - Checks while reading: every count against the bytes left for its smallest element before
//   anything is sized from it (a negative count is refused); an enumeration against
//   Field::last; a fixed-length list against Field::maxCount. Failures go through
//   ReadChecks::fail, so each format raises its own exception with its own prefix. Rules over a
//   whole record (across fields, "fits in a byte") stay the record's Validate, which the format
//   runs before it writes and after it reads.
// - Names: Field::key is the field's name in the readable forms (an export row's column, a JSON
//   member), Field::label its name in the messages about a damaged file; the bytes use neither.
//
// What the binary IOs offer; the readable forms offer what their content needs (`fn` gets the IO
// to use for the element, which a readable form scopes to the element):
//   Value(v, field)             bool, uint8, int16, int32, int64, float, double, std::string;
//                               readers emplace a std::optional, writers require it to be set
//   EnumAsByte(e, field)        an enumeration in one byte; EnumAsInt32 in four
//   Skip(written)               a value nothing uses: read and dropped, written as `written`
//   List(v, field, minSize, fn(io, element))        a count, then the elements
//   Slots(v, field, minSize, fn(io, element, i))    a list of fixed length: a stored list may be
//                               shorter (the rest keep their values) or longer (the extra
//                               elements are read into a scratch value and dropped), unless
//                               field.maxCount refuses more; an std::optional is emplaced with
//                               field.maxCount elements
//   Map(m, field, minSize, &V::key, fn(io, value))  a count, then values stored under a member
//   Count(size, field, minSize), Resize(n, v...)    one count shared by parallel arrays
//   Flags(v, field)             a count, then one byte per flag (std::vector<bool>)
//   Optional(opt, field, fn)    a presence byte, then the value
//   Emplaced(opt, fn)           a value that is there because its section is
//   Section(flag, fn)           a flag byte, then the fields it guards
//   Since(version), WithVersion(version), Fail(message)

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"

namespace BrasskeepServer {

struct Field {
    std::string_view key{};
    std::string_view label{};
    // Enumerations: the highest value readers accept (from 0); -1 accepts any.
    std::int64_t last = -1;
    // Slots: the most elements a stored list may hold.
    std::size_t maxCount = std::numeric_limits<std::size_t>::max();
    // What the list holds, for the maxCount message.
    std::string_view entries = "entries";
    // Export rows: a column every row has, also when the section it sits in is absent.
    bool everyRow = false;
};

// The record as an IO sees it: writers take it const.
template <class IO, class R>
using IoRecord = std::conditional_t<IO::READS, R, const R>;

struct ReadChecks {
    // Raises the format's exception for a damaged file; without one, FormatException(message).
    void (*fail)(const std::string& message) = nullptr;
};

namespace record_io_detail {
template <class>
inline constexpr bool NO_BINARY_FORM = false;

inline std::string HoldsTooMany(const Field& field, std::size_t count) {
    return std::string(field.label) + " holds " + std::to_string(count) + " " + std::string(field.entries) +
           ", at most " + std::to_string(field.maxCount);
}
// The length of a fixed-length list that is set once stored.
inline std::size_t FixedLength(const Field& field) {
    if (field.maxCount == std::numeric_limits<std::size_t>::max()) {
        throw std::logic_error("Slots of an optional list need the field's maxCount");
    }
    return field.maxCount;
}
}  // namespace record_io_detail

class RecordReader {
  public:
    static constexpr bool READS = true;

    RecordReader(BinaryReader& reader, int version, ReadChecks checks = {})
        : reader_(reader), version_(version), checks_(checks) {}

    int Version() const { return version_; }
    bool Since(int version) const { return version_ >= version; }
    // The same stream and checks for a block of another version.
    RecordReader WithVersion(int version) const { return RecordReader(reader_, version, checks_); }

    template <class T>
    void Value(T& value, const Field& = {}) {
        value = Read<T>();
    }
    template <class T>
    void Value(std::optional<T>& value, const Field& field = {}) {
        Value(value.emplace(), field);
    }
    template <class E>
    void EnumAsByte(E& value, const Field& field = {}) {
        value = Checked<E>(reader_.ReadByte(), field);
    }
    template <class E>
    void EnumAsInt32(E& value, const Field& field = {}) {
        value = Checked<E>(reader_.ReadInt32(), field);
    }
    template <class T>
    void Skip(const T&) {
        static_cast<void>(Read<T>());
    }

    // The count read off the file, checked against the bytes left for minElementSize each.
    std::size_t Count(std::size_t size, const Field& field, std::size_t minElementSize);
    template <class... V>
    void Resize(std::size_t count, V&... vectors) {
        (vectors.resize(count), ...);
    }

    template <class V, class Fn>
    void List(V& values, const Field& field, std::size_t minElementSize, Fn&& fn) {
        values.clear();
        values.resize(Count(0, field, minElementSize));
        for (auto& value : values) {
            fn(*this, value);
        }
    }
    template <class V, class Fn>
    void List(std::optional<V>& values, const Field& field, std::size_t minElementSize, Fn&& fn) {
        List(values.emplace(), field, minElementSize, fn);
    }

    template <class V, class Fn>
    void Slots(V& values, const Field& field, std::size_t minElementSize, Fn&& fn) {
        const std::size_t count = Count(0, field, minElementSize);
        if (count > field.maxCount) {
            Fail(record_io_detail::HoldsTooMany(field, count));
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (i < values.size()) {
                fn(*this, values[i], i);
            } else {
                typename V::value_type extra{};
                fn(*this, extra, i);
            }
        }
    }
    template <class V, class Fn>
    void Slots(std::optional<V>& values, const Field& field, std::size_t minElementSize, Fn&& fn) {
        static_cast<void>(record_io_detail::FixedLength(field));
        Slots(values.emplace(field.maxCount), field, minElementSize, fn);
    }

    // A repeated key replaces the earlier value in its place.
    template <class M, class V, class K, class Fn>
    void Map(M& map, const Field& field, std::size_t minElementSize, K V::*key, Fn&& fn) {
        map.clear();
        const std::size_t count = Count(0, field, minElementSize);
        for (std::size_t i = 0; i < count; ++i) {
            V value{};
            fn(*this, value);
            const K k = value.*key;
            map[k] = std::move(value);
        }
    }

    void Flags(std::vector<bool>& flags, const Field& field = {});

    template <class T, class Fn>
    void Optional(std::optional<T>& value, const Field&, Fn&& fn) {
        if (reader_.ReadBoolean()) {
            fn(*this, value.emplace());
        } else {
            value.reset();
        }
    }
    template <class T, class Fn>
    void Emplaced(std::optional<T>& value, Fn&& fn) {
        fn(*this, value.emplace());
    }
    // Trailing arguments are for the export rows (see RowReader::Section).
    template <class Fn, class... RowOnly>
    void Section(bool& flag, Fn&& fn, RowOnly&&...) {
        flag = reader_.ReadBoolean();
        if (flag) {
            fn(*this);
        }
    }

    [[noreturn]] void Fail(const std::string& message) const;

  private:
    template <class T>
    T Read() {
        if constexpr (std::is_same_v<T, bool>) {
            return reader_.ReadBoolean();
        } else if constexpr (std::is_same_v<T, std::uint8_t>) {
            return reader_.ReadByte();
        } else if constexpr (std::is_same_v<T, std::int16_t>) {
            return reader_.ReadInt16();
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            return reader_.ReadInt32();
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return reader_.ReadInt64();
        } else if constexpr (std::is_same_v<T, float>) {
            return reader_.ReadSingle();
        } else if constexpr (std::is_same_v<T, double>) {
            return reader_.ReadDouble();
        } else if constexpr (std::is_same_v<T, std::string>) {
            return reader_.ReadString();
        } else {
            static_assert(record_io_detail::NO_BINARY_FORM<T>, "no binary form for this type");
        }
    }
    template <class E, class Raw>
    E Checked(Raw raw, const Field& field) const {
        const auto number = static_cast<std::int64_t>(raw);
        if (field.last >= 0 && (number < 0 || number > field.last)) {
            Fail("unknown " + std::string(field.label) + " " + std::to_string(number));
        }
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(raw));
    }

    BinaryReader& reader_;
    int version_;
    ReadChecks checks_;
};

class RecordWriter {
  public:
    static constexpr bool READS = false;

    RecordWriter(BinaryWriter& writer, int version) : writer_(writer), version_(version) {}

    int Version() const { return version_; }
    bool Since(int version) const { return version_ >= version; }
    RecordWriter WithVersion(int version) const { return RecordWriter(writer_, version); }

    template <class T>
    void Value(const T& value, const Field& = {}) {
        Write(value);
    }
    template <class T>
    void Value(const std::optional<T>& value, const Field& field = {}) {
        Value(value.value(), field);
    }
    template <class E>
    void EnumAsByte(const E& value, const Field& = {}) {
        writer_.WriteByte(static_cast<std::uint8_t>(static_cast<std::int32_t>(value)));
    }
    template <class E>
    void EnumAsInt32(const E& value, const Field& = {}) {
        writer_.WriteInt32(static_cast<std::int32_t>(value));
    }
    template <class T>
    void Skip(const T& written) {
        Write(written);
    }

    std::size_t Count(std::size_t size, const Field& = {}, std::size_t = 0);
    template <class... V>
    void Resize(std::size_t, const V&...) {}

    template <class V, class Fn>
    void List(const V& values, const Field&, std::size_t, Fn&& fn) {
        Count(values.size());
        for (const auto& value : values) {
            fn(*this, value);
        }
    }
    template <class V, class Fn>
    void List(const std::optional<V>& values, const Field& field, std::size_t minElementSize, Fn&& fn) {
        List(values.value(), field, minElementSize, fn);
    }

    template <class V, class Fn>
    void Slots(const V& values, const Field& field, std::size_t, Fn&& fn) {
        if (values.size() > field.maxCount) {
            Fail(record_io_detail::HoldsTooMany(field, values.size()));
        }
        Count(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            fn(*this, values[i], i);
        }
    }
    template <class V, class Fn>
    void Slots(const std::optional<V>& values, const Field& field, std::size_t minElementSize, Fn&& fn) {
        Slots(values.value(), field, minElementSize, fn);
    }

    template <class M, class V, class K, class Fn>
    void Map(const M& map, const Field&, std::size_t, K V::*, Fn&& fn) {
        Count(map.size());
        for (const auto& [key, value] : map) {
            fn(*this, value);
        }
    }

    void Flags(const std::vector<bool>& flags, const Field& = {});

    template <class T, class Fn>
    void Optional(const std::optional<T>& value, const Field&, Fn&& fn) {
        writer_.WriteBoolean(value.has_value());
        if (value) {
            fn(*this, *value);
        }
    }
    template <class T, class Fn>
    void Emplaced(const std::optional<T>& value, Fn&& fn) {
        fn(*this, value.value());
    }
    template <class Fn, class... RowOnly>
    void Section(const bool& flag, Fn&& fn, RowOnly&&...) {
        writer_.WriteBoolean(flag);
        if (flag) {
            fn(*this);
        }
    }

    // A record its own format cannot hold; nothing the caller commits should follow.
    [[noreturn]] void Fail(const std::string& message) const;

  private:
    template <class T>
    void Write(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            writer_.WriteBoolean(value);
        } else if constexpr (std::is_same_v<T, std::uint8_t>) {
            writer_.WriteByte(value);
        } else if constexpr (std::is_same_v<T, std::int16_t>) {
            writer_.WriteInt16(value);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            writer_.WriteInt32(value);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            writer_.WriteInt64(value);
        } else if constexpr (std::is_same_v<T, float>) {
            writer_.WriteSingle(value);
        } else if constexpr (std::is_same_v<T, double>) {
            writer_.WriteDouble(value);
        } else if constexpr (std::is_same_v<T, std::string>) {
            writer_.WriteString(value);
        } else {
            static_assert(record_io_detail::NO_BINARY_FORM<T>, "no binary form for this type");
        }
    }

    BinaryWriter& writer_;
    int version_;
};

}  // namespace BrasskeepServer
