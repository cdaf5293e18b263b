#pragma once
// JSON text escaping. Besides the named escapes, every other control character is written as
// \u00XX, so the result is always a valid JSON string body.

#include <sstream>
#include <string>
#include <string_view>

class JsonUtils {
  public:
    JsonUtils() = delete;

    static std::string JsonEscape(std::string_view str);
    static std::string JsonEscapeAndQuote(std::string_view str) { return "\"" + JsonEscape(str) + "\""; }
    static std::string JsonEscapeAndQuote(const char* str) {
        return JsonEscapeAndQuote(std::string_view(str));
    }
    static std::string JsonEscapeAndQuote(const std::string& str) {
        return JsonEscapeAndQuote(std::string_view(str));
    }
    // Any value with a text form.
    template <class T>
    static std::string JsonEscapeAndQuote(const T& obj) {
        std::ostringstream text;
        text << obj;
        return JsonEscapeAndQuote(std::string_view(text.str()));
    }
};
