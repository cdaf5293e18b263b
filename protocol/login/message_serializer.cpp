/*
 * Turns messages into bytes and back, as a type UID followed directly by JSON text. Init must run
 * first: it builds one cache from the type table, and each serializer takes that cache in its
 * constructor. Writing finds the table entry by the object's runtime class, reading by the UID in
 * front of the JSON, and the entry then calls the template made for that class. Those templates
 * walk the class's member list and leave each value to the codec for its C++ type. Input that
 * cannot be read ends in a MessageException.
 */
#include "protocol/login/message_serializer.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/core/type_name.h"

namespace BrasskeepCommon {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// How one member kind is written and read; Read answers none for a value of another kind.
template <class T>
struct JsonCodec;

template <>
struct JsonCodec<std::int64_t> {
    static constexpr std::string_view kind = "Int64";
    static void Write(OrderedJson& j, std::int64_t value) { j = value; }
    static std::optional<std::int64_t> Read(const Json& j) {
        // The unsigned test comes first because the library also counts unsigned values as
        // integers, and its parser stores non-negative numbers as unsigned. A value such as
        // 9223372036854775808, one past the Int64 maximum, is refused here instead of wrapping to
        // a negative.
        if (j.is_number_unsigned()) {
            const auto value = j.get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return std::nullopt;
            }
            return static_cast<std::int64_t>(value);
        }
        if (j.is_number_integer()) {
            return j.get<std::int64_t>();
        }
        return std::nullopt;
    }
};

// Enumerations travel as their numbers; like the wire form, any Int32 is taken.
template <class E>
requires std::is_enum_v<E>
struct JsonCodec<E> {
    static_assert(std::is_same_v<std::underlying_type_t<E>, std::int32_t>);
    static constexpr std::string_view kind = "Int32";
    static void Write(OrderedJson& j, E value) { j = static_cast<std::int32_t>(value); }
    static std::optional<E> Read(const Json& j) {
        // Read as Int64 first so that the range can be checked: 2147483648 is refused rather than
        // cut down to a negative enum value.
        const std::optional<std::int64_t> value = JsonCodec<std::int64_t>::Read(j);
        if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
            *value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<E>(static_cast<std::int32_t>(*value));
    }
};

// A text may be null, which is no text.
template <>
struct JsonCodec<std::optional<std::string>> {
    static constexpr std::string_view kind = "String";
    static void Write(OrderedJson& j, const std::optional<std::string>& value) {
        if (value) {
            j = *value;
        } else {
            j = nullptr;
        }
    }
    // The outer optional tells whether the value was readable, the inner one whether there is a
    // text. Null gives a present outer with an empty inner, and a number gives no outer at all.
    static std::optional<std::optional<std::string>> Read(const Json& j) {
        if (j.is_null()) {
            return std::optional<std::string>();
        }
        if (j.is_string()) {
            return std::optional<std::string>(j.get<std::string>());
        }
        return std::nullopt;
    }
};

template <class M>
std::string WriteMessage(const IMessage& message) {
    // The cast holds because Serialize picks this function by the object's exact class; a mismatch
    // would throw std::bad_cast.
    const M& m = dynamic_cast<const M&>(message);
    OrderedJson j = OrderedJson::object();
    std::apply(
        [&](const auto&... member) {
            (JsonCodec<std::decay_t<decltype(m.*(member.field))>>::Write(j[std::string(member.name)],
                                                                         m.*(member.field)),
             ...);
        },
        M::Members());
    // Writes without indentation and leaves non-ASCII characters as they are. Invalid UTF-8
    // becomes the replacement character, where the default handler would throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

template <class M>
std::unique_ptr<IMessage> ReadMessage(const Json& j, const std::string& text) {
    auto m = std::make_unique<M>();
    const auto readMember = [&](const auto& member) {
        using Codec = JsonCodec<std::decay_t<decltype((*m).*(member.field))>>;
        // On JSON that is not an object, find gives end(), so that case is reported as a missing
        // member too. Keys outside Members() are not looked up, so extra ones are ignored.
        const auto found = j.find(member.name);
        if (found == j.end()) {
            throw MessageException("Member '" + std::string(member.name) + "' of " +
                                   std::string(M::TYPE.TypeUID) + ": missing (" + text + ")");
        }
        auto value = Codec::Read(*found);
        if (!value) {
            throw MessageException("Member '" + std::string(member.name) + "' of " +
                                   std::string(M::TYPE.TypeUID) + ": expected " + std::string(Codec::kind) +
                                   " (" + text + ")");
        }
        (*m).*(member.field) = std::move(*value);
    };
    std::apply([&](const auto&... member) { (readMember(member), ...); }, M::Members());
    return m;
}

template <class M>
MessageType TypeOf() {
    return MessageType{M::TYPE, std::type_index(typeid(M)), Platform::TypeName(typeid(M)), &WriteMessage<M>,
                       &ReadMessage<M>};
}

// The deepest nesting of objects and arrays in a JSON text, counted without parsing it; strings
// are skipped with their escapes. Stops as soon as `limit` is passed.
int NestingDepth(std::string_view json, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    // The limit is checked before each step, so with a limit of 2 the scan ends right after the
    // third nested bracket and returns 3.
    for (std::size_t i = 0; i < json.size() && deepest <= limit; ++i) {
        const char c = json[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

std::atomic<const MessageTypeCache*> moduleCache{nullptr};

}  // namespace

std::span<const MessageType> MessageTypes() {
    // Static because the cache keeps pointers to these entries. A message class that is not in
    // this list can be neither written nor read.
    static const MessageType types[] = {
        TypeOf<Login::LoginResponse>(),
        TypeOf<ErrorResponse>(),
        TypeOf<SuccessResponse>(),
    };
    return types;
}

MessageTypeCache::MessageTypeCache(std::span<const MessageType> types) {
    for (const MessageType& type : types) {
        const std::string typeUID(type.attribute.TypeUID);
        if (typeUID.empty()) {
            throw MessageException("Bad bad type UID at " + type.className);
        }
        // Deserialize cuts the UID off at the first start symbol, so a UID containing that symbol
        // could never be matched.
        if (typeUID.find(MessageSerializer::JSON_START_SYMBOL) != std::string::npos) {
            throw MessageException("Type UID '" + typeUID + "' contains illegal symbol '" +
                                   std::string(MessageSerializer::JSON_START_SYMBOL) + "'");
        }
        // Checked before inserting, as emplace would keep the earlier entry and drop the new one
        // without a word.
        if (const MessageType* earlier = FindByTypeUID(typeUID)) {
            throw MessageException("Type UID '" + typeUID + "' at '" + type.className + "' conflicts with '" +
                                   earlier->className + "'");
        }
        _typeUIDToTypeCache.emplace(typeUID, &type);
        _typeToTypeUIDCache.emplace(type.type, &type);
    }
}

const MessageType* MessageTypeCache::FindByTypeUID(std::string_view typeUID) const {
    const auto found = _typeUIDToTypeCache.find(typeUID);
    return found == _typeUIDToTypeCache.end() ? nullptr : found->second;
}

const MessageType* MessageTypeCache::FindByType(std::type_index type) const {
    const auto found = _typeToTypeUIDCache.find(type);
    return found == _typeToTypeUIDCache.end() ? nullptr : found->second;
}

void MessageSerializer::Init() {
    static std::once_flag once;
    // Later calls do nothing. If the cache's constructor throws, the flag stays unset and the next
    // call tries again. The release store pairs with the acquire load in the MessageSerializer
    // constructor, so other threads see a finished cache.
    std::call_once(once, [] {
        static const MessageTypeCache cache(MessageTypes());
        moduleCache.store(&cache, std::memory_order_release);
    });
}

MessageSerializer::MessageSerializer() : cache_(moduleCache.load(std::memory_order_acquire)) {
    if (cache_ == nullptr) {
        throw MessageException("Call static method Init() before using " +
                               Platform::TypeName(typeid(MessageSerializer)));
    }
}

std::vector<std::uint8_t> MessageSerializer::Serialize(const IMessage& message) const {
    // typeid of the reference gives the object's runtime class, so a class derived from a listed
    // one is not found unless it is listed too.
    const MessageType* type = cache_->FindByType(typeid(message));
    if (type == nullptr) {
        throw MessageException("Cache does not contain type " + Platform::TypeName(typeid(message)));
    }
    const std::string json = type->write(message);
    std::vector<std::uint8_t> bytes(type->attribute.TypeUID.begin(), type->attribute.TypeUID.end());
    bytes.insert(bytes.end(), json.begin(), json.end());
    return bytes;
}

std::unique_ptr<IMessage> MessageSerializer::Deserialize(
    std::span<const std::uint8_t> serializedMessage) const {
    if (serializedMessage.size() > MAX_MESSAGE_BYTES) {
        throw MessageException("Message of " + std::to_string(serializedMessage.size()) +
                               " bytes is larger than the limit of " + std::to_string(MAX_MESSAGE_BYTES) +
                               " bytes");
    }
    const std::string text(serializedMessage.begin(), serializedMessage.end());
    const std::size_t start = text.find(JSON_START_SYMBOL);
    if (start == std::string::npos) {
        throw MessageException("Message does not contain JSON (" + text + ")");
    }
    const std::string_view typeUID = std::string_view(text).substr(0, start);
    const MessageType* type = cache_->FindByTypeUID(typeUID);
    if (type == nullptr) {
        throw MessageException("Unknown type UID '" + std::string(typeUID) + "' (" + text + ")");
    }
    // The start symbol stays in this part, as it belongs to the JSON. Both views look into text,
    // which must outlive them.
    const std::string_view json = std::string_view(text).substr(start);
    // Runs before parsing, so text nested past the limit is never built into a tree. Exactly
    // MAX_JSON_DEPTH levels are still accepted.
    if (NestingDepth(json, MAX_JSON_DEPTH) > MAX_JSON_DEPTH) {
        throw MessageException("Message JSON is nested deeper than " + std::to_string(MAX_JSON_DEPTH) +
                               " levels (" + text + ")");
    }
    Json parsed;
    try {
        parsed = Json::parse(json);
    } catch (const Json::exception& e) {
        // Besides syntax errors, the reader refuses invalid UTF-8 in a string and a number beyond
        // the double range.
        throw MessageException("Message JSON cannot be read: " + std::string(e.what()) + " (" + text + ")");
    }
    if (parsed.is_null()) {
        return nullptr;
    }
    return type->read(parsed, text);
}

}  // namespace BrasskeepCommon
