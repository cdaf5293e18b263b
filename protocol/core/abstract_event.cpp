/*
 * Describes the two event bases to the serializer through static tables that tie each field to its
 * wire key. AbstractGameEvent names AbstractEvent as its base, so its own table lists only the
 * field it adds.
 */
#include "protocol/core/abstract_event.h"

#include "foundation/serializer/field_table.h"
#include "protocol/core/protocol_keys.h"

namespace BrasskeepServer {

const ClassInfo& AbstractEvent::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AbstractEvent, id, {.code = ProtocolKeys::KEY_EVENT_ID}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AbstractEvent>(
        "AbstractEvent", "BrasskeepServer.Events.AbstractEvent", fields, SendableClassAttribute{});
    // The info has static storage, so the returned reference stays valid while the process runs.
    return info;
}
BK_REGISTER_SENDABLE(AbstractEvent)

const ClassInfo& AbstractGameEvent::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AbstractGameEvent, triggeredEvents,
                 {.code = ProtocolKeys::KEY_TRIGGERED_EVENTS, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AbstractGameEvent, AbstractEvent>(
        "AbstractGameEvent", "BrasskeepServer.Events.AbstractGameEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(AbstractGameEvent)

}  // namespace BrasskeepServer
