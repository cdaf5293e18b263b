#pragma once
// The login channel's text: a message's type id followed directly by its JSON object, UTF-8. Design
// note.
//
// - The message classes are one table (MessageTypes()): type id, class, and the reader and writer
//   that follow from the class's member table. Init() checks the table once and builds the two
//   caches (type id to class, class to type id); they are only read afterwards, from any thread.
// - Reading takes outside input. Before anything is parsed, a text larger than MAX_MESSAGE_BYTES
//   is refused, then one without JSON or with an unknown type id, then one whose JSON nests deeper
//   than MAX_JSON_DEPTH. The JSON reader is strict: every member of the class must be there with
//   its kind (integers in range, a text a string or null); members the class does not have are
//   ignored. Every refusal is a MessageException whose text ends with the whole message, except
//   the size refusal, which gives only the size.
// - Writing is compact JSON with the members in table order, enumerations as their numbers and
//   absent texts as null; a text that is not valid UTF-8 is written with replacement characters.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "protocol/login/messages.h"

namespace BrasskeepCommon {

// A message text the serializer refuses, or a message class it cannot handle.
class MessageException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One message class as the serializer sees it.
struct MessageType {
    SerializableTypeAttribute attribute;
    std::type_index type;
    // The class's full name, for messages.
    std::string className;
    // Writes the JSON object text of a message of this class.
    std::string (*write)(const IMessage& message);
    // Reads a parsed JSON object into a new message; `text` is the whole message text, for the
    // refusals.
    std::unique_ptr<IMessage> (*read)(const nlohmann::json& json, const std::string& text);
};

// The module's message classes, in the module's order.
std::span<const MessageType> MessageTypes();

// The two caches over a table of message classes; the constructor checks the table.
class MessageTypeCache {
  public:
    explicit MessageTypeCache(std::span<const MessageType> types);

    // Nullptr when not registered.
    const MessageType* FindByTypeUID(std::string_view typeUID) const;
    const MessageType* FindByType(std::type_index type) const;

  private:
    std::map<std::string, const MessageType*, std::less<>> _typeUIDToTypeCache;
    std::unordered_map<std::type_index, const MessageType*> _typeToTypeUIDCache;
};

class MessageSerializer {
  public:
    static constexpr std::string_view JSON_START_SYMBOL = "{";
    // Login and generic answers are a few hundred bytes; an error text has room to spare.
    static constexpr std::size_t MAX_MESSAGE_BYTES = 64 * 1024;
    // Every message is one flat object; the cap only bounds what unknown members may hold.
    static constexpr int MAX_JSON_DEPTH = 16;

    // Checks the module's table and builds the caches, once; safe to call again from any thread.
    static void Init();

    // Throws when Init() has not run.
    MessageSerializer();

    std::vector<std::uint8_t> Serialize(const IMessage& message) const;
    // Nullptr for a JSON null; throws MessageException on a text it refuses.
    std::unique_ptr<IMessage> Deserialize(std::span<const std::uint8_t> serializedMessage) const;

  private:
    const MessageTypeCache* cache_;
};

}  // namespace BrasskeepCommon
