#include "foundation/serializer/data_dictionary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace BrasskeepServer {
namespace {

// Every third value owns heap memory, so copies and drops show under the sanitizers.
DataValue ValueFor(int i) {
    if (i % 3 == 0) {
        return std::string(40, static_cast<char>('a' + i % 26));
    }
    if (i % 3 == 1) {
        return std::vector<std::int32_t>(static_cast<std::size_t>(i), i);
    }
    return std::int32_t{i};
}

DataDictionary Filled(int n) {
    DataDictionary d;
    for (int i = 0; i < n; ++i) {
        d.Set(static_cast<std::uint8_t>(i), ValueFor(i));
    }
    return d;
}

TEST(SerializerDataDictionary, KeepsEntriesAcrossEveryBufferSize) {
    // Sizes cross each cached buffer size (1, 2, 4, 8, 16 entries) and go past the largest.
    for (int n = 0; n <= 40; ++n) {
        DataDictionary d = Filled(n);
        d.Set(0, std::int64_t{-1});  // replaced in place
        const DataDictionary copy = d;
        DataDictionary moved = std::move(d);
        ASSERT_EQ(moved.Size(), static_cast<std::size_t>(n == 0 ? 1 : n)) << n;
        EXPECT_TRUE(moved == copy) << n;
        EXPECT_EQ(moved.Entries()[0].key, 0) << n;
        EXPECT_EQ(*moved.Find(0), DataValue(std::int64_t{-1})) << n;
        for (int i = 1; i < n; ++i) {
            ASSERT_NE(moved.Find(static_cast<std::uint8_t>(i)), nullptr) << n << " " << i;
            EXPECT_EQ(*moved.Find(static_cast<std::uint8_t>(i)), ValueFor(i)) << n << " " << i;
        }
    }
}

TEST(SerializerDataDictionary, TreesMayOutliveOrLeaveTheThreadThatBuiltThem) {
    // More dictionaries than a thread keeps for reuse, built on one thread and dropped on another,
    // and built on a thread that has ended before they are dropped.
    std::vector<DataDictionary> built;
    std::thread builder([&built] {
        for (int i = 0; i < 300; ++i) {
            DataDictionary outer = Filled(i % 20);
            outer.Set(200, Filled(5));
            built.push_back(std::move(outer));
        }
    });
    builder.join();
    std::thread dropper([&built] {
        for (std::size_t i = 0; i < built.size(); i += 2) {
            built[i] = DataDictionary();
        }
    });
    dropper.join();
    for (std::size_t i = 1; i < built.size(); i += 2) {
        EXPECT_TRUE(built[i] == [&] {
            DataDictionary expected = Filled(static_cast<int>(i % 20));
            expected.Set(200, Filled(5));
            return expected;
        }()) << i;
    }
    built.clear();
}

TEST(SerializerDataDictionary, ABufferTakenAfterItsThreadsCacheClosedFitsItsSizeClass) {
    // A dictionary built while its thread ends, after that thread's cache is gone, and dropped on a
    // live thread goes into the live thread's cache of four-entry buffers; the next dictionary of
    // four entries gets it and must fit (the sanitizers see a write past it).
    std::optional<DataDictionary> late;
    std::thread ending([&late] {
        struct BuildsOnExit {
            std::optional<DataDictionary>* out;
            ~BuildsOnExit() {
                DataDictionary d;
                d.Reserve(3);
                for (int i = 0; i < 3; ++i) {
                    d.Set(static_cast<std::uint8_t>(i), std::int32_t{i});
                }
                *out = std::move(d);
            }
        };
        // Made before the thread's cache, so it is destroyed after it.
        thread_local BuildsOnExit buildsOnExit{&late};
        DataDictionary first;
        first.Set(0, std::int32_t{0});
    });
    ending.join();
    ASSERT_TRUE(late.has_value());
    // Empty this thread's cache of four-entry buffers, so the late one is the next one given out.
    std::vector<DataDictionary> held(200);
    for (DataDictionary& d : held) {
        d.Reserve(4);
    }
    late.reset();
    DataDictionary next;
    next.Reserve(4);
    for (int i = 0; i < 4; ++i) {
        next.Set(static_cast<std::uint8_t>(i), ValueFor(i));
    }
    ASSERT_EQ(next.Size(), 4u);
    EXPECT_EQ(*next.Find(3), ValueFor(3));
}

}  // namespace
}  // namespace BrasskeepServer
