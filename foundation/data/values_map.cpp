/*
 * Finds names by a circular scan that starts at hint_, so reading a record in its stored order
 * costs one comparison per name.
 */
#include "foundation/data/values_map.h"

namespace BrasskeepServer {

std::optional<std::size_t> ValuesMap::IndexOf(std::string_view name) const {
    const std::size_t n = entries_.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (hint_ + k) % n;
        if (entries_[i].first == name) {
            hint_ = i + 1 == n ? 0 : i + 1;
            return i;
        }
    }
    return std::nullopt;
}

void ValuesMap::Set(std::string_view name, FileValue value) {
    if (auto index = IndexOf(name)) {
        entries_[*index].second = std::move(value);
        return;
    }
    entries_.emplace_back(std::string(name), std::move(value));
}

const FileValue* ValuesMap::Find(std::string_view name) const {
    auto index = IndexOf(name);
    // The pointer leads into entries_, so a later Set that adds a name can invalidate it.
    return index ? &entries_[*index].second : nullptr;
}

}  // namespace BrasskeepServer
