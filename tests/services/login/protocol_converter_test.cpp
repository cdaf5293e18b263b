/*
 * Checks how messages that arrive as bytes under key 127 of an event become operation responses.
 * Sending a request records its id with its operation code; a generic success or error answer
 * names only the id, and the converter takes the recorded code to build a response of the right
 * kind. Login answers have a code of their own and need no record. The records are static and
 * limited in number, and each serves one answer, so the order of sending, answering and late
 * answers decides the result. Messages that cannot be read or matched are logged and yield
 * nothing.
 */
#include "services/login/protocol_converter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/type_name.h"
#include "protocol/core/abstract_response.h"
#include "protocol/login/message_serializer.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/account_requests.h"
#include "protocol/responses/account_responses.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"
#include "tests/support/fixed_clock.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::CaptureLog;
using BrasskeepTest::ErrorOf;
using BrasskeepTest::ScopedClock;

constexpr std::int64_t kNow = 63'900'000'000'000;

// Wraps the text as the byte array a login message travels in: the type name directly followed by
// its JSON.
EventData LoginChannelEvent(const std::string& text) {
    EventData e;
    e.parameters.Set(ProtocolConverter::FAKE_CODE,
                     DataValue(std::vector<std::uint8_t>(text.begin(), text.end())));
    return e;
}

// What the networking client does with an event under key 127: read it, and convert it when it is
// a response.
std::optional<OperationResponse> Receive(const EventData& e) {
    // The cast gives null both for a missing message and for one that is not a response, and
    // ConvertResponse turns null into an empty result. Damaged events can therefore take this same
    // path.
    const std::unique_ptr<BrasskeepCommon::IMessage> message = ProtocolConverter::GetMessage(e);
    return ProtocolConverter::ConvertResponse(dynamic_cast<const BrasskeepCommon::IResponse*>(message.get()));
}

// Sends the request under the id an answer will name.
void Send(AbstractOperation& request, std::int64_t requestUID) {
    // Replaces the id the request got when it was built, so that the fixed ids in the JSON texts
    // match. It must be set before BeforeSendRequest, which records the id together with the
    // operation code.
    request.requestUID = requestUID;
    const OperationRequest sent = ProtocolConverter::BeforeSendRequest(request);
    EXPECT_EQ(sent.operationCode, static_cast<std::uint8_t>(request.operationCode));
}

// Collects the text of every captured line whatever its level, so warnings such as the one for a
// late answer are included.
std::vector<std::string> LoggedErrors(const CaptureLog& log) {
    std::vector<std::string> errors;
    for (const BrasskeepTest::LogLine& line : log.Lines()) {
        errors.push_back(line.text);
    }
    return errors;
}

class ProtocolConverterTest : public ::testing::Test {
  protected:
    // The recorded requests are static and outlive a fixture. Clearing them before and after each
    // test keeps ids such as 5 from meeting a record left by another test.
    ProtocolConverterTest() { ProtocolConverter::ResetForTests(); }
    ~ProtocolConverterTest() override { ProtocolConverter::ResetForTests(); }

    ScopedClock clock_{kNow};
    CaptureLog log_;
};

// No request was sent, and the answer still converts: its code does not come from the records. The
// refusal travels as a parameter, so error 1 reads back as ClientOutdated while the return code
// stays 0.
TEST_F(ProtocolConverterTest, ALoginAnswerBecomesALoginResponseOfCode19) {
    const std::optional<OperationResponse> converted =
        Receive(LoginChannelEvent(R"(LoginResponse{"RequestUID":0,"Error":1,"GameServerAdress":null})"));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->operationCode, 19);
    EXPECT_EQ(converted->returnCode, 0);
    EXPECT_EQ(converted->debugMessage, "");
    const std::unique_ptr<AbstractResponse> read =
        MessageCatalogue::ReadResponse(converted->operationCode, converted->parameters);
    const auto& login = dynamic_cast<const Operations::LoginResponse&>(*read);
    EXPECT_EQ(login.error, Operations::LoginResponse::LoginError::ClientOutdated);
    EXPECT_EQ(login.gameServerAdress, std::nullopt);
    EXPECT_EQ(login.requestUID, 0);
    EXPECT_FALSE(converted->parameters->Contains(AbstractOperation::KEY_SERVER_TIMESTAMP_UTC))
        << "this device's clock is no server time";
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ProtocolConverterTest, ALoginAnswerCarriesItsAddressAndTheRequestItAnswers) {
    // Id 31 was never recorded. It is passed on to the response as it stands and not looked up.
    const std::optional<OperationResponse> converted = Receive(
        LoginChannelEvent(R"(LoginResponse{"RequestUID":31,"Error":0,"GameServerAdress":"10.0.0.4:4530"})"));
    ASSERT_TRUE(converted);
    const std::unique_ptr<AbstractResponse> read = MessageCatalogue::ReadResponse(19, converted->parameters);
    const auto& login = dynamic_cast<const Operations::LoginResponse&>(*read);
    EXPECT_EQ(login.error, Operations::LoginResponse::LoginError::None);
    EXPECT_EQ(login.gameServerAdress, "10.0.0.4:4530");
    EXPECT_EQ(login.requestUID, 31);
}

TEST_F(ProtocolConverterTest, TheSuccessAnswerForRequest5IsAnAnswerToThatRequest) {
    BrasskeepCommon::MessageSerializer::Init();
    // Serializes a real answer instead of using a literal, which ties the text the other tests
    // write by hand to what the serializer produces.
    const std::vector<std::uint8_t> bytes =
        BrasskeepCommon::MessageSerializer().Serialize(BrasskeepCommon::SuccessResponse(5));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), R"(SuccessResponse{"RequestUID":5})");

    CraftCardRequest craft;
    // The success answer does not say what it answers. This record is what turns id 5 into the
    // CraftCards code, and the catalogue then reads a CraftCardResponse by that code.
    Send(craft, 5);
    const std::optional<OperationResponse> converted =
        Receive(LoginChannelEvent(std::string(bytes.begin(), bytes.end())));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->operationCode, static_cast<std::uint8_t>(OperationCodes::CraftCards));
    EXPECT_EQ(converted->returnCode, 0);
    const std::unique_ptr<AbstractResponse> read =
        MessageCatalogue::ReadResponse(converted->operationCode, converted->parameters);
    EXPECT_NE(dynamic_cast<const CraftCardResponse*>(read.get()), nullptr);
    EXPECT_EQ(read->requestUID, 5);
    EXPECT_FALSE(converted->parameters->Contains(AbstractOperation::KEY_SERVER_TIMESTAMP_UTC))
        << "this device's clock is no server time";
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ProtocolConverterTest, AnErrorAnswerFailsWithTheRequestItAnswers) {
    LoginRequest login;
    // A second open request shows that the answer is matched by its id and not by age: the error
    // names 9, while 8 was sent first.
    Send(login, 8);
    CraftCardRequest craft;
    Send(craft, 9);
    const std::optional<OperationResponse> converted = Receive(
        LoginChannelEvent(R"(ErrorResponse{"RequestUID":9,"ErrorMessage":"Not enough craft runes"})"));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->operationCode, static_cast<std::uint8_t>(OperationCodes::CraftCards));
    // The failure is carried by the return code and its text by the debug message. The parameters
    // still give a response of the request's own class with id 9, so the caller can find what
    // failed.
    EXPECT_EQ(converted->returnCode, ProtocolConverter::ERROR_RETURN_CODE);
    EXPECT_NE(converted->returnCode, 0);
    EXPECT_EQ(converted->debugMessage, "Not enough craft runes");
    const std::unique_ptr<AbstractResponse> read =
        MessageCatalogue::ReadResponse(converted->operationCode, converted->parameters);
    EXPECT_NE(dynamic_cast<const CraftCardResponse*>(read.get()), nullptr);
    EXPECT_EQ(read->requestUID, 9);
    // The other request is still waiting for its answer.
    EXPECT_EQ(ProtocolConverter::PopOperationCode(8), OperationCodes::Login);
}

TEST_F(ProtocolConverterTest, AGenericAnswerIsTakenOnceAndOnlyForARecordedRequest) {
    CraftCardRequest craft;
    Send(craft, 12);
    // A resend of the same request records nothing new.
    Send(craft, 12);
    // The first answer takes the record, so the same answer again finds id 12 already answered. Id
    // 40 was never recorded and gets a different log line, which keeps late answers apart from
    // unknown ones.
    ASSERT_TRUE(Receive(LoginChannelEvent(R"(SuccessResponse{"RequestUID":12})")));
    EXPECT_FALSE(Receive(LoginChannelEvent(R"(SuccessResponse{"RequestUID":12})")));
    EXPECT_FALSE(Receive(LoginChannelEvent(R"(ErrorResponse{"RequestUID":40,"ErrorMessage":null})")));
    // The class names are built with Platform::TypeName, because the name behind a typeid differs
    // between compilers.
    EXPECT_EQ(LoggedErrors(log_),
              (std::vector<std::string>{
                  "Request UID 12 is already answered; a late " +
                      Platform::TypeName(typeid(BrasskeepCommon::SuccessResponse)) + " dropped",
                  "No operation code recorded for request UID 40 (" +
                      Platform::TypeName(typeid(BrasskeepCommon::ErrorResponse)) + ")"}));
}

// A request answered the ordinary way (not through the channel) loses its pair too, so a late
// error for it, one for a resend say, fails nothing.
TEST_F(ProtocolConverterTest, ALateErrorForARequestAnsweredTheOrdinaryWayIsDroppedWithAWarning) {
    CraftCardRequest craft;
    Send(craft, 21);
    // Removes the record without a conversion, but the id is remembered as answered. That is why
    // the log speaks of a late answer and not of a missing operation code.
    ProtocolConverter::RequestAnswered(21);
    EXPECT_FALSE(Receive(LoginChannelEvent(R"(ErrorResponse{"RequestUID":21,"ErrorMessage":"late"})")));
    ASSERT_EQ(log_.Lines().size(), 1u);
    // A late answer is a warning, as it can follow from an ordinary resend.
    EXPECT_EQ(log_.Lines()[0].level, Platform::LogLevel::Warning);
    EXPECT_EQ(log_.Lines()[0].text, "Request UID 21 is already answered; a late " +
                                        Platform::TypeName(typeid(BrasskeepCommon::ErrorResponse)) +
                                        " dropped");
}

TEST_F(ProtocolConverterTest, OnlyTheNewestRecordedRequestsAreKept) {
    // Records one request more than the limit, which pushes out id 1, the oldest. Id 2 is then the
    // oldest one kept and the limit plus 1 the newest, so both ends of the range are checked.
    for (std::int64_t id = 1; id <= static_cast<std::int64_t>(ProtocolConverter::MAX_RECORDED_REQUESTS) + 1;
         ++id) {
        ProtocolConverter::PutOperationCode(id, OperationCodes::CraftCards);
    }
    // A record that was pushed out fails like one that never existed.
    EXPECT_EQ(ErrorOf([] { ProtocolConverter::PopOperationCode(1); }),
              "No operation code recorded for request UID 1");
    EXPECT_EQ(ProtocolConverter::PopOperationCode(2), OperationCodes::CraftCards);
    EXPECT_EQ(ProtocolConverter::PopOperationCode(ProtocolConverter::MAX_RECORDED_REQUESTS + 1),
              OperationCodes::CraftCards);
}

TEST_F(ProtocolConverterTest, AnIdIsRecordedOnce) {
    ProtocolConverter::PutOperationCode(3, OperationCodes::Login);
    // Recording an id directly a second time throws, unlike sending the same request again, which
    // is accepted. The failed call leaves the first record in place, as the next check shows.
    EXPECT_EQ(ErrorOf([] { ProtocolConverter::PutOperationCode(3, OperationCodes::Login); }),
              "Request UID 3 is already recorded");
    EXPECT_EQ(ProtocolConverter::PopOperationCode(3), OperationCodes::Login);
}

// One unreadable event with the exact line it must log; the label only names the case when a check
// fails.
struct DamagedCase {
    std::string label;
    EventData event;
    std::string logged;
};

// Gives balanced empty arrays, so Nested(2) is "[[]]": valid JSON whose only fault can be its
// depth.
std::string Nested(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST_F(ProtocolConverterTest, ADamagedMessageIsLoggedAndNothingIsHandedOn) {
    // Recorded, so that a refusal is not for want of a request.
    ProtocolConverter::PutOperationCode(5, OperationCodes::CraftCards);
    // 70,000 letters exceed the limit of 65,536 bytes. The expected line names only the size,
    // while most other refusals repeat the message text.
    const std::string tooLarge =
        R"(SuccessResponse{"RequestUID":5,"Pad":")" + std::string(70'000, 'p') + R"("})";
    // Forty arrays inside the outer object go well past 16 levels, yet the text stays far below
    // the size limit, so only the depth check can refuse it.
    const std::string tooDeep = R"(SuccessResponse{"RequestUID":5,"Extra":)" + Nested(40) + "}";
    EventData notBytes;
    notBytes.parameters.Set(ProtocolConverter::FAKE_CODE, DataValue(std::int32_t{5}));
    const std::vector<DamagedCase> cases = {
        {"not JSON", LoginChannelEvent("SuccessResponse"), "Message does not contain JSON (SuccessResponse)"},
        {"wrong type id", LoginChannelEvent(R"(Success{"RequestUID":5})"),
         R"(Unknown type UID 'Success' (Success{"RequestUID":5}))"},
        {"missing field", LoginChannelEvent(R"(LoginResponse{"RequestUID":5,"GameServerAdress":null})"),
         R"(Member 'Error' of LoginResponse: missing (LoginResponse{"RequestUID":5,"GameServerAdress":null}))"},
        {"wrong kind", LoginChannelEvent(R"(SuccessResponse{"RequestUID":"5"})"),
         R"(Member 'RequestUID' of SuccessResponse: expected Int64 (SuccessResponse{"RequestUID":"5"}))"},
        {"too large", LoginChannelEvent(tooLarge),
         "Message of " + std::to_string(tooLarge.size()) + " bytes is larger than the limit of 65536 bytes"},
        {"too deep", LoginChannelEvent(tooDeep),
         "Message JSON is nested deeper than 16 levels (" + tooDeep + ")"},
        {"not a byte array", notBytes, "Message under key 127 is not a Byte[] but Int32"},
    };
    for (const DamagedCase& c : cases) {
        // Each case expects its own lines only, so those of the case before are removed.
        log_.Clear();
        EXPECT_EQ(ProtocolConverter::GetMessage(c.event), nullptr) << c.label;
        EXPECT_FALSE(Receive(c.event)) << c.label;
        // The line appears twice because the event is read twice, once by GetMessage directly and
        // once inside Receive.
        EXPECT_EQ(LoggedErrors(log_), (std::vector<std::string>{c.logged, c.logged})) << c.label;
    }
    // None of them took the recorded request.
    EXPECT_EQ(ProtocolConverter::PopOperationCode(5), OperationCodes::CraftCards);
}

TEST_F(ProtocolConverterTest, AnEventWithoutTheLoginChannelKeyHoldsNoMessage) {
    EventData e;
    // An ordinary event has other keys and no key 127. That is no error, so unlike a damaged
    // message it gives null without a log line.
    e.parameters.Set(254, DataValue(std::int32_t{3}));
    EXPECT_EQ(ProtocolConverter::GetMessage(e), nullptr);
    EXPECT_FALSE(ProtocolConverter::ConvertResponse(nullptr));
    EXPECT_TRUE(log_.Lines().empty());
}

// A valid response class the converter has no rule for, used to reach its last way out: nothing is
// returned and the class is named in the log.
class StrayResponse final : public BrasskeepCommon::IResponse {};

TEST_F(ProtocolConverterTest, AResponseOfAClassWithoutAConversionIsDropped) {
    const StrayResponse stray;
    EXPECT_FALSE(ProtocolConverter::ConvertResponse(&stray));
    EXPECT_EQ(LoggedErrors(log_), std::vector<std::string>{"No operation response for a message of class " +
                                                           Platform::TypeName(typeid(StrayResponse))});
}

}  // namespace
}  // namespace BrasskeepServer
