/*
 * Builds a JSON string body byte by byte, using short escapes where JSON has them and a numeric
 * escape for the remaining control characters.
 */
#include "foundation/client/json_utils.h"

#include <cstdio>

std::string JsonUtils::JsonEscape(std::string_view str) {
    std::string out;
    out.reserve(str.size() + 8);
    for (const char ch : str) {
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04X",
                                  static_cast<unsigned>(static_cast<unsigned char>(ch)));
                    out += code;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}
