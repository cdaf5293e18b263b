/*
 * Reads the sound table's XML into a map from id to clip path and length. Parse scans the raw text
 * for entity references, hands it to the XML reader, then checks the root's children one by one,
 * each child's element name being a sound id. The first error throws SoundTableError with its
 * line, so a caller never gets a partly read table.
 */
#include "presentation/sound/sound_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

#include "platform/xml/xml_document.h"

namespace BrasskeepClient {

namespace {

std::size_t LineAt(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Being noreturn, it lets Parse use its optionals right after a check without another branch.
[[noreturn]] void Refuse(std::string_view text, std::optional<std::size_t> offset, const std::string& why) {
    const std::string where = offset ? "line " + std::to_string(LineAt(text, *offset)) : "an unknown line";
    throw SoundTableError("Sound table, " + where + ": " + why);
}

// The reader leaves an unknown reference in the text as written; a table has no use for any.
void RefuseEntityReferences(std::string_view text) {
    static constexpr std::array<std::string_view, 5> kPredefined{"amp", "lt", "gt", "quot", "apos"};
    for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        const std::size_t end = text.find(';', at);
        // Without a closing semicolon there is no end to the name, so at most 16 characters are
        // taken.
        const std::string_view name =
            end == std::string_view::npos ? text.substr(at + 1, 16) : text.substr(at + 1, end - at - 1);
        const bool predefined = std::find(kPredefined.begin(), kPredefined.end(), name) != kPredefined.end();
        // Character references pass if something follows the '#': "&#65;" is accepted here, "&#;"
        // is not.
        if (!predefined && !(name.size() > 1 && name.front() == '#')) {
            Refuse(text, at, "the entity reference '&" + std::string(name.substr(0, 16)) + "' is refused");
        }
    }
}

bool IsIdStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsValidId(std::string_view id) {
    return !id.empty() && IsIdStart(id.front()) && std::all_of(id.begin(), id.end(), [](char c) {
        return IsIdStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

std::optional<float> ParseLength(const std::string& value) {
    float length = 0.0f;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    // The whole value must be one number, so "1.5s" and " 2" are refused. from_chars also reads
    // "inf" and "nan", which the isfinite test turns away.
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(length) ||
        length < 0.0f) {
        return std::nullopt;
    }
    return length;
}

}  // namespace

SoundTable SoundTable::Parse(std::string_view text) {
    RefuseEntityReferences(text);
    Platform::XmlDocument document;
    try {
        document = Platform::XmlDocument::Parse(text);
    } catch (const Platform::XmlError& e) {
        Refuse(text, e.offset(), e.what());
    }
    const Platform::XmlElement root = *document.root();
    if (root.name() != "sound") {
        Refuse(text, root.SourceOffset(), "the root element is <" + root.name() + ">, not <sound>");
    }
    SoundTable table;
    // Keeps the line of each id already read, just for the message about a duplicate.
    std::map<std::string, std::size_t, std::less<>> lines;
    for (const Platform::XmlElement& child : root.Children()) {
        const std::string id = child.name();
        const std::optional<std::size_t> offset = child.SourceOffset();
        if (!IsValidId(id)) {
            Refuse(text, offset, "'" + id + "' is no sound id");
        }
        if (const auto first = lines.find(id); first != lines.end()) {
            Refuse(text, offset,
                   "the id '" + id + "' is already given on line " + std::to_string(first->second));
        }
        const std::optional<std::string> path = child.Attribute("path");
        if (!path || path->empty()) {
            Refuse(text, offset, "the id '" + id + "' has no path");
        }
        const std::optional<std::string> lengthText = child.Attribute("length");
        // A missing length and an unreadable one both end up empty here and share one error.
        const std::optional<float> length = lengthText ? ParseLength(*lengthText) : std::nullopt;
        if (!length) {
            Refuse(text, offset, "the id '" + id + "' has no length of zero or more seconds");
        }
        // 0 stands for an unknown line, as real ones start at 1.
        lines.emplace(id, offset ? LineAt(text, *offset) : 0);
        table.entries_.emplace(id, SoundEntry{*path, *length});
    }
    return table;
}

// The entry belongs to the table, so the pointer must not outlive it or be kept when the table is
// replaced.
const SoundEntry* SoundTable::Find(std::string_view id) const {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace BrasskeepClient
