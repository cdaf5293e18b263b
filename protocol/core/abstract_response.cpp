/*
 * Stamps a response with its code and the current game time when it is built, and describes its
 * keyed fields to the serializer. The two-argument constructor delegates to the other one, so both
 * take the time the same way, and then adds the request id.
 */
#include "protocol/core/abstract_response.h"

#include "foundation/core/game_utils.h"
#include "foundation/serializer/field_table.h"
#include "protocol/core/protocol_keys.h"

namespace BrasskeepServer {

AbstractResponse::AbstractResponse(OperationCodes operationCode)
    : code(operationCode), serverTimestampUTC(GameUtils::CurrentTime()) {}

AbstractResponse::AbstractResponse(OperationCodes operationCode, std::int64_t uid)
    : AbstractResponse(operationCode) {
    requestUID = uid;
}

const ClassInfo& AbstractResponse::StaticClassInfo() {
    // The code has no entry here, so serializing these fields alone does not carry it.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AbstractResponse, triggeredEvents,
                 {.code = ProtocolKeys::KEY_TRIGGERED_EVENTS, .isOptional = true}),
        BK_FIELD(AbstractResponse, requestUID, {.code = ProtocolKeys::KEY_REQUEST_UID, .isOptional = true}),
        BK_FIELD(AbstractResponse, serverTimestampUTC,
                 {.code = ProtocolKeys::KEY_SERVER_TIMESTAMP_UTC, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AbstractResponse>(
        "AbstractResponse", "BrasskeepServer.Responses.AbstractResponse", fields);
    return info;
}

}  // namespace BrasskeepServer
