#pragma once
// Values leave in ascending priority and, within one priority, in the order they came. A binary
// heap ordered by (priority, arrival number): searches that queue thousands of distinct float
// priorities pay no node or block allocation per priority. Float priorities follow NaturalLess:
// NaN first, -0.0 the same priority as 0.0. A float priority and a 32-bit arrival number pack into
// one integer of that order, so each heap step is a single comparison.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/core/natural_order.h"

namespace BrasskeepServer {

template <typename TPriority, typename TItem>
class PriorityQueue {
  public:
    void Enqueue(const TPriority& priority, TItem value) {
        if constexpr (PACKED) {
            if (next_ > ARRIVAL_MASK) {
                Renumber();
            }
            heap_.push_back(Entry{(std::uint64_t{KeyOf(priority)} << 32) | next_++, std::move(value)});
        } else {
            heap_.push_back(Entry{priority, std::move(value), next_++});
        }
        std::push_heap(heap_.begin(), heap_.end(), Later{});
    }

    // An empty queue gives TItem{} and stays empty.
    TItem Dequeue() {
        if (heap_.empty()) {
            return TItem{};
        }
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        TItem value = std::move(heap_.back().value);
        heap_.pop_back();
        return value;
    }

    bool IsEmpty() const { return heap_.empty(); }

    // Empties the queue and keeps its storage for the next use.
    void Clear() {
        heap_.clear();
        next_ = 0;
    }

  private:
    static constexpr bool PACKED = std::is_same_v<TPriority, float>;
    static constexpr std::uint64_t ARRIVAL_MASK = 0xFFFFFFFFu;

    // A float maps to an unsigned key in NaturalLess order: NaN 0, then -inf .. -0 = +0 .. +inf.
    static std::uint32_t KeyOf(float priority) {
        if (std::isnan(priority)) {
            return 0;
        }
        const auto bits = std::bit_cast<std::uint32_t>(priority + 0.0f);  // -0.0 + 0.0 is +0.0
        return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    }

    // Small priorities and items pack into 16 bytes.
    struct PackedEntry {
        std::uint64_t order;  // the priority's key above the arrival number
        TItem value;
    };
    struct PlainEntry {
        TPriority priority;
        TItem value;
        std::uint64_t arrival;
    };
    using Entry = std::conditional_t<PACKED, PackedEntry, PlainEntry>;

    // The heap keeps its greatest element on top, so "greater" means "leaves later".
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            if constexpr (PACKED) {
                return a.order > b.order;
            } else {
                const NaturalLess<TPriority> less;
                return less(b.priority, a.priority) ||
                       (!less(a.priority, b.priority) && a.arrival > b.arrival);
            }
        }
    };

    // Arrival numbers only order the entries present together: before the 32 bits run out, number
    // them again from 0 in their order. Sorted ascending, the entries are still a valid heap.
    void Renumber() {
        std::ranges::sort(heap_, {}, &Entry::order);
        next_ = 0;
        for (Entry& entry : heap_) {
            entry.order = (entry.order & ~ARRIVAL_MASK) | next_++;
        }
    }

    std::vector<Entry> heap_;
    std::uint64_t next_ = 0;
};

}  // namespace BrasskeepServer
