#pragma once
// What the networking client receives, with its parameters already read into the wire form: an
// operation response (the answer to one request) and an event's data. The request going the other
// way is OperationRequest (abstract_operation.h).

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/serializer/data_dictionary.h"

namespace BrasskeepServer {

struct OperationResponse {
    std::uint8_t operationCode = 0;
    // Not 0: the request failed and the parameters are not to be read as its answer.
    std::int16_t returnCode = 0;
    std::string debugMessage;
    std::optional<DataDictionary> parameters;
};

struct EventData {
    std::uint8_t code = 0;
    DataDictionary parameters;
};

}  // namespace BrasskeepServer
