#pragma once
// Text-key lookups of the tables: the first record, in table order, whose strId equals the key
// ignoring letter case (ordinal, character by character); nullptr when none does.

#include <algorithm>
#include <cctype>
#include <ranges>
#include <string_view>

namespace BrasskeepServer::GameData {

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::ranges::equal(a, b, [&lower](char x, char y) { return lower(x) == lower(y); });
}

template <std::ranges::input_range Records>
auto FindByStrId(Records&& records, std::string_view strId) -> const std::ranges::range_value_t<Records>* {
    for (const auto& record : records) {
        if (EqualsIgnoreCase(record.strId, strId)) {
            return &record;
        }
    }
    return nullptr;
}

}  // namespace BrasskeepServer::GameData
