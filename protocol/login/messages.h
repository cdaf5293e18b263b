#pragma once
// The login channel's messages: typed JSON texts that the login server and the game server send
// besides the operation protocol, shared by the client and the servers. Each concrete class names
// its type id once (TYPE) and lists its JSON members once (Members(): name and member pointer), from
// which MessageSerializer both writes and reads it. Members are read-only once made.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace BrasskeepCommon {

// Marker interfaces: every message is an IMessage, and one of the three kinds.
class IMessage {
  public:
    virtual ~IMessage() = default;

  protected:
    IMessage() = default;
    IMessage(const IMessage&) = default;
    IMessage& operator=(const IMessage&) = default;
};

class IRequest : public virtual IMessage {};
class IResponse : public virtual IMessage {};
class IEvent : public virtual IMessage {};

// The type id of a message class: not empty and without "{", since the first "{" of a message
// text starts its JSON.
struct SerializableTypeAttribute {
    std::string_view TypeUID;
};

// One JSON member of a message class.
template <class Class, class T>
struct JsonMember {
    std::string_view name;
    T Class::*field;
};

class BaseResponse : public IResponse {
  public:
    virtual std::int64_t GetRequestUID() const { return RequestUID_; }
    std::int64_t RequestUID() const { return RequestUID_; }

  protected:
    BaseResponse() = default;
    explicit BaseResponse(std::int64_t requestUID) : RequestUID_(requestUID) {}

    static constexpr auto RequestUIDMember() {
        return JsonMember<BaseResponse, std::int64_t>{"RequestUID", &BaseResponse::RequestUID_};
    }

    std::int64_t RequestUID_ = 0;
};

namespace Login {

enum class LoginError : std::int32_t { None = 0, ClientOutdated = 1, Maintenance = 2 };

class LoginResponse final : public BaseResponse {
  public:
    static constexpr SerializableTypeAttribute TYPE{"LoginResponse"};

    LoginResponse() = default;
    LoginResponse(std::int64_t requestUID, LoginError error, std::optional<std::string> gameServerAdress)
        : BaseResponse(requestUID), Error_(error), GameServerAdress_(std::move(gameServerAdress)) {}

    LoginError Error() const { return Error_; }
    const std::optional<std::string>& GameServerAdress() const { return GameServerAdress_; }

    static constexpr auto Members() {
        return std::tuple{RequestUIDMember(),
                          JsonMember<LoginResponse, LoginError>{"Error", &LoginResponse::Error_},
                          JsonMember<LoginResponse, std::optional<std::string>>{
                              "GameServerAdress", &LoginResponse::GameServerAdress_}};
    }

  private:
    LoginError Error_ = LoginError::None;
    std::optional<std::string> GameServerAdress_;
};

}  // namespace Login

class ErrorResponse final : public BaseResponse {
  public:
    static constexpr SerializableTypeAttribute TYPE{"ErrorResponse"};

    ErrorResponse() = default;
    ErrorResponse(std::int64_t requestUID, std::optional<std::string> errorMessage)
        : BaseResponse(requestUID), ErrorMessage_(std::move(errorMessage)) {}

    const std::optional<std::string>& ErrorMessage() const { return ErrorMessage_; }

    static constexpr auto Members() {
        return std::tuple{RequestUIDMember(), JsonMember<ErrorResponse, std::optional<std::string>>{
                                                  "ErrorMessage", &ErrorResponse::ErrorMessage_}};
    }

  private:
    std::optional<std::string> ErrorMessage_;
};

class SuccessResponse final : public BaseResponse {
  public:
    static constexpr SerializableTypeAttribute TYPE{"SuccessResponse"};

    SuccessResponse() = default;
    explicit SuccessResponse(std::int64_t requestUID) : BaseResponse(requestUID) {}

    static constexpr auto Members() { return std::tuple{RequestUIDMember()}; }
};

}  // namespace BrasskeepCommon
