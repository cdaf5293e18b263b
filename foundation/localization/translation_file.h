#pragma once
// A translation file: the texts of one language, UTF-8, one "key = text" entry per line.
//
// - A line ends at a line feed or a carriage return; control characters at the start of a line
//   are skipped, so empty lines vanish. A line that then begins with "//" is a comment.
// - Otherwise the line splits at its first "="; with nothing before or nothing after it the line
//   gives no entry. Key and text are trimmed of surrounding white space, and each backslash-n in
//   the text becomes a line break. A later line with the same key replaces the earlier text.
// - A byte-order mark at the very start is skipped (editors write one; kept, it would become part
//   of the first key). Invalid UTF-8 reads as U+FFFD, as a UTF-8 decoder gives it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/serializer/ordered_map.h"

namespace BrasskeepServer {

// Key → text in the order the keys first appeared.
using TranslationDictionary = OrderedMap<std::string, std::string>;

class TranslationFile {
  public:
    TranslationFile() = delete;

    static TranslationDictionary Parse(std::span<const std::uint8_t> bytes);
    static TranslationDictionary Parse(std::string_view text);
};

}  // namespace BrasskeepServer
