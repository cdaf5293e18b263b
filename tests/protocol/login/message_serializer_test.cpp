/*
 * Checks the text form of login messages, a type id followed directly by a JSON object, in both
 * directions. Messages are serialized, compared with pinned text, read back and compared again
 * through Fields, which flattens a message into one string. Hand-written texts then show what the
 * reader accepts and what it refuses with which error, including the size and depth caps. The last
 * test gives malformed class tables to MessageTypeCache directly. Tests that need a serializer get
 * it from Serializer(), which runs MessageSerializer::Init first.
 */
#include "protocol/login/message_serializer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/type_name.h"
#include "tests/support/error_of.h"

namespace BrasskeepCommon {
namespace {

using BrasskeepTest::ErrorOf;
using Login::LoginError;
using Login::LoginResponse;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::Matcher;
using ::testing::StartsWith;

// Copies the characters byte for byte, so invalid UTF-8 reaches the reader unchanged.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The quotes keep a missing text apart from the text "none", which would print as 'none' with its
// quotes.
std::string Optional(const std::optional<std::string>& text) {
    return text ? "'" + *text + "'" : "none";
}

// Every member of a message through its accessors, so that two messages compare field by field.
std::string Fields(const IMessage* message) {
    // Without this check a null pointer would fail the three casts below and be reported as an
    // unknown class.
    if (message == nullptr) {
        return "no message";
    }
    if (const auto* login = dynamic_cast<const LoginResponse*>(message)) {
        // The error is printed as its number, so a value without an enumerator, such as 7, can
        // still be compared.
        return "LoginResponse RequestUID=" + std::to_string(login->RequestUID()) +
               " Error=" + std::to_string(static_cast<std::int32_t>(login->Error())) +
               " GameServerAdress=" + Optional(login->GameServerAdress());
    }
    if (const auto* error = dynamic_cast<const ErrorResponse*>(message)) {
        return "ErrorResponse RequestUID=" + std::to_string(error->RequestUID()) +
               " ErrorMessage=" + Optional(error->ErrorMessage());
    }
    if (const auto* success = dynamic_cast<const SuccessResponse*>(message)) {
        return "SuccessResponse RequestUID=" + std::to_string(success->RequestUID());
    }
    // A message class added without a branch above ends here on both sides of a comparison, and
    // its members then go unchecked.
    return "unknown class";
}

MessageSerializer Serializer() {
    // Init runs again with each call, twice in the UTF-8 test alone, so it has to tolerate
    // repetition.
    MessageSerializer::Init();
    return MessageSerializer();
}

// Holds a factory instead of a message because a vector copies its elements out of an initializer
// list, and a unique_ptr cannot be copied.
struct PinnedCase {
    std::function<std::unique_ptr<IMessage>()> make;
    std::string text;
};

TEST(MessageSerializer, EveryMessageClassWritesItsPinnedTextAndReadsBackFieldByField) {
    // Both ends of Int64 occur as request ids. The lowest is written as a subtraction because
    // 9223372036854775808 does not fit a signed 64-bit literal before the minus sign is applied.
    const std::vector<PinnedCase> cases = {
        {[] { return std::make_unique<SuccessResponse>(5); }, R"(SuccessResponse{"RequestUID":5})"},
        {[] {
             // The enumerator is written as its number, here 2, and not as its name.
             return std::make_unique<LoginResponse>(7, LoginError::Maintenance, "game.brasskeep.test:4530");
         },
         R"(LoginResponse{"RequestUID":7,"Error":2,"GameServerAdress":"game.brasskeep.test:4530"})"},
        {[] { return std::make_unique<LoginResponse>(0, LoginError::ClientOutdated, std::nullopt); },
         R"(LoginResponse{"RequestUID":0,"Error":1,"GameServerAdress":null})"},
        {[] { return std::make_unique<ErrorResponse>(-9223372036854775807 - 1, "Not enough unused cards!"); },
         R"(ErrorResponse{"RequestUID":-9223372036854775808,"ErrorMessage":"Not enough unused cards!"})"},
        {[] { return std::make_unique<ErrorResponse>(9223372036854775807, std::nullopt); },
         R"(ErrorResponse{"RequestUID":9223372036854775807,"ErrorMessage":null})"},
        // Quotes, backslashes and control characters are escaped; other characters stay as UTF-8.
        {[] { return std::make_unique<ErrorResponse>(3, "Deck \"Gärtner\"\\1\n\t\x01"); },
         "ErrorResponse{\"RequestUID\":3,\"ErrorMessage\":\"Deck "
         "\\\"G\xC3\xA4rtner\\\"\\\\1\\n\\t\\u0001\"}"},
    };
    const MessageSerializer serializer = Serializer();
    for (const PinnedCase& c : cases) {
        const std::unique_ptr<IMessage> message = c.make();
        const std::vector<std::uint8_t> bytes = serializer.Serialize(*message);
        EXPECT_EQ(Text(bytes), c.text);
        const std::unique_ptr<IMessage> read = serializer.Deserialize(bytes);
        ASSERT_NE(read, nullptr) << c.text;
        // typeid reports the dynamic class only for an object of polymorphic type. Applied to the
        // two smart pointers it would compare equal whatever they point to.
        const IMessage& readBack = *read;
        const IMessage& original = *message;
        EXPECT_EQ(typeid(readBack), typeid(original)) << c.text;
        EXPECT_EQ(Fields(read.get()), Fields(message.get())) << c.text;
    }
}

TEST(MessageSerializer, ATextThatIsNotValidUtf8IsWrittenWithReplacementCharacters) {
    // The byte FF cannot occur in UTF-8. Writing replaces it with U+FFFD, the bytes EF BF BD,
    // whereas reading refuses invalid UTF-8, as the refusal test shows.
    const ErrorResponse message(1, std::string("bad \xFF byte"));
    const std::vector<std::uint8_t> bytes = Serializer().Serialize(message);
    EXPECT_EQ(Text(bytes), "ErrorResponse{\"RequestUID\":1,\"ErrorMessage\":\"bad \xEF\xBF\xBD byte\"}");
    EXPECT_EQ(Fields(Serializer().Deserialize(bytes).get()),
              "ErrorResponse RequestUID=1 ErrorMessage='bad \xEF\xBF\xBD byte'");
}

struct AcceptedCase {
    std::string label;
    std::string text;
    std::string fields;
};

// Nested(2, "x") gives [[x]].
std::string Nested(int levels, const std::string& inner) {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST(MessageSerializer, ReadsWhatAServerMayWriteDifferently) {
    // The padding fills what head and tail leave free. They take 38 and 2 bytes, so with the limit
    // of 65536 there are 65496 letters and the text ends exactly on the cap.
    const std::string atCap = [] {
        const std::string head = R"(SuccessResponse{"RequestUID":4,"Pad":")";
        const std::string tail = R"("})";
        return head + std::string(MessageSerializer::MAX_MESSAGE_BYTES - head.size() - tail.size(), 'p') +
               tail;
    }();
    // The outer object counts as one level, so MAX_JSON_DEPTH - 1 arrays inside it just reach the
    // cap. The 40 brackets inside a string do not count, and the escaped quote in their middle
    // must not be taken for the end of that string.
    const std::vector<AcceptedCase> cases = {
        {"members in another order", R"(LoginResponse{"GameServerAdress":"a:1","Error":0,"RequestUID":2})",
         "LoginResponse RequestUID=2 Error=0 GameServerAdress='a:1'"},
        {"white space", "SuccessResponse{ \"RequestUID\" :\n 11 }\n", "SuccessResponse RequestUID=11"},
        {"members the class does not have", R"(SuccessResponse{"Note":{"a":[1,2]},"RequestUID":6})",
         "SuccessResponse RequestUID=6"},
        {"an enumeration number without a name",
         R"(LoginResponse{"RequestUID":1,"Error":7,"GameServerAdress":null})",
         "LoginResponse RequestUID=1 Error=7 GameServerAdress=none"},
        {"escapes", R"(ErrorResponse{"RequestUID":1,"ErrorMessage":"\u00e4\"{"})",
         "ErrorResponse RequestUID=1 ErrorMessage='\xC3\xA4\"{'"},
        {"nesting at the depth cap",
         R"(SuccessResponse{"RequestUID":8,"Extra":)" + Nested(MessageSerializer::MAX_JSON_DEPTH - 1, "") +
             "}",
         "SuccessResponse RequestUID=8"},
        {"brackets inside a string",
         R"(SuccessResponse{"RequestUID":9,"Note":")" + Nested(40, "\\\"") + "\"}",
         "SuccessResponse RequestUID=9"},
        {"a text of exactly the size cap", atCap, "SuccessResponse RequestUID=4"},
    };
    const MessageSerializer serializer = Serializer();
    for (const AcceptedCase& c : cases) {
        std::unique_ptr<IMessage> read;
        // If reading throws, read stays null and the next check reports "no message" instead of
        // dereferencing it.
        EXPECT_EQ(ErrorOf([&] { read = serializer.Deserialize(Bytes(c.text)); }), "no error") << c.label;
        EXPECT_EQ(Fields(read.get()), c.fields) << c.label;
    }
}

// The error is a matcher because JSON syntax errors contain wording from the JSON library that is
// not pinned in full.
struct RefusedCase {
    std::string label;
    std::string text;
    Matcher<std::string> error;
};

// Fixes only the start of the message and the quoted input at its end. The error number, position
// and explanation between them are left to the library.
Matcher<std::string> JsonError(const std::string& text) {
    return AllOf(StartsWith("Message JSON cannot be read: [json.exception.parse_error."),
                 EndsWith(" (" + text + ")"));
}

TEST(MessageSerializer, RefusesADamagedTextWithItsMessage) {
    // The padding alone already has the size of the cap, so head and tail push the text 40 bytes
    // over it.
    const std::string tooLarge = R"(SuccessResponse{"RequestUID":4,"Pad":")" +
                                 std::string(MessageSerializer::MAX_MESSAGE_BYTES, 'p') + R"("})";
    // One array more than in the accepted case: 16 arrays plus the outer object make 17 levels.
    const std::string tooDeep =
        R"(SuccessResponse{"RequestUID":8,"Extra":)" + Nested(MessageSerializer::MAX_JSON_DEPTH, "") + "}";
    const std::string cut = R"(SuccessResponse{"RequestUID":5)";
    const std::string trailing = R"(SuccessResponse{"RequestUID":5}{})";
    // C3 opens a two-byte sequence, and the parenthesis after it is no continuation byte.
    const std::string badUtf8 = "ErrorResponse{\"RequestUID\":5,\"ErrorMessage\":\"\xC3(\"}";
    // The type id is whatever stands before the first brace, so a text that begins with a brace
    // has an empty one. A missing member and one of the wrong kind give different errors. Null is
    // refused for RequestUID, although the string members accept it. The size error leaves out the
    // text, while the others quote it in full.
    const std::vector<RefusedCase> cases = {
        {"only a type id", "SuccessResponse", Eq("Message does not contain JSON (SuccessResponse)")},
        {"empty", "", Eq("Message does not contain JSON ()")},
        {"unknown type id", "PingResponse{}", Eq("Unknown type UID 'PingResponse' (PingResponse{})")},
        {"no type id", R"({"RequestUID":5})", Eq(R"(Unknown type UID '' ({"RequestUID":5}))")},
        {"type id of another case", "successresponse{}",
         Eq("Unknown type UID 'successresponse' (successresponse{})")},
        {"cut JSON", cut, JsonError(cut)},
        {"text after the object", trailing, JsonError(trailing)},
        {"invalid UTF-8 in a string", badUtf8, JsonError(badUtf8)},
        {"missing RequestUID", "SuccessResponse{}",
         Eq("Member 'RequestUID' of SuccessResponse: missing (SuccessResponse{})")},
        {"missing GameServerAdress", R"(LoginResponse{"RequestUID":1,"Error":0})",
         Eq(R"(Member 'GameServerAdress' of LoginResponse: missing (LoginResponse{"RequestUID":1,"Error":0}))")},
        {"missing ErrorMessage", R"(ErrorResponse{"RequestUID":1})",
         Eq(R"(Member 'ErrorMessage' of ErrorResponse: missing (ErrorResponse{"RequestUID":1}))")},
        {"RequestUID as a string", R"(SuccessResponse{"RequestUID":"5"})",
         Eq(R"(Member 'RequestUID' of SuccessResponse: expected Int64 (SuccessResponse{"RequestUID":"5"}))")},
        {"RequestUID as a fraction", R"(SuccessResponse{"RequestUID":5.5})",
         Eq(R"(Member 'RequestUID' of SuccessResponse: expected Int64 (SuccessResponse{"RequestUID":5.5}))")},
        {"RequestUID past Int64", R"(SuccessResponse{"RequestUID":9223372036854775808})",
         Eq(R"(Member 'RequestUID' of SuccessResponse: expected Int64 (SuccessResponse{"RequestUID":9223372036854775808}))")},
        {"RequestUID null", R"(SuccessResponse{"RequestUID":null})",
         Eq(R"(Member 'RequestUID' of SuccessResponse: expected Int64 (SuccessResponse{"RequestUID":null}))")},
        {"Error past Int32", R"(LoginResponse{"RequestUID":1,"Error":2147483648,"GameServerAdress":null})",
         Eq(R"(Member 'Error' of LoginResponse: expected Int32 (LoginResponse{"RequestUID":1,"Error":2147483648,"GameServerAdress":null}))")},
        {"Error as a boolean", R"(LoginResponse{"RequestUID":1,"Error":true,"GameServerAdress":null})",
         Eq(R"(Member 'Error' of LoginResponse: expected Int32 (LoginResponse{"RequestUID":1,"Error":true,"GameServerAdress":null}))")},
        {"GameServerAdress as a number", R"(LoginResponse{"RequestUID":1,"Error":0,"GameServerAdress":5})",
         Eq(R"(Member 'GameServerAdress' of LoginResponse: expected String (LoginResponse{"RequestUID":1,"Error":0,"GameServerAdress":5}))")},
        {"ErrorMessage as an array", R"(ErrorResponse{"RequestUID":1,"ErrorMessage":["x"]})",
         Eq(R"(Member 'ErrorMessage' of ErrorResponse: expected String (ErrorResponse{"RequestUID":1,"ErrorMessage":["x"]}))")},
        {"too large", tooLarge,
         Eq("Message of " + std::to_string(tooLarge.size()) +
            " bytes is larger than the limit of 65536 bytes")},
        {"too deep", tooDeep, Eq("Message JSON is nested deeper than 16 levels (" + tooDeep + ")")},
    };
    const MessageSerializer serializer = Serializer();
    for (const RefusedCase& c : cases) {
        // Only MessageException is caught, so an exception of another type escapes and fails the
        // test. ErrorOf would not make that distinction visible here.
        try {
            serializer.Deserialize(Bytes(c.text));
            ADD_FAILURE() << c.label << ": read";
        } catch (const MessageException& e) {
            EXPECT_THAT(std::string(e.what()), c.error) << c.label;
        }
    }
}

// Declared only in this unnamed namespace, so the table of message classes cannot list it.
class StrayResponse final : public BaseResponse {};

TEST(MessageSerializer, RefusesToWriteAClassWithoutATypeId) {
    // The expected name goes through Platform::TypeName because the names that typeid gives differ
    // between compilers.
    EXPECT_EQ(ErrorOf([] { Serializer().Serialize(StrayResponse()); }),
              "Cache does not contain type " + Platform::TypeName(typeid(StrayResponse)));
}

struct TableCase {
    std::string label;
    std::vector<MessageType> types;
    std::string error;
};

// Fills only what these cases look at, the id, the class and its name, and leaves the last two
// members null.
MessageType Type(std::string_view typeUID, const std::type_info& type, std::string className) {
    return MessageType{{typeUID}, std::type_index(type), std::move(className), nullptr, nullptr};
}

TEST(MessageTypeCache, RefusesAMalformedTableOfMessageClasses) {
    // In a conflict the later entry is named first: 'Error' repeats the id that 'Success' already
    // holds.
    const std::vector<TableCase> cases = {
        {"empty type id",
         {Type("SuccessResponse", typeid(SuccessResponse), "Success"),
          Type("", typeid(ErrorResponse), "Error")},
         "Bad bad type UID at Error"},
        {"type id with the JSON start",
         {Type("Login{", typeid(LoginResponse), "Login")},
         "Type UID 'Login{' contains illegal symbol '{'"},
        {"type id taken",
         {Type("SuccessResponse", typeid(SuccessResponse), "Success"),
          Type("SuccessResponse", typeid(ErrorResponse), "Error")},
         "Type UID 'SuccessResponse' at 'Error' conflicts with 'Success'"},
    };
    for (const TableCase& c : cases) {
        // Constructing the cache is the whole step under test, since the table is checked there.
        EXPECT_EQ(ErrorOf([&] { MessageTypeCache cache(c.types); }), c.error) << c.label;
    }
}

}  // namespace
}  // namespace BrasskeepCommon
