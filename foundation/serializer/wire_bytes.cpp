/*
 * Turns a DataDictionary into a flat byte sequence and back. Write runs a Writer that recurses
 * through the dictionary, appending to one buffer; Read runs a Reader that moves one position
 * through the input and mirrors the same layout: little-endian numbers, a kind byte before each
 * tagged value, a 32-bit count before strings, arrays and simple dictionaries. The two halves must
 * change together, since nothing in the bytes describes the layout itself. Reading is strict: a
 * malformed input ends in a SerializationException, and no partly filled dictionary is returned.
 */
#include "foundation/serializer/wire_bytes.h"

#include <bit>
#include <bitset>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "foundation/serializer/class_info.h"

namespace BrasskeepServer {

namespace {

// Relies on DataDictionary being the last kind. A kind added after it would be refused by the
// reader until this changes.
constexpr std::size_t kKindCount = static_cast<std::size_t>(DataKind::DataDictionary) + 1;
// A key is one byte, so 256 distinct keys are possible; it also sizes the reader's bitset of seen
// keys.
constexpr std::size_t kMaxEntries = 256;

class Writer {
  public:
    std::vector<std::uint8_t> out;

    // Emits the low byte first by shifting, so the result doesn't depend on the host's byte order:
    // Int32 258 becomes 02 01 00 00. Floats go out as their bit pattern and a bool as one byte.
    // The unsigned type keeps sign bits out of the shifts.
    template <class T>
    void Number(T value) {
        using U = std::make_unsigned_t<std::conditional_t<
            std::is_floating_point_v<T>, std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>,
            std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>>>;
        const U bits = std::bit_cast<U>(
            static_cast<std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>>(value));
        for (std::size_t i = 0; i < sizeof(U); ++i) {
            out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    }

    // Without the check, the cast to 32 bits would silently drop the high part and the count would
    // disagree with the data after it.
    void Count(std::size_t n) {
        if (n > std::numeric_limits<std::uint32_t>::max()) {
            throw SerializationException("Wire value too long to send");
        }
        Number(static_cast<std::uint32_t>(n));
    }

    // Two bytes of count, because a full dictionary of 256 entries doesn't fit in one, then a key
    // byte and a tagged value per entry. A dictionary holding only key 1 with Int32 5 takes 8
    // bytes: 01 00, 01, the kind byte, 05 00 00 00.
    void Dictionary(const DataDictionary& data) {
        if (data.Size() > kMaxEntries) {
            throw SerializationException("Wire dictionary has more entries than keys");
        }
        Number(static_cast<std::uint16_t>(data.Size()));
        for (const DataEntry& entry : data.Entries()) {
            out.push_back(entry.key);
            Value(entry.value);
        }
    }

    void Value(const DataValue& value) {
        out.push_back(static_cast<std::uint8_t>(value.Kind()));
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // An absent value is its kind byte alone.
                if constexpr (std::is_same_v<T, std::monostate>) {
                } else if constexpr (std::is_arithmetic_v<T>) {
                    Number(v);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    Count(v.size());
                    out.insert(out.end(), v.begin(), v.end());
                } else if constexpr (std::is_same_v<T, SimpleDictionary>) {
                    out.push_back(static_cast<std::uint8_t>(v.keyKind));
                    out.push_back(static_cast<std::uint8_t>(v.valueKind));
                    Count(v.entries.size());
                    // Keys and values each carry their own kind byte, in addition to the two
                    // declared kinds written above.
                    for (const SimpleEntry& e : v.entries) {
                        Value(e.key);
                        Value(e.value);
                    }
                } else if constexpr (std::is_same_v<T, ObjectArray>) {
                    Count(v.size());
                    for (const DataValue& element : v) {
                        Value(element);
                    }
                } else if constexpr (std::is_same_v<T, DataDictionary>) {
                    Dictionary(v);
                } else {
                    // Typed arrays: the elements follow the count without kind bytes, as the
                    // array's kind already fixes their type and width.
                    Count(v.size());
                    for (const auto element : v) {
                        Number(static_cast<typename T::value_type>(element));
                    }
                }
            },
            static_cast<const DataVariant&>(value));
    }
};

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    void End() const {
        if (position_ != bytes_.size()) {
            throw SerializationException("Wire bytes go on after the dictionary");
        }
    }

    // Depth starts at 0 for the outermost dictionary. Its values are read at 1, and a dictionary
    // among them at 2, so each nested dictionary uses two levels while a nested object array uses
    // one.
    DataDictionary Dictionary(int depth) {
        Deeper(depth);
        const std::size_t count = Number<std::uint16_t>();
        if (count > kMaxEntries) {
            throw SerializationException("Wire dictionary has more entries than keys");
        }
        // The smallest entry is two bytes, a key and the kind of an absent value, so an impossible
        // count fails before anything is reserved.
        Fits(count, 2);
        DataDictionary data;
        data.Reserve(count);
        std::bitset<kMaxEntries> seen;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t key = Number<std::uint8_t>();
            if (seen.test(key)) {
                throw SerializationException("Wire dictionary repeats key " + std::to_string(key));
            }
            seen.set(key);
            // Appends directly, keeping the wire order; the bitset has already ruled out a
            // repeated key.
            data.Entries().emplace_back(key, Value(depth + 1));
        }
        return data;
    }

    DataValue Value(int depth) {
        const std::uint8_t kind = Number<std::uint8_t>();
        if (kind >= kKindCount) {
            throw SerializationException("Wire value of unknown kind " + std::to_string(kind));
        }
        switch (static_cast<DataKind>(kind)) {
            case DataKind::Absent:
                return {};
            case DataKind::Bool:
                return Bool();
            case DataKind::Byte:
                return Number<std::uint8_t>();
            case DataKind::Int16:
                return Number<std::int16_t>();
            case DataKind::Int32:
                return Number<std::int32_t>();
            case DataKind::Int64:
                return Number<std::int64_t>();
            case DataKind::Single:
                return Number<float>();
            case DataKind::Double:
                return Number<double>();
            case DataKind::String: {
                const std::size_t n = Count(1);
                std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), n);
                position_ += n;
                return text;
            }
            case DataKind::BoolArray: {
                // Count has checked the length against the bytes left, so the allocation can't be
                // driven by a made-up count.
                std::vector<bool> v(Count(1));
                for (std::size_t i = 0; i < v.size(); ++i) {
                    v[i] = Bool();
                }
                return v;
            }
            case DataKind::ByteArray:
                return Array<std::uint8_t>();
            case DataKind::Int16Array:
                return Array<std::int16_t>();
            case DataKind::Int32Array:
                return Array<std::int32_t>();
            case DataKind::Int64Array:
                return Array<std::int64_t>();
            case DataKind::SingleArray:
                return Array<float>();
            case DataKind::DoubleArray:
                return Array<double>();
            case DataKind::Dictionary: {
                Deeper(depth);
                SimpleDictionary simple;
                simple.keyKind = Kind();
                simple.valueKind = Kind();
                // Two bytes is the least a pair can take, one kind byte for the key and one for
                // the value.
                const std::size_t n = Count(2);
                simple.entries.reserve(n);
                for (std::size_t i = 0; i < n; ++i) {
                    DataValue key = Value(depth + 1);
                    DataValue value = Value(depth + 1);
                    simple.entries.push_back({std::move(key), std::move(value)});
                }
                return simple;
            }
            case DataKind::ObjectArray: {
                Deeper(depth);
                const std::size_t n = Count(1);
                ObjectArray array;
                array.reserve(n);
                for (std::size_t i = 0; i < n; ++i) {
                    array.push_back(Value(depth + 1));
                }
                return array;
            }
            case DataKind::DataDictionary:
                return Dictionary(depth + 1);
        }
        // Reached only when a kind below kKindCount has no case above.
        throw SerializationException("Wire value of unknown kind " + std::to_string(kind));
    }

  private:
    // Bounds the recursion, and with it the call stack. A depth equal to MAX_DEPTH still passes.
    static void Deeper(int depth) {
        if (depth > WireBytes::MAX_DEPTH) {
            throw SerializationException("Wire value nested too deep");
        }
    }

    // Divides instead of multiplying, so a huge count can't overflow: with 10 bytes left and
    // 4-byte elements, 10 / 4 allows 2 and refuses 3. The subtraction can't wrap, because
    // position_ moves only after a check here.
    void Fits(std::size_t count, std::size_t elementBytes) const {
        if (count > (bytes_.size() - position_) / elementBytes) {
            throw SerializationException("Wire value longer than its bytes");
        }
    }

    std::size_t Count(std::size_t elementBytes) {
        const std::size_t n = Number<std::uint32_t>();
        Fits(n, elementBytes);
        return n;
    }

    DataKind Kind() {
        const std::uint8_t kind = Number<std::uint8_t>();
        if (kind >= kKindCount) {
            throw SerializationException("Wire value of unknown kind " + std::to_string(kind));
        }
        return static_cast<DataKind>(kind);
    }

    bool Bool() {
        const std::uint8_t b = Number<std::uint8_t>();
        if (b > 1) {
            throw SerializationException("Wire bool is neither 0 nor 1");
        }
        return b == 1;
    }

    template <class T>
    T Number() {
        Fits(sizeof(T), 1);
        using U = std::make_unsigned_t<std::conditional_t<
            std::is_floating_point_v<T>, std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>, T>>;
        U bits = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i) {
            // The cast to U comes before the shift; a plain int would be too narrow for the upper
            // bytes of a 64-bit number.
            bits = static_cast<U>(bits | (static_cast<U>(bytes_[position_ + i]) << (8 * i)));
        }
        position_ += sizeof(U);
        return std::bit_cast<T>(bits);
    }

    template <class T>
    std::vector<T> Array() {
        std::vector<T> v(Count(sizeof(T)));
        for (T& element : v) {
            element = Number<T>();
        }
        return v;
    }

    // A view, not a copy: the caller's bytes must outlive the reader. Strings and arrays are
    // copied out, so the finished dictionary doesn't depend on them.
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace

std::vector<std::uint8_t> WireBytes::Write(const DataDictionary& data) {
    Writer writer;
    writer.Dictionary(data);
    // A member isn't moved implicitly on return, so without std::move the whole buffer would be
    // copied.
    return std::move(writer.out);
}

DataDictionary WireBytes::Read(std::span<const std::uint8_t> bytes) {
    Reader reader(bytes);
    DataDictionary data = reader.Dictionary(0);
    // Must follow the read: the outer dictionary has to use up the input exactly.
    reader.End();
    return data;
}

}  // namespace BrasskeepServer
