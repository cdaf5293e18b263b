#include "battle/driver/scene_name_order.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

namespace BrasskeepClient {

namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Marks 0, digits 1, letters 2.
int Rank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalpha(u) != 0 ? 2 : std::isdigit(u) != 0 ? 1 : 0;
}

int Lower(char c) {
    return std::tolower(static_cast<unsigned char>(c));
}

// The digit run starting at k, without its leading zeros; k moves past the run.
std::string_view DigitRun(std::string_view text, std::size_t& k) {
    while (k < text.size() && text[k] == '0' && k + 1 < text.size() && IsDigit(text[k + 1])) {
        ++k;
    }
    const std::size_t start = k;
    while (k < text.size() && IsDigit(text[k])) {
        ++k;
    }
    return text.substr(start, k - start);
}

// Letters without case, digit runs by value: <0, 0 or >0.
int ComparePrimary(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view x = DigitRun(a, i);
            const std::string_view y = DigitRun(b, j);
            if (x.size() != y.size()) {
                return x.size() < y.size() ? -1 : 1;
            }
            if (const int c = x.compare(y); c != 0) {
                return c;
            }
            continue;
        }
        if (Rank(a[i]) != Rank(b[j])) {
            return Rank(a[i]) - Rank(b[j]);
        }
        if (Lower(a[i]) != Lower(b[j])) {
            return Lower(a[i]) - Lower(b[j]);
        }
        ++i;
        ++j;
    }
    return (i < a.size()) - (j < b.size());
}

// Distinct names never tie: character by character without case, the lower case first.
bool TieBreakLess(std::string_view a, std::string_view b) {
    const auto key = [](char c) {
        return std::pair{Lower(c), std::isupper(static_cast<unsigned char>(c)) != 0};
    };
    return std::ranges::lexicographical_compare(a, b, {}, key, key);
}

}  // namespace

bool SceneNameLess(std::string_view a, std::string_view b) {
    if (const int c = ComparePrimary(a, b); c != 0) {
        return c < 0;
    }
    return TieBreakLess(a, b);
}

}  // namespace BrasskeepClient
