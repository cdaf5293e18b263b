#pragma once
// Values leave in ascending priority and, within one priority, in the order they came. Equal
// priorities share one FIFO, so the map holds one node per distinct priority. Float priorities
// follow NaturalLess: NaN first, -0.0 the same priority as 0.0.

#include <deque>
#include <map>
#include <utility>

#include "foundation/core/natural_order.h"

namespace BrasskeepServer {

template <typename TPriority, typename TItem>
class PriorityQueue {
public:
    void Enqueue(const TPriority& priority, TItem value) { list_[priority].push_back(std::move(value)); }

    // An empty queue gives TItem{} and stays empty.
    TItem Dequeue() {
        if (list_.empty()) {
            return TItem{};
        }
        auto first = list_.begin();
        TItem value = std::move(first->second.front());
        first->second.pop_front();
        if (first->second.empty()) {
            list_.erase(first);
        }
        return value;
    }

    bool IsEmpty() const { return list_.empty(); }

private:
    std::map<TPriority, std::deque<TItem>, NaturalLess<TPriority>> list_;
};

}  // namespace BrasskeepServer
