#pragma once
// The base of every response. A plain AbstractResponse is itself the answer to every operation
// that has no response class of its own; the code travels as the operation response's code byte.

#include <cstdint>

#include "foundation/serializer/class_info.h"
#include "protocol/core/abstract_event.h"
#include "protocol/core/operation_codes.h"

namespace BrasskeepServer {

class AbstractResponse : public Serializable {
    BK_SERIALIZABLE()

  public:
    // serverTimestampUTC is the game clock of the side that makes the response.
    explicit AbstractResponse(OperationCodes operationCode);
    AbstractResponse(OperationCodes operationCode, std::int64_t uid);

    OperationCodes code;                  // no key: the code byte
    TriggeredEvents triggeredEvents;      // key 251
    std::int64_t requestUID = 0;          // key 250, the request answered
    std::int64_t serverTimestampUTC = 0;  // key 249
};

}  // namespace BrasskeepServer
