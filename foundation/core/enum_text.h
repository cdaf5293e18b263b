#pragma once
// An enumeration's value as a text: its member's name through the EnumName(E) that
// argument-dependent lookup finds, or its number when it has no name, so that a message never
// loses the value.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace BrasskeepServer {

template <typename E>
requires std::is_enum_v<E> && requires(E e) {
    { EnumName(e) } -> std::convertible_to<std::string_view>;
}
std::string EnumText(E value) {
    const std::string_view name = EnumName(value);
    if (!name.empty()) {
        return std::string(name);
    }
    return std::to_string(static_cast<std::int64_t>(static_cast<std::underlying_type_t<E>>(value)));
}

}  // namespace BrasskeepServer
