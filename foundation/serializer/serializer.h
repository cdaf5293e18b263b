#pragma once
// The one generic serializer: wire form (DataDictionary), file form (SerializedRecord through
// ValuesMap) and debug text, all driven by the classes' field tables (class_info.h).
//
// Wire: ToData writes every marked member, own class first then each base; absent values are
// skipped, a later equal code overwrites. A nested object of a class that inherits the sendable
// mark carries its SendableClassId under KEY_TYPE; one whose class declares the mark itself
// travels without it. FromData fills members by code: a missing required code ends the read, a
// value that cannot be stored is logged and the read goes on, and a KEY_TYPE may only name the
// declared class or one derived from it.
// File: only public members with a file name, in the same walk order; five value kinds.
//
// Kinds are resolved at compile time by Codec<T>, so there is no simple-type cache and no lock:
// the only shared state is the class-id registry, written during static start-up and read-only
// afterwards (atomic slots). Everything here may run on any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/data/values_map.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/class_info.h"
#include "foundation/serializer/codec.h"
#include "foundation/serializer/data_dictionary.h"

namespace BrasskeepServer {

class Serializer {
  public:
    static constexpr std::uint8_t KEY_TYPE = 255;

    // Tags of the file form.
    enum class DataTypes : std::uint8_t { Integer = 0, String = 1, Bool = 2, IntArray = 3, Float = 4 };

    // ---- wire form ----
    // Absent when no member had a value; a null source fails with "Source is null".
    static std::optional<DataDictionary> ToData(const Serializable* source);
    static std::optional<DataDictionary> ToData(const Serializable& source) { return ToData(&source); }

    template <typename T>
    static DataValue SerializeValue(const T& value) {
        DataValue out;
        Codec<T>::ToWire(value, out);
        return out;
    }

    // An absent dictionary changes nothing.
    static void FromData(const DataDictionary* data, Serializable& target);
    static void FromData(const DataDictionary& data, Serializable& target) { FromData(&data, target); }
    static void FromData(const std::optional<DataDictionary>& data, Serializable& target) {
        FromData(data ? &*data : nullptr, target);
    }
    // The same, moving strings, arrays and nested dictionaries out of a dictionary that is
    // thrown away afterwards (the local request queue's copy).
    static void FromData(DataDictionary&& data, Serializable& target);
    static void FromData(std::optional<DataDictionary>&& data, Serializable& target) {
        if (data) {
            FromData(std::move(*data), target);
        }
    }

    // The value of the declared type T built from a wire value; a nested object is
    // std::unique_ptr<Base> and its class may be chosen by KEY_TYPE.
    template <typename T>
    static T DeserializeValue(const DataValue& data) {
        T value{};
        Codec<T>::FromWire(value, data.IsAbsent() ? nullptr : &data);
        return value;
    }
    template <typename T>
    static T DeserializeValue(DataValue&& data) {
        T value{};
        Codec<T>::FromWire(value, data.IsAbsent() ? nullptr : &data);
        return value;
    }

    template <typename T>
    static constexpr bool IsSimpleType() {
        return Codec<T>::isSimple;
    }

    // "Data(1: 5 (Int32); );", or "[null]" for an absent dictionary: each value as ValueText writes
    // it (a container as its full type name, "System.Int32[]") and its kind's short name (KindName).
    static std::string DataToString(const DataDictionary* data);
    static std::string DataToString(const DataDictionary& data) { return DataToString(&data); }
    static std::string DataToString(const std::optional<DataDictionary>& data) {
        return DataToString(data ? &*data : nullptr);
    }

    // The registered class of a SendableClassId; fails for an id outside the table or not registered.
    static const ClassInfo& GetClassTypeById(std::int32_t id);

    // ---- file form ----
    // Validates every value first, then writes: a refused record leaves nothing in the writer.
    static void Save(const Serializable& o, BinaryWriter& writer);
    static ValuesMap GetData(const Serializable& o);
    static void WriteValue(BinaryWriter& writer, const FileValue& value);
    static void Load(Serializable& o, BinaryReader& reader);
    static FileValue ReadValue(BinaryReader& reader);
    static void SetData(Serializable& o, const ValuesMap& map);

    // ---- debug text ----
    template <typename T>
    static std::string SerializableObjectToString(const T& value, int level = 0) {
        std::string out;
        Codec<T>::ToText(value, level, out);
        return out;
    }
    static std::string MakeSpaces(int level);
};

}  // namespace BrasskeepServer
