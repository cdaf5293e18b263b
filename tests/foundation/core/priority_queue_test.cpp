/*
 * Checks the order in which the queue gives back its values: lowest priority first, and first in,
 * first out among equal priorities. An empty queue answers Dequeue with the default value of its
 * type instead of failing, so callers need IsEmpty to tell that answer from a stored one.
 */
#include "foundation/core/priority_queue.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace BrasskeepServer {
namespace {

struct Node {
    std::string name;
};

TEST(PriorityQueue, AscendingPrioritiesFirstInFirstOutWithinOne) {
    PriorityQueue<float, std::string> queue;
    queue.Enqueue(2.0f, "A");
    queue.Enqueue(1.0f, "B");
    queue.Enqueue(1.0f, "C");
    queue.Enqueue(3.0f, "D");
    for (const char* expected : {"B", "C", "A", "D"}) {
        EXPECT_EQ(queue.Dequeue(), expected);
    }
    EXPECT_TRUE(queue.IsEmpty());
    // Dequeuing past the end gives an empty string and leaves the queue usable and empty.
    EXPECT_EQ(queue.Dequeue(), "");
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(PriorityQueue, ClearDropsEntriesAndLaterOnesKeepTheirOrder) {
    PriorityQueue<float, int> queue;
    queue.Enqueue(1.0f, 1);
    queue.Enqueue(1.0f, 2);
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    queue.Enqueue(2.0f, 3);
    queue.Enqueue(1.0f, 4);
    // 3 and 5 share priority 2 and must keep their order of arrival even after a Clear.
    queue.Enqueue(2.0f, 5);
    for (int expected : {4, 3, 5}) {
        EXPECT_EQ(queue.Dequeue(), expected);
    }
    EXPECT_EQ(queue.Dequeue(), 0);
}

TEST(PriorityQueue, EmptyQueueGivesDefaultValue) {
    PriorityQueue<float, int> cells;
    EXPECT_EQ(cells.Dequeue(), 0);
    PriorityQueue<float, const Node*> nodes;
    EXPECT_EQ(nodes.Dequeue(), nullptr);
}

// Each NaN counts as equal to the other and lower than negative infinity, so 4 and 6 lead in order
// of arrival. Zero and negative zero tie as well, which puts 1 before 3.
TEST(PriorityQueue, NaNSortsFirstAndNegativeZeroIsZero) {
    PriorityQueue<float, int> queue;
    queue.Enqueue(0.0f, 1);
    queue.Enqueue(-1.0f, 2);
    queue.Enqueue(-0.0f, 3);
    queue.Enqueue(std::numeric_limits<float>::quiet_NaN(), 4);
    queue.Enqueue(-std::numeric_limits<float>::infinity(), 5);
    queue.Enqueue(std::numeric_limits<float>::quiet_NaN(), 6);
    for (int expected : {4, 6, 5, 2, 1, 3}) {
        EXPECT_EQ(queue.Dequeue(), expected);
    }
    EXPECT_TRUE(queue.IsEmpty());
}

// A value is no key: the second Enqueue adds an entry and does not change the priority of the
// first.
TEST(PriorityQueue, SameValueMayBeQueuedTwice) {
    const Node n{"n"};
    PriorityQueue<float, const Node*> queue;
    queue.Enqueue(5.0f, &n);
    queue.Enqueue(1.0f, &n);
    EXPECT_EQ(queue.Dequeue(), &n);
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_EQ(queue.Dequeue(), &n);
    EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace
}  // namespace BrasskeepServer
