/*
 * Formats floating-point numbers by taking the shortest round-trip digits from std::to_chars in
 * scientific form and laying them out again by exponent. Single and double share the code and
 * differ in the exponent from which the scientific layout starts.
 */
#include "foundation/serializer/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace BrasskeepServer {

namespace {

// Splits the number into sign, digits and exponent, then picks a layout: 1234.5 arrives as
// "1.2345e+03", which gives digits "12345" and exponent 3.
template <typename F>
std::string FormatShortest(F value, int scientificFrom) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);  // "-d.ddde+XX"
    const bool negative = text[0] == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.') {
            digits += text[i];
        }
    }
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string out = negative ? "-" : "";
    // Zero keeps its sign, so negative zero gives "-0".
    if (digits == "0") {
        return out + "0";
    }
    if (exponent >= scientificFrom || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = std::abs(exponent);
        // The exponent has at least two digits: 1E+07, but 1E+100.
        if (magnitude < 10) {
            out += '0';
        }
        out += std::to_string(magnitude);
        return out;
    }
    if (exponent < 0) {
        out += "0.";
        // 0.00012 has exponent -4, so three zeros go between the point and "12".
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    // The exponent counts the digits after the first, so 120 (digits "12", exponent 2) has three
    // integer digits and is padded with one zero. 1234.5 has four, and the point goes after
    // "1234".
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
    } else {
        out.append(digits, 0, intDigits);
        out += '.';
        out.append(digits, intDigits);
    }
    return out;
}

}  // namespace

std::string SingleToString(float value) {
    return FormatShortest(value, 7);
}
std::string DoubleToString(double value) {
    return FormatShortest(value, 15);
}

}  // namespace BrasskeepServer
