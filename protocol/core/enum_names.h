#pragma once
// The name tables of the protocol's enumerations: a member's name by its number, empty for a
// number without one (a gap in the numbering is an empty entry).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace BrasskeepServer::ProtocolNames {

template <typename E>
constexpr std::string_view NameOf(std::span<const std::string_view> names, E value) {
    const auto number = static_cast<std::int64_t>(static_cast<std::underlying_type_t<E>>(value));
    return number >= 0 && number < static_cast<std::int64_t>(names.size())
               ? names[static_cast<std::size_t>(number)]
               : std::string_view{};
}

}  // namespace BrasskeepServer::ProtocolNames
