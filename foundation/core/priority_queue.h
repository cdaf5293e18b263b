#pragma once
// Values leave in ascending priority and, within one priority, in the order they came. A binary
// heap ordered by (priority, arrival number): searches that queue thousands of distinct float
// priorities pay no node or block allocation per priority. Float priorities follow NaturalLess:
// NaN first, -0.0 the same priority as 0.0.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/core/natural_order.h"

namespace BrasskeepServer {

template <typename TPriority, typename TItem>
class PriorityQueue {
public:
    void Enqueue(const TPriority& priority, TItem value) {
        heap_.push_back(Entry{priority, std::move(value), next_++});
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

private:
    // Small priorities and items pack into 16 bytes with the arrival number last.
    struct Entry {
        TPriority priority;
        TItem value;
        std::uint64_t arrival;
    };
    // The heap keeps its greatest element on top, so "greater" means "leaves later".
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            const NaturalLess<TPriority> less;
            if (less(b.priority, a.priority)) {
                return true;
            }
            if (less(a.priority, b.priority)) {
                return false;
            }
            return a.arrival > b.arrival;
        }
    };

    std::vector<Entry> heap_;
    std::uint64_t next_ = 0;
};

}  // namespace BrasskeepServer
