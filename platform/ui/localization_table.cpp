/*
 * Looks texts up by key in one process-wide table, whose language name and dictionary are replaced
 * together.
 */
#include "platform/ui/localization_table.h"

#include <utility>

namespace Platform {

LocalizationTable& LocalizationTable::Current() {
    static LocalizationTable table;
    return table;
}

std::string LocalizationTable::Get(std::string_view key) const {
    // KeyHash and std::equal_to<> are transparent, so the view is looked up without building a
    // string.
    const auto it = dictionary_.find(key);
    return it == dictionary_.end() ? std::string(key) : it->second;
}

bool LocalizationTable::Exists(std::string_view key) const {
    return dictionary_.find(key) != dictionary_.end();
}

void LocalizationTable::Set(std::string language, Dictionary dictionary) {
    language_ = std::move(language);
    dictionary_ = std::move(dictionary);
}

}  // namespace Platform
