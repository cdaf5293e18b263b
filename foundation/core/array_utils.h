/*
 * Turns ranges into text for printing. The pointer and optional overloads deal with an absent
 * range and pass a present one to the reference overload, which joins the elements. ElementText
 * picks each element's form at compile time and calls itself to unwrap pointers and optionals.
 */
#pragma once
// Text form of a sequence: "(a, b, c)", "()" when empty and "(null)" when absent. Elements are
// written through a ToString() member, operator<< or std::to_string; a null element (pointer, smart
// pointer or empty optional) is written as nothing.

#include <concepts>
#include <memory>
#include <optional>
#include <ranges>
#include <sstream>
#include <string>
#include <type_traits>

namespace BrasskeepServer {

class ArrayUtils {
  public:
    ArrayUtils() = delete;

    template <std::ranges::input_range R>
    static std::string ToString(const R& items) {
        std::string text = "(";
        bool first = true;
        for (const auto& item : items) {
            // The separator depends on position, not on the element's text, so a null between 1
            // and 3 still shows as "(1, , 3)".
            if (!first) {
                text += ", ";
            }
            first = false;
            text += ElementText(item);
        }
        text += ")";
        return text;
    }

    template <std::ranges::input_range R>
    static std::string ToString(const R* items) {
        return items == nullptr ? std::string("(null)") : ToString(*items);
    }

    template <std::ranges::input_range R>
    static std::string ToString(const std::optional<R>& items) {
        return items ? ToString(*items) : std::string("(null)");
    }

  private:
    template <typename T>
    static std::string ElementText(const T& item) {
        // Wrappers are tested before the printable forms, so a smart pointer is written as what it
        // points to and not as an address.
        if constexpr (std::is_pointer_v<T>) {
            return item == nullptr ? std::string() : ElementText(*item);
        } else if constexpr (requires {
                                 item.has_value();
                                 *item;
                             }) {
            return item.has_value() ? ElementText(*item) : std::string();
        } else if constexpr (requires {
                                 item.get();
                                 *item;
                             }) {
            return item == nullptr ? std::string() : ElementText(*item);
        } else if constexpr (requires {
                                 { item.ToString() } -> std::convertible_to<std::string>;
                             }) {
            return item.ToString();
        } else if constexpr (std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>) {
            // Byte-sized integers come here too: a uint8_t of 65 is "65", where a stream would
            // write "A". bool and char go to the stream below, giving 1 or 0 and the character
            // itself.
            return std::to_string(item);
        } else {
            std::ostringstream out;
            out << item;
            return out.str();
        }
    }
};

}  // namespace BrasskeepServer
