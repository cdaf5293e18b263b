/*
 * Parses a translation file from raw bytes into an ordered dictionary. The whole input is first
 * made valid UTF-8, then cut into lines, and each line is split, trimmed and unescaped. The
 * trimming helpers work on bytes and match whole encoded spaces, so they rely on the text having
 * been sanitized before. Lines are views into the sanitized copy; keys and texts are copied out of
 * it into the dictionary.
 */
#include "foundation/localization/translation_file.h"

#include <algorithm>
#include <array>

namespace BrasskeepServer {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Copies valid UTF-8 as it is and turns every invalid sequence into U+FFFD.
std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2.
        // Bytes outside the three ranges, stray continuation bytes included, keep length 0 and end
        // up as invalid.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            minimum = 0x10000;
        }
        // The lead's payload bits come first and each continuation byte adds six: E2 82 AC gives
        // 0x2, then 0x82, then 0x20AC.
        std::uint32_t code = length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
        std::size_t taken = 1;
        while (length != 0 && taken < length && i + taken < text.size() &&
               (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + taken]) & 0x3Fu);
            ++taken;
        }
        // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates and
        // values past 0x10FFFF are refused as well.
        const bool valid = length != 0 && taken == length && code >= minimum && code <= 0x10FFFF &&
                           (code < 0xD800 || code > 0xDFFF);
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out.append(kReplacement);
            // At least 1, so the loop always advances. For E2 82 41 it is 2: one replacement, and
            // the "A" is then read as a character of its own.
            i += taken;  // a maximal invalid prefix is one replacement
        }
    }
    return out;
}

// White space as the platform's string trim knows it: ASCII, and the Unicode space separators.
std::size_t WhiteSpaceAt(std::string_view text, std::size_t i) {
    const char c = text[i];
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
        return 1;
    }
    // Every wide space starts with one of these bytes; the rest of a text is looked at once.
    const auto lead = static_cast<unsigned char>(c);
    if (lead != 0xC2 && (lead < 0xE1 || lead > 0xE3)) {
        return 0;
    }
    static constexpr std::array<std::string_view, 19> kWide{
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    for (std::string_view space : kWide) {
        if (text.substr(i).starts_with(space)) {
            return space.size();
        }
    }
    return 0;
}

std::string_view Trim(std::string_view text) {
    std::size_t n = 0;
    while (!text.empty() && (n = WhiteSpaceAt(text, 0)) != 0) {
        text.remove_prefix(n);
    }
    // Scan forward for the last non-space, since wide spaces can't be recognised from their end.
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        n = WhiteSpaceAt(text, i);
        if (n == 0) {
            // Stepping by single bytes through a wider character is harmless: its continuation
            // bytes lie in 0x80 to 0xBF and can't match the first byte of any space.
            ++i;
            // Moves only past non-spaces, so inner spaces stay and trailing ones fall off: "a b "
            // ends at 3. A text of nothing but spaces leaves it at 0.
            end = i;
        } else {
            i += n;
        }
    }
    return text.substr(0, end);
}

std::string ExpandLineBreaks(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // There is no escape for the backslash itself: of two backslashes before an "n", the first
        // is copied and the second still forms a line break. A lone backslash at the end is kept.
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

TranslationDictionary TranslationFile::Parse(std::span<const std::uint8_t> bytes) {
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TranslationDictionary TranslationFile::Parse(std::string_view raw) {
    if (raw.starts_with(kByteOrderMark)) {
        raw.remove_prefix(kByteOrderMark.size());
    }
    const std::string text = SanitizeUtf8(raw);
    const std::string_view all = text;

    TranslationDictionary dictionary;
    std::size_t position = 0;
    while (position < all.size()) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
        // skipped as control characters. A space is 0x20 and is not skipped.
        while (position < all.size() && static_cast<unsigned char>(all[position]) < 0x20) {
            ++position;
        }
        // The last line may lack a line break; find_first_of then returns npos, which min turns
        // into the end of the text.
        const std::size_t end = std::min(all.find_first_of("\r\n", position), all.size());
        const std::string_view line = all.substr(position, end - position);
        // Stays on the line break, which the skip at the top of the next round consumes, so CR LF
        // doesn't produce an extra line.
        position = end;
        if (line.empty() || line.starts_with("//")) {
            continue;
        }
        const std::size_t separator = line.find('=');
        if (separator == std::string_view::npos || separator == 0 || separator + 1 == line.size()) {
            continue;
        }
        // The text is trimmed before its line breaks are expanded, so a backslash-n at either end
        // survives as a real line break.
        dictionary[std::string(Trim(line.substr(0, separator)))] =
            ExpandLineBreaks(Trim(line.substr(separator + 1)));
    }
    return dictionary;
}

}  // namespace BrasskeepServer
