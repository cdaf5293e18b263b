/*
 * Decodes by recursive descent over one cursor: Dictionary and Value call each other for nested
 * containers, and both draw their bytes through Byte. The cursor only moves forward, so the order
 * in which the reads run is the format itself, and swapping two reads changes what the same input
 * decodes to. No input is rejected here.
 */
#include "fuzz/wire_decoder.h"

#include <cstring>
#include <string>
#include <vector>

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

namespace {
constexpr int kKindCount = static_cast<int>(DataKind::DataDictionary) + 1;
}

// position_ stops at the end, so zeros can be drawn without limit and the callers need no length
// check.
std::uint8_t WireDecoder::Byte() {
    return position_ < bytes_.size() ? bytes_[position_++] : 0;
}

template <class T>
T WireDecoder::Number() {
    std::uint8_t raw[sizeof(T)];
    for (std::uint8_t& b : raw) {
        b = Byte();
    }
    // The bytes are taken in host order: on a little-endian machine 01 02 read as an int16 gives
    // 513.
    T value;
    std::memcpy(&value, raw, sizeof(T));
    return value;
}

template <class T>
std::vector<T> WireDecoder::Array() {
    std::vector<T> values(Byte());
    // auto&& also binds to the proxy objects that std::vector<bool> yields in place of references.
    for (auto&& value : values) {
        if constexpr (std::is_same_v<T, bool>) {
            value = Byte() != 0;
        } else {
            value = Number<T>();
        }
    }
    return values;
}

DataDictionary WireDecoder::Dictionary(int depth) {
    DataDictionary dictionary;
    const int count = Byte();
    for (int i = 0; i < count; ++i) {
        // The key is read in its own statement because the evaluation order of two call arguments
        // is unspecified.
        const std::uint8_t key = Byte();
        dictionary.Set(key, Value(depth));
    }
    return dictionary;
}

DataValue WireDecoder::Value(int depth) {
    const auto kind = static_cast<DataKind>(Byte() % kKindCount);
    // This relies on the container kinds being the last ones of the enum. A container refused here
    // leaves its content unread, so those bytes go to whatever is decoded next.
    if (kind >= DataKind::Dictionary && depth >= MAX_DEPTH) {
        return {};
    }
    switch (kind) {
        case DataKind::Absent:
            return {};
        case DataKind::Bool:
            return Byte() != 0;
        case DataKind::Byte:
            return Byte();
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
            std::string text(Byte(), '\0');
            for (char& c : text) {
                c = static_cast<char>(Byte());
            }
            return text;
        }
        case DataKind::BoolArray:
            return Array<bool>();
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
            SimpleDictionary simple;
            // The declared kinds are read apart from the entries, so they can disagree with what
            // the entries hold.
            simple.keyKind = static_cast<DataKind>(Byte() % kKindCount);
            simple.valueKind = static_cast<DataKind>(Byte() % kKindCount);
            const int count = Byte();
            for (int i = 0; i < count; ++i) {
                DataValue key = Value(depth + 1);
                simple.entries.push_back({std::move(key), Value(depth + 1)});
            }
            return simple;
        }
        case DataKind::ObjectArray: {
            ObjectArray values;
            const int count = Byte();
            for (int i = 0; i < count; ++i) {
                values.push_back(Value(depth + 1));
            }
            return values;
        }
        case DataKind::DataDictionary:
            return Dictionary(depth + 1);
    }
    return {};
}

}  // namespace BrasskeepFuzz
