#pragma once
// Codec<T>: how one member kind travels, is stored in a file and prints. One specialisation per
// kind; containers compose their element codecs. Every codec offers:
//   isSimple      travels unchanged (primitives, enumerations, strings, simple dictionaries)
//   isPrimitive   a primitive or an enumeration (an array of them travels as a typed array)
//   kind          the DataKind it travels as
//   ToWire(v, out) -> false when absent;  FromWire(member, in) with in == nullptr for absent;
//   ToText(v, level, out);  and, for the five file kinds, ToFile / FromFile.
// FromWire is templated on const / non-const DataValue: the non-const form moves out of the
// dictionary. It builds the new value aside and assigns it last, so a member whose value fails
// keeps its previous value.

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/core/block_cache.h"
#include "foundation/core/enum_text.h"
#include "foundation/serializer/class_info.h"
#include "foundation/serializer/number_text.h"
#include "foundation/serializer/ordered_map.h"

namespace BrasskeepServer {

template <typename T>
struct Codec;

namespace serializer_detail {

[[noreturn]] void ThrowWrongKind(std::string_view expected, const DataValue* received);
[[noreturn]] void ThrowDuplicateKey(const std::string& keyText);
// Rule of a nested object: its dictionary, with or without key 255; absent when empty.
void WriteObject(const Serializable& object, DataValue& out);
// A new object of the declared class, or of the class named by key 255 if it derives from it.
std::unique_ptr<Serializable> ReadObject(const ClassInfo& declared, const DataValue& data);
std::unique_ptr<Serializable> ReadObject(const ClassInfo& declared, DataValue&& data);
// Fills an object held by value; key 255 may only name the object's own class.
void ReadObjectInto(Serializable& target, const DataValue& data);
void ReadObjectInto(Serializable& target, DataValue&& data);
void ObjectToText(const Serializable& object, int level, std::string& out);
void AppendSpaces(int level, std::string& out);

// Writers are handed a fresh, absent value: constructing over it skips the dispatch emplace pays
// to destroy the previous alternative (anything else is reset first, which keeps this safe).
template <typename T, typename... A>
T& EmplaceFresh(DataValue& out, A&&... args) {
    if (!out.IsAbsent()) {
        out = std::monostate{};
    }
    return *std::get_if<T>(std::construct_at(&out, std::in_place_type<T>, std::forward<A>(args)...));
}

template <typename V, typename X>
decltype(auto) Pass(X& x) {
    if constexpr (std::is_const_v<V>) {
        return static_cast<const X&>(x);
    } else {
        return std::move(x);
    }
}

// Elements of containers: an absent element reads as absent.
template <typename V>
V* Present(V* v) {
    return v == nullptr || v->IsAbsent() ? nullptr : v;
}

template <typename T>
constexpr DataKind PrimitiveKind() {
    if constexpr (std::is_same_v<T, bool>)
        return DataKind::Bool;
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return DataKind::Byte;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return DataKind::Int16;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return DataKind::Int32;
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return DataKind::Int64;
    else if constexpr (std::is_same_v<T, float>)
        return DataKind::Single;
    else
        return DataKind::Double;
}

template <typename T>
void PrimitiveText(T v, std::string& out) {
    if constexpr (std::is_same_v<T, bool>) {
        out += BoolToString(v);
    } else if constexpr (std::is_same_v<T, float>) {
        out += SingleToString(v);
    } else if constexpr (std::is_same_v<T, double>) {
        out += DoubleToString(v);
    } else {
        out += std::to_string(v);
    }
}

template <typename T>
concept Primitive = std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> ||
    std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

template <typename E>
concept Enumeration = std::is_enum_v<E>;

// An enumeration names its members through an EnumName(E) found by argument-dependent lookup,
// returning an empty view for a number without a member.
template <typename E>
concept NamedEnumeration = Enumeration<E> && requires(E e) {
    { EnumName(e) } -> std::convertible_to<std::string_view>;
};

template <typename T>
concept SerializableClass = std::is_base_of_v<Serializable, T>;

template <typename M>
struct MapTraits : std::false_type {};
template <typename K, typename V>
struct MapTraits<OrderedMap<K, V>> : std::true_type {
    using Key = K;
    using Value = V;
    static void Add(OrderedMap<K, V>& m, K k, V v) {
        if (m.contains(k)) {
            std::string text;
            Codec<K>::ToText(k, 0, text);
            ThrowDuplicateKey(text);
        }
        m.Add(std::move(k), std::move(v));
    }
};
template <typename K, typename V>
struct MapTraits<std::map<K, V>> : std::true_type {
    using Key = K;
    using Value = V;
    static void Add(std::map<K, V>& m, K k, V v) {
        if (m.contains(k)) {
            std::string text;
            Codec<K>::ToText(k, 0, text);
            ThrowDuplicateKey(text);
        }
        m.emplace(std::move(k), std::move(v));
    }
};

}  // namespace serializer_detail

template <serializer_detail::Primitive T>
struct Codec<T> {
    static constexpr bool isSimple = true;
    static constexpr bool isPrimitive = true;
    static constexpr DataKind kind = serializer_detail::PrimitiveKind<T>();

    static bool ToWire(const T& v, DataValue& out) {
        serializer_detail::EmplaceFresh<T>(out, v);
        return true;
    }
    template <typename V>
    static void FromWire(T& member, V* in) {
        if (in == nullptr) {
            member = T{};
        } else if (const T* p = std::get_if<T>(in)) {
            member = *p;
        } else {
            serializer_detail::ThrowWrongKind(KindName(kind), in);
        }
    }
    static void ToText(const T& v, int, std::string& out) { serializer_detail::PrimitiveText(v, out); }

    static constexpr bool isFileKind =
        std::is_same_v<T, std::int32_t> || std::is_same_v<T, bool> || std::is_same_v<T, float>;
    static FileValue ToFile(const T& v) { return FileValue(v); }
    static bool FromFile(T& member, const FileValue& in) {
        if (const T* p = std::get_if<T>(&in)) {
            member = *p;
            return true;
        }
        return false;
    }
};

// Enumerations travel and are stored as their underlying 32-bit integer.
template <serializer_detail::Enumeration E>
struct Codec<E> {
    static_assert(std::is_same_v<std::underlying_type_t<E>, std::int32_t>, "enumerations travel as int32");
    static constexpr bool isSimple = true;
    static constexpr bool isPrimitive = true;
    static constexpr DataKind kind = DataKind::Int32;

    static bool ToWire(const E& v, DataValue& out) {
        serializer_detail::EmplaceFresh<std::int32_t>(out, static_cast<std::int32_t>(v));
        return true;
    }
    template <typename V>
    static void FromWire(E& member, V* in) {
        std::int32_t raw = 0;
        Codec<std::int32_t>::FromWire(raw, in);
        member = static_cast<E>(raw);
    }
    static void ToText(const E& v, int, std::string& out) {
        if constexpr (serializer_detail::NamedEnumeration<E>) {
            out += EnumText(v);
        } else {
            out += std::to_string(static_cast<std::int32_t>(v));
        }
    }

    static constexpr bool isFileKind = true;
    static FileValue ToFile(const E& v) { return FileValue(static_cast<std::int32_t>(v)); }
    static bool FromFile(E& member, const FileValue& in) {
        if (const std::int32_t* p = std::get_if<std::int32_t>(&in)) {
            member = static_cast<E>(*p);
            return true;
        }
        return false;
    }
};

template <>
struct Codec<std::string> {
    static constexpr bool isSimple = true;
    static constexpr bool isPrimitive = false;
    static constexpr DataKind kind = DataKind::String;

    static bool ToWire(const std::string& v, DataValue& out) {
        serializer_detail::EmplaceFresh<std::string>(out, v);
        return true;
    }
    template <typename V>
    static void FromWire(std::string& member, V* in) {
        if (in == nullptr) {
            member.clear();
        } else if (auto* p = std::get_if<std::string>(in)) {
            member = serializer_detail::Pass<V>(*p);
        } else {
            serializer_detail::ThrowWrongKind("String", in);
        }
    }
    static void ToText(const std::string& v, int, std::string& out) {
        out += '\'';
        out += v;
        out += '\'';
    }

    static constexpr bool isFileKind = true;
    static FileValue ToFile(const std::string& v) { return FileValue(v); }
    static bool FromFile(std::string& member, const FileValue& in) {
        if (const std::string* p = std::get_if<std::string>(&in)) {
            member = *p;
            return true;
        }
        return false;
    }
    static bool FromFile(std::string& member, FileValue&& in) {
        if (std::string* p = std::get_if<std::string>(&in)) {
            member = std::move(*p);
            return true;
        }
        return false;
    }
};

// A member that may be absent (a null reference on the peer).
template <typename T>
struct Codec<std::optional<T>> {
    static constexpr bool isSimple = Codec<T>::isSimple;
    static constexpr bool isPrimitive = false;
    static constexpr DataKind kind = Codec<T>::kind;

    static bool ToWire(const std::optional<T>& v, DataValue& out) { return v && Codec<T>::ToWire(*v, out); }
    template <typename V>
    static void FromWire(std::optional<T>& member, V* in) {
        if (in == nullptr) {
            member.reset();
            return;
        }
        T value{};
        Codec<T>::FromWire(value, in);
        member = std::move(value);
    }
    static void ToText(const std::optional<T>& v, int level, std::string& out) {
        if (v) {
            Codec<T>::ToText(*v, level, out);
        } else {
            out += "null";
        }
    }

    static constexpr bool isFileKind = requires { requires Codec<T>::isFileKind; };
    static FileValue ToFile(const std::optional<T>& v) { return v ? Codec<T>::ToFile(*v) : FileValue{}; }
    template <typename V>
    static bool FromFile(std::optional<T>& member, V&& in) {
        T value{};
        if (!Codec<T>::FromFile(value, std::forward<V>(in))) {
            return false;
        }
        member = std::move(value);
        return true;
    }
};

// A vector of primitives or enumerations is an array: it travels as a typed array. A vector of
// anything else is a list: it travels as an object array of its written elements.
template <typename T>
struct Codec<std::vector<T>> {
    static constexpr bool isArray = Codec<T>::isPrimitive;
    static constexpr bool isSimple = false;
    static constexpr bool isPrimitive = false;
    using Wire = std::conditional_t<std::is_enum_v<T>, std::int32_t, T>;
    static constexpr DataKind kind =
        isArray ? static_cast<DataKind>(static_cast<int>(Codec<Wire>::kind) + 8) : DataKind::ObjectArray;

    static bool ToWire(const std::vector<T>& v, DataValue& out) {
        if constexpr (isArray && std::is_enum_v<T>) {
            auto& array = serializer_detail::EmplaceFresh<std::vector<Wire>>(out);
            array.reserve(v.size());
            for (T e : v) {
                array.push_back(static_cast<Wire>(e));
            }
        } else if constexpr (isArray) {
            serializer_detail::EmplaceFresh<std::vector<Wire>>(out, v);
        } else {
            auto& array = serializer_detail::EmplaceFresh<ObjectArray>(out, v.size());
            for (std::size_t i = 0; i < v.size(); ++i) {
                Codec<T>::ToWire(v[i], array[i]);
            }
        }
        return true;
    }

    template <typename V>
    static void FromWire(std::vector<T>& member, V* in) {
        if (in == nullptr) {
            member.clear();
            return;
        }
        if constexpr (isArray) {
            auto* p = std::get_if<std::vector<Wire>>(in);
            if (p == nullptr) {
                serializer_detail::ThrowWrongKind(KindName(kind), in);
            }
            if constexpr (std::is_enum_v<T>) {
                std::vector<T> values;
                values.reserve(p->size());
                for (std::int32_t raw : *p) {
                    values.push_back(static_cast<T>(raw));
                }
                member = std::move(values);
            } else {
                member = serializer_detail::Pass<V>(*p);
            }
        } else {
            auto* p = std::get_if<ObjectArray>(in);
            if (p == nullptr) {
                serializer_detail::ThrowWrongKind("Object[]", in);
            }
            std::vector<T> values(p->size());
            for (std::size_t i = 0; i < p->size(); ++i) {
                Codec<T>::FromWire(values[i], serializer_detail::Present(&(*p)[i]));
            }
            member = std::move(values);
        }
    }

    static void ToText(const std::vector<T>& v, int level, std::string& out) {
        // Arrays of primitives print on one line; lists of anything else one element per line.
        out += '[';
        if constexpr (!isArray) {
            out += '\n';
            serializer_detail::AppendSpaces(level, out);
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0) {
                out += ',';
                if constexpr (!isArray) {
                    out += '\n';
                    serializer_detail::AppendSpaces(level, out);
                }
            }
            Codec<T>::ToText(v[i], isArray ? 0 : level + 1, out);
        }
        if constexpr (!isArray) {
            out += '\n';
            serializer_detail::AppendSpaces(level, out);
        }
        out += ']';
    }

    static constexpr bool isFileKind = std::is_same_v<T, std::int32_t>;
    static FileValue ToFile(const std::vector<T>& v) { return FileValue(v); }
    template <typename V>
    static bool FromFile(std::vector<T>& member, V&& in) {
        if constexpr (std::is_same_v<T, std::int32_t>) {
            if (auto* p = std::get_if<std::vector<std::int32_t>>(&in)) {
                if constexpr (std::is_lvalue_reference_v<V>) {
                    member = *p;
                } else {
                    member = std::move(*p);  // a value handed over
                }
                return true;
            }
        }
        return false;
    }
};

// Dictionaries of simple keys and values travel as themselves; any other as an object array of
// key 0, value 0, key 1, value 1, ... in enumeration order.
template <typename M>
requires serializer_detail::MapTraits<M>::value struct Codec<M> {
    using Traits = serializer_detail::MapTraits<M>;
    using K = typename Traits::Key;
    using V_ = typename Traits::Value;
    static constexpr bool isSimple = Codec<K>::isSimple && Codec<V_>::isSimple;
    static constexpr bool isPrimitive = false;
    static constexpr DataKind kind = isSimple ? DataKind::Dictionary : DataKind::ObjectArray;

    static bool ToWire(const M& m, DataValue& out) {
        if constexpr (isSimple) {
            auto& d = serializer_detail::EmplaceFresh<SimpleDictionary>(out);
            d.keyKind = Codec<K>::kind;
            d.valueKind = Codec<V_>::kind;
            d.entries.resize(m.size());
            std::size_t i = 0;
            for (const auto& [k, v] : m) {
                Codec<K>::ToWire(k, d.entries[i].key);
                Codec<V_>::ToWire(v, d.entries[i].value);
                ++i;
            }
        } else {
            auto& array = serializer_detail::EmplaceFresh<ObjectArray>(out, 2 * m.size());
            std::size_t i = 0;
            for (const auto& [k, v] : m) {
                Codec<K>::ToWire(k, array[i]);
                Codec<V_>::ToWire(v, array[i + 1]);
                i += 2;
            }
        }
        return true;
    }

    template <typename V>
    static void FromWire(M& member, V* in) {
        if (in == nullptr) {
            member = M{};
            return;
        }
        M values;
        if constexpr (isSimple) {
            auto* d = std::get_if<SimpleDictionary>(in);
            if (d == nullptr || d->keyKind != Codec<K>::kind || d->valueKind != Codec<V_>::kind) {
                serializer_detail::ThrowWrongKind("Dictionary`2", in);
            }
            for (auto& entry : d->entries) {
                K k{};
                V_ v{};
                Codec<K>::FromWire(k, &entry.key);
                Codec<V_>::FromWire(v, serializer_detail::Present(&entry.value));
                Traits::Add(values, std::move(k), std::move(v));
            }
        } else {
            auto* array = std::get_if<ObjectArray>(in);
            if (array == nullptr) {
                serializer_detail::ThrowWrongKind("Object[]", in);
            }
            // An odd trailing element has no pair and is ignored.
            for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
                K k{};
                V_ v{};
                Codec<K>::FromWire(k, &(*array)[i]);
                Codec<V_>::FromWire(v, serializer_detail::Present(&(*array)[i + 1]));
                Traits::Add(values, std::move(k), std::move(v));
            }
        }
        member = std::move(values);
    }

    static void ToText(const M& m, int level, std::string& out) {
        out += '{';
        bool first = true;
        for (const auto& [k, v] : m) {
            if (!first) {
                out += ",\n";
                serializer_detail::AppendSpaces(level, out);
            }
            first = false;
            Codec<K>::ToText(k, 0, out);
            out += ':';
            Codec<V_>::ToText(v, level, out);
        }
        out += '\n';
        serializer_detail::AppendSpaces(level, out);
        out += '}';
    }
};

namespace serializer_detail {

// A nested object behind a pointer P to T: absent when null, and of T or a class derived from it.
template <typename P, typename T>
struct PointerCodec {
    static constexpr bool isSimple = false;
    static constexpr bool isPrimitive = false;
    static constexpr DataKind kind = DataKind::DataDictionary;

    static bool ToWire(const P& v, DataValue& out) {
        if (!v) {
            return false;
        }
        WriteObject(*v, out);
        return !out.IsAbsent();
    }
    template <typename V>
    static void FromWire(P& member, V* in) {
        if (in == nullptr) {
            member.reset();
            return;
        }
        std::unique_ptr<Serializable> object = ReadObject(T::StaticClassInfo(), Pass<V>(*in));
        // ReadObject checked that the class is T or derives from it.
        if constexpr (std::is_same_v<P, std::shared_ptr<T>>) {
            // The count block comes from the block cache, as the object does: both are made and
            // dropped with the message.
            member =
                P(static_cast<T*>(object.release()), std::default_delete<T>(), CachedBlockAllocator<T>{});
        } else {
            member.reset(static_cast<T*>(object.release()));
        }
    }
    static void ToText(const P& v, int level, std::string& out) {
        if (v) {
            ObjectToText(*v, level, out);
        } else {
            out += "null";
        }
    }
};

}  // namespace serializer_detail

// A nested object that may be absent and may be of a derived class.
template <serializer_detail::SerializableClass T>
struct Codec<std::unique_ptr<T>> : serializer_detail::PointerCodec<std::unique_ptr<T>, T> {};

// The same for an object that several holders share (a server event nested in the triggered
// events of other events and of a response); reading makes a new, unshared object.
template <serializer_detail::SerializableClass T>
struct Codec<std::shared_ptr<T>> : serializer_detail::PointerCodec<std::shared_ptr<T>, T> {};

// A nested object held by value: never null; absent on the wire reads as a fresh object.
template <serializer_detail::SerializableClass T>
struct Codec<T> {
    static constexpr bool isSimple = false;
    static constexpr bool isPrimitive = false;
    static constexpr DataKind kind = DataKind::DataDictionary;

    static bool ToWire(const T& v, DataValue& out) {
        serializer_detail::WriteObject(v, out);
        return !out.IsAbsent();
    }
    template <typename V>
    static void FromWire(T& member, V* in) {
        T value{};
        if (in != nullptr) {
            serializer_detail::ReadObjectInto(value, serializer_detail::Pass<V>(*in));
        }
        member = std::move(value);
    }
    static void ToText(const T& v, int level, std::string& out) {
        serializer_detail::ObjectToText(v, level, out);
    }
};

}  // namespace BrasskeepServer
