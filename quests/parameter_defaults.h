#pragma once
// The parameters a quest condition or effect type starts with, as (key, value) pairs in table
// order, held in place: setting a type makes no allocation for them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace BrasskeepServer::QuestEvents {

class ParameterDefaults {
  public:
    using Pair = std::pair<std::int32_t, std::int32_t>;
    static constexpr std::size_t CAPACITY = 9;

    ParameterDefaults() = default;
    // More than CAPACITY pairs throw std::length_error.
    ParameterDefaults(std::initializer_list<Pair> pairs) : size_(pairs.size()) {
        if (pairs.size() > CAPACITY) {
            throw std::length_error("More quest parameter defaults than there is room for");
        }
        std::ranges::copy(pairs, pairs_.begin());
    }

    const Pair* begin() const { return pairs_.data(); }
    const Pair* end() const { return pairs_.data() + size_; }
    std::size_t size() const { return size_; }

  private:
    std::array<Pair, CAPACITY> pairs_{};
    std::size_t size_ = 0;
};

}  // namespace BrasskeepServer::QuestEvents
