#pragma once
// The bases of the server events, the messages the authoritative rules push to a human player
// without a request. An event travels as a nested object: its class id (key 255) picks the class
// on the receiving side, and the receiver dispatches on `id` (key 254), never on the class.
//
// Events are shared: the battle driver hands one object to every human user and also lists it
// among the triggered events of later events and of the operation's response, and offline the
// client receives the very object the rules built. Hence std::shared_ptr.

#include <memory>
#include <optional>
#include <vector>

#include "foundation/serializer/class_info.h"
#include "protocol/core/operation_codes.h"

namespace BrasskeepServer {

class AbstractGameEvent;

// The triggered events of an event or a response (key 251); absent is not the same as empty.
using TriggeredEvents = std::optional<std::vector<std::shared_ptr<AbstractGameEvent>>>;

// Declares the sendable mark itself, so a bare AbstractEvent travels without key 255.
class AbstractEvent : public Serializable {
    BK_SERIALIZABLE()

  public:
    AbstractEvent() = default;
    explicit AbstractEvent(EventId eventId) : id(eventId) {}

    EventId id = EventId::Deauthorized;  // key 254, required
};

// The base of the events about the battle.
class AbstractGameEvent : public AbstractEvent {
    BK_SERIALIZABLE()

  public:
    AbstractGameEvent() = default;
    explicit AbstractGameEvent(EventId eventId) : AbstractEvent(eventId) {}

    TriggeredEvents triggeredEvents;  // key 251
};

}  // namespace BrasskeepServer
