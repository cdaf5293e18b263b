#include "foundation/serializer/data_dictionary.h"

#include "foundation/serializer/number_text.h"

namespace BrasskeepServer {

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
