// The login channel's text as it arrives under key 127 of an event. The serializer may refuse it
// only with a MessageException; what it reads must write a text that reads back to the same
// text. The client's converter must drop whatever it cannot read (it throws nothing), and what
// it hands on must read as an ordinary response of its code.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "protocol/login/message_serializer.h"
#include "protocol/message_catalogue.h"
#include "services/login/protocol_converter.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;
using BrasskeepCommon::IMessage;
using BrasskeepCommon::IResponse;
using BrasskeepCommon::MessageException;
using BrasskeepCommon::MessageSerializer;

namespace {

std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

void CheckRoundTrip(Input input) {
    MessageSerializer::Init();
    const MessageSerializer serializer;
    std::unique_ptr<IMessage> first;
    AcceptOnly<MessageException>([&] { first = serializer.Deserialize(input); });
    if (first == nullptr) {
        return;
    }
    const std::vector<std::uint8_t> written = serializer.Serialize(*first);
    const std::vector<std::uint8_t> again = serializer.Serialize(*serializer.Deserialize(written));
    if (again != written) {
        throw FuzzFinding("A login channel message read back differs: " + Text(written) + " / " +
                          Text(again));
    }
}

void CheckConversion(Input input) {
    ProtocolConverter::ResetForTests();
    EventData e;
    e.parameters.Set(ProtocolConverter::FAKE_CODE,
                     DataValue(std::vector<std::uint8_t>(input.begin(), input.end())));
    const std::unique_ptr<IMessage> message = ProtocolConverter::GetMessage(e);
    // A generic answer names a recorded request; CraftCards has a response class of its own.
    if (const auto* answer = dynamic_cast<const BrasskeepCommon::BaseResponse*>(message.get())) {
        ProtocolConverter::PutOperationCode(answer->GetRequestUID(), OperationCodes::CraftCards);
    }
    const std::optional<OperationResponse> converted =
        ProtocolConverter::ConvertResponse(dynamic_cast<const IResponse*>(message.get()));
    ProtocolConverter::ResetForTests();
    if (message != nullptr && !converted) {
        throw FuzzFinding("A login channel message read was not converted: " + Text(input));
    }
    if (converted) {
        MessageCatalogue::ReadResponse(converted->operationCode, converted->parameters);
    }
}

}  // namespace

void FuzzLoginChannel(Input input) {
    CheckRoundTrip(input);
    CheckConversion(input);
}

}  // namespace BrasskeepFuzz
