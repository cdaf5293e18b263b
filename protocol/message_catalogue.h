#pragma once
// How the client rebuilds what arrives from the wire: the response class of each operation code
// (a plain AbstractResponse for a code without a class of its own, whatever the server sent) and
// the event class named by key 255 (a bare AbstractEvent without it). A message that lacks a
// required key, names a class outside the table or of the wrong kind, or holds a value of the
// wrong kind where the reader cannot go on, fails with a SerializationException.

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/serializer/data_dictionary.h"
#include "protocol/core/abstract_event.h"
#include "protocol/core/abstract_response.h"
#include "protocol/core/operation_codes.h"

namespace BrasskeepServer {

class MessageCatalogue {
  public:
    MessageCatalogue() = delete;

    // A fresh response of the class the client builds for the code: its parameterless
    // constructor's values, serverTimestampUTC the client's clock now.
    static std::unique_ptr<AbstractResponse> CreateResponse(OperationCodes code);
    // The response of an operation response; the parameters are read only when they hold an entry.
    static std::unique_ptr<AbstractResponse> ReadResponse(std::uint8_t code,
                                                          const DataDictionary* parameters);
    static std::unique_ptr<AbstractResponse> ReadResponse(std::uint8_t code,
                                                          const std::optional<DataDictionary>& parameters) {
        return ReadResponse(code, parameters ? &*parameters : nullptr);
    }

    // The event of event parameters; key 254 must be there and be a 32-bit integer.
    static std::shared_ptr<AbstractEvent> ReadEvent(const DataDictionary& parameters);
    static std::shared_ptr<AbstractEvent> ReadEvent(DataDictionary&& parameters);
    // The event parameters the server sends for an event: key 255 for every class but the bare
    // AbstractEvent.
    static DataDictionary WriteEvent(const AbstractEvent& e);
};

}  // namespace BrasskeepServer
