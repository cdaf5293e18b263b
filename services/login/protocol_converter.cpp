#include "services/login/protocol_converter.h"

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "foundation/core/log.h"
#include "foundation/serializer/serializer.h"
#include "protocol/core/abstract_response.h"
#include "protocol/login/message_serializer.h"
#include "protocol/message_catalogue.h"
#include "protocol/responses/account_responses.h"

namespace BrasskeepServer {

namespace {

using BrasskeepCommon::ErrorResponse;
using BrasskeepCommon::MessageException;
using BrasskeepCommon::MessageSerializer;
using BrasskeepCommon::SuccessResponse;
namespace Login = BrasskeepCommon::Login;

const MessageSerializer& TheSerializer() {
    static const MessageSerializer serializer = [] {
        MessageSerializer::Init();
        return MessageSerializer();
    }();
    return serializer;
}

// The request ids a generic answer may name, newest last.
class RequestCodes {
  public:
    // False when the id is already there with another code, or with any code unless `sameAgain`.
    bool Put(std::int64_t requestUID, OperationCodes code, bool sameAgain) {
        const std::lock_guard lock(mutex_);
        const auto found = codes_.find(requestUID);
        if (found != codes_.end()) {
            return sameAgain && found->second == code;
        }
        while (order_.size() >= ProtocolConverter::MAX_RECORDED_REQUESTS) {
            codes_.erase(order_.front());
            answered_.erase(order_.front());
            order_.pop_front();
        }
        codes_.emplace(requestUID, code);
        order_.push_back(requestUID);
        return true;
    }
    // `answered`: the pair goes with an answer, so a later answer for the id is known as late.
    std::optional<OperationCodes> Pop(std::int64_t requestUID, bool answered) {
        const std::lock_guard lock(mutex_);
        const auto found = codes_.find(requestUID);
        if (found == codes_.end()) {
            return std::nullopt;
        }
        const OperationCodes code = found->second;
        codes_.erase(found);
        if (answered) {
            answered_.insert(requestUID);
        }
        return code;
    }
    bool WasAnswered(std::int64_t requestUID) {
        const std::lock_guard lock(mutex_);
        return answered_.contains(requestUID);
    }
    void Clear() {
        const std::lock_guard lock(mutex_);
        codes_.clear();
        answered_.clear();
        order_.clear();
    }

  private:
    std::mutex mutex_;
    std::map<std::int64_t, OperationCodes> codes_;
    // Answered ids still in the order.
    std::set<std::int64_t> answered_;
    // Ids in the order they were put; a popped id stays until it falls out of the front.
    std::deque<std::int64_t> order_;
};

RequestCodes& TheRequestCodes() {
    static RequestCodes codes;
    return codes;
}

std::string NotRecorded(std::int64_t requestUID) {
    return "No operation code recorded for request UID " + std::to_string(requestUID);
}

// The login channel's answers carry no server time: the stamp a fresh response takes is this
// device's clock, which must not pass for the server's.
OperationResponse Answer(const AbstractResponse& response) {
    OperationResponse converted;
    converted.operationCode = static_cast<std::uint8_t>(response.code);
    converted.parameters = Serializer::ToData(response);
    std::erase_if(converted.parameters->Entries(), [](const DataEntry& entry) {
        return entry.key == AbstractOperation::KEY_SERVER_TIMESTAMP_UTC;
    });
    return converted;
}

// The plain answer for the request a generic message names; none (logged) when it is not recorded.
std::optional<OperationResponse> GenericAnswer(const BrasskeepCommon::BaseResponse& message) {
    const std::int64_t requestUID = message.GetRequestUID();
    const std::optional<OperationCodes> code = TheRequestCodes().Pop(requestUID, true);
    if (!code) {
        if (TheRequestCodes().WasAnswered(requestUID)) {
            // A late answer, an error for a resend say: the request has had its answer.
            Log::Warning("Request UID " + std::to_string(requestUID) + " is already answered; a late " +
                         TypeName(typeid(message)) + " dropped");
        } else {
            Log::Error(NotRecorded(requestUID) + " (" + TypeName(typeid(message)) + ")");
        }
        return std::nullopt;
    }
    // The class the client reads for the code, not a plain response: a plain one lacks the
    // required fields of a code with a response class of its own, and reading it would fail.
    const std::unique_ptr<AbstractResponse> response = MessageCatalogue::CreateResponse(*code);
    response->requestUID = requestUID;
    return Answer(*response);
}

}  // namespace

std::unique_ptr<BrasskeepCommon::IMessage> ProtocolConverter::GetMessage(const EventData& eventData) {
    const DataValue* value = eventData.parameters.Find(FAKE_CODE);
    if (value == nullptr) {
        return nullptr;
    }
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(value);
    if (bytes == nullptr) {
        Log::Error("Message under key " + std::to_string(FAKE_CODE) + " is not a Byte[] but " +
                   std::string(KindName(value->Kind())));
        return nullptr;
    }
    try {
        return TheSerializer().Deserialize(*bytes);
    } catch (const MessageException& e) {
        Log::Error(e.what());
        return nullptr;
    }
}

std::optional<OperationResponse> ProtocolConverter::ConvertResponse(
    const BrasskeepCommon::IResponse* message) {
    if (message == nullptr) {
        return std::nullopt;
    }
    if (const auto* error = dynamic_cast<const ErrorResponse*>(message)) {
        std::optional<OperationResponse> converted = GenericAnswer(*error);
        if (converted) {
            converted->returnCode = ERROR_RETURN_CODE;
            converted->debugMessage = error->ErrorMessage().value_or("");
        }
        return converted;
    }
    if (const auto* success = dynamic_cast<const SuccessResponse*>(message)) {
        return GenericAnswer(*success);
    }
    if (const auto* login = dynamic_cast<const Login::LoginResponse*>(message)) {
        Operations::LoginResponse response;
        response.requestUID = login->GetRequestUID();
        response.error = static_cast<Operations::LoginResponse::LoginError>(login->Error());
        response.gameServerAdress = login->GameServerAdress();
        return Answer(response);
    }
    Log::Error("No operation response for a message of class " + TypeName(typeid(*message)));
    return std::nullopt;
}

EventData ProtocolConverter::ConvertEvent(const BrasskeepCommon::IEvent& /*message*/) {
    return EventData{};
}

OperationRequest ProtocolConverter::CreateOperationRequest(const BrasskeepCommon::IRequest& newRequest) {
    OperationRequest request;
    request.parameters.emplace().Set(FAKE_CODE, DataValue(TheSerializer().Serialize(newRequest)));
    return request;
}

OperationRequest ProtocolConverter::BeforeSendRequest(const AbstractOperation& request) {
    TheRequestCodes().Put(request.requestUID, request.operationCode, true);
    return request.ToClientRequest();
}

void ProtocolConverter::PutOperationCode(std::int64_t requestUID, OperationCodes operationCode) {
    if (!TheRequestCodes().Put(requestUID, operationCode, false)) {
        throw std::invalid_argument("Request UID " + std::to_string(requestUID) + " is already recorded");
    }
}

void ProtocolConverter::RequestAnswered(std::int64_t requestUID) {
    TheRequestCodes().Pop(requestUID, true);
}

OperationCodes ProtocolConverter::PopOperationCode(std::int64_t requestUID) {
    const std::optional<OperationCodes> code = TheRequestCodes().Pop(requestUID, false);
    if (!code) {
        throw std::out_of_range(NotRecorded(requestUID));
    }
    return *code;
}

void ProtocolConverter::ResetForTests() {
    TheRequestCodes().Clear();
}

}  // namespace BrasskeepServer
