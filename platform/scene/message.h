#pragma once
// Calls by name. A component lists the names it answers (Component::AnswerMessage) with a member
// function taking nothing, an int, a float, a bool or a string; nothing else is reachable by name.

#include <functional>
#include <string>
#include <variant>

namespace Platform {

class Component;

using MessageArg = std::variant<std::monostate, int, float, bool, std::string>;

enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };

// Takes the receiving component, so that a copied component's table still calls the copy.
using MessageHandler = std::function<void(Component&, const MessageArg&)>;

namespace Detail {

template <class V>
V ArgAs(const MessageArg& arg) {
    if constexpr (std::is_same_v<V, float>) {
        if (const int* i = std::get_if<int>(&arg)) {
            return static_cast<float>(*i);
        }
    }
    if constexpr (std::is_same_v<V, int>) {
        if (const float* f = std::get_if<float>(&arg)) {
            return static_cast<int>(*f);
        }
    }
    if (const V* v = std::get_if<V>(&arg)) {
        return *v;
    }
    return V{};
}

template <class T>
MessageHandler MakeHandler(void (T::*method)()) {
    return [method](Component& self, const MessageArg&) { (static_cast<T&>(self).*method)(); };
}
template <class T, class V>
MessageHandler MakeHandler(void (T::*method)(V)) {
    using Value = std::remove_cvref_t<V>;
    return [method](Component& self, const MessageArg& arg) {
        (static_cast<T&>(self).*method)(ArgAs<Value>(arg));
    };
}

}  // namespace Detail

}  // namespace Platform
