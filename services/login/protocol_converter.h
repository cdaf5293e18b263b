#pragma once
// The client's end of the login channel: a message under parameter key 127 of an event is read
// and turned into an ordinary operation response, which the networking client then handles like
// any other. Design note.
//
// - Generic error and success answers name only the request they answer; the operation code to
//   answer with is looked up by that id. Every request sent through BeforeSendRequest records its
//   id and code; converting an answer takes the pair out, and so does an answer the ordinary way
//   (RequestAnswered), so a late error for an answered request is dropped with a warning. A
//   request never answered leaves its pair behind, so the map keeps only the
//   MAX_RECORDED_REQUESTS newest pairs (ids are never reused, so an old pair can only go stale).
// - Converted answers carry no server time (key 249): their stamp would be this device's clock.
// - A generic answer's parameters are those of a fresh response of the class the client reads for
//   the code (MessageCatalogue::CreateResponse), so that they read back whatever the code.
// - An error answer fails: its response carries ERROR_RETURN_CODE, the request id and the error
//   text as the debug message. Success and login answers carry the request id too, so the request
//   facade matches them to the pending request.
// - Nothing read here ends the network thread: a text the serializer refuses, a value under key
//   127 that is not a byte array, an answer for a request that is not recorded and a message of
//   a class without a conversion are each logged and dropped (none is handed on).
// - All of it is static and safe from any thread: the serializer's caches are read-only once set
//   up on first use, and the id map has its own lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "protocol/core/abstract_operation.h"
#include "protocol/core/network_messages.h"
#include "protocol/core/operation_codes.h"
#include "protocol/login/messages.h"

namespace BrasskeepServer {

class ProtocolConverter {
  public:
    ProtocolConverter() = delete;

    // The parameter key of the login channel.
    static constexpr std::uint8_t FAKE_CODE = 127;
    // The return code of a converted error answer.
    static constexpr std::int16_t ERROR_RETURN_CODE = 1;
    static constexpr std::size_t MAX_RECORDED_REQUESTS = 256;

    // The message under key 127 of the event; none without the key, and none (logged) for a value
    // that cannot be read.
    static std::unique_ptr<BrasskeepCommon::IMessage> GetMessage(const EventData& eventData);
    // None (logged, except for no message) when nothing is to be handed on.
    static std::optional<OperationResponse> ConvertResponse(const BrasskeepCommon::IResponse* message);
    // A new, empty event data: no event message carries content the client reads.
    static EventData ConvertEvent(const BrasskeepCommon::IEvent& message);
    // Parameters of exactly one entry, key 127 = the message's text; operation code 0.
    static OperationRequest CreateOperationRequest(const BrasskeepCommon::IRequest& newRequest);
    // The request's wire form, after recording its id and code for a generic answer. Sending the
    // same request again records nothing new.
    static OperationRequest BeforeSendRequest(const AbstractOperation& request);

    // Throws when the id is already recorded.
    static void PutOperationCode(std::int64_t requestUID, OperationCodes operationCode);
    // Throws when the id is not recorded.
    static OperationCodes PopOperationCode(std::int64_t requestUID);
    // The request has had its answer: its pair goes, and a later generic answer for it is late.
    static void RequestAnswered(std::int64_t requestUID);

    // Tests only: forgets every recorded request.
    static void ResetForTests();
};

}  // namespace BrasskeepServer
