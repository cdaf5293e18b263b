#include "foundation/core/block_cache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <thread>

#include "foundation/serializer/class_info.h"
#include "foundation/serializer/data_dictionary.h"

#ifdef BK_BLOCK_CACHE_POISON
#include <sanitizer/lsan_interface.h>
#endif

namespace BrasskeepServer {
namespace {

#ifdef BK_BLOCK_CACHE_POISON
constexpr bool kPoisoned = true;
#else
constexpr bool kPoisoned = false;
#endif

// Sizes no other code caches, so that every block these tests take is theirs.
using Cache48 = BlockCache<48>;
using TinyCache = BlockCache<72, 1>;

void Write(void* block, std::size_t offset) {
    static_cast<volatile char*>(block)[offset] = 1;
}

char Read(const void* block, std::size_t offset) {
    return static_cast<const volatile char*>(block)[offset];
}

class BlockCacheDeathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!kPoisoned) {
            GTEST_SKIP() << "the cache poisons its blocks only under AddressSanitizer";
        }
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(BlockCacheDeathTest, EveryByteOfACachedBlockIsPoisoned) {
    // The link to the next free block sits in the first bytes; a stale pointer reads them first.
    for (const std::size_t offset : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{47}}) {
        SCOPED_TRACE(offset);
        EXPECT_DEATH(
            {
                void* block = Cache48::Take();
                Cache48::Give(block);
                static_cast<void>(Read(block, offset));
            },
            "use-after-poison");
    }
}

TEST_F(BlockCacheDeathTest, AnOverrunIntoABlocksSpareBytesIsCaught) {
    // Each user that rounds a size up to its cache's block, with the first byte past what it asked.
    struct Case {
        const char* user;
        void* (*take)();
        void (*give)(void*);
        std::size_t asked;
    };
    constexpr std::size_t kEntries = 3;  // in a block of four
    const Case cases[] = {
        {"cache", [] { return Cache48::Take(40); }, [](void* p) { Cache48::Give(p); }, 40},
        {"serializable object", [] { return Serializable::operator new(40); },
         [](void* p) { Serializable::operator delete(p, 40); }, 40},
        {"dictionary entries", [] { return data_dictionary_detail::AllocateEntries(kEntries); },
         [](void* p) { data_dictionary_detail::FreeEntries(p, kEntries); }, kEntries * sizeof(DataEntry)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Fresh from the heap, then again from the cache.
        for (int round = 0; round < 2; ++round) {
            EXPECT_DEATH(
                {
                    if (round == 1) {
                        c.give(c.take());
                    }
                    void* block = c.take();
                    std::memset(block, 0, c.asked);
                    Write(block, c.asked);
                },
                "use-after-poison");
        }
    }
}

// The leak checker skips poisoned bytes, so it once lost a cached list past its head and reported
// every other cached block as leaked (each fuzz target that finds a path did so at once).
#ifdef BK_BLOCK_CACHE_POISON
using Cache88 = BlockCache<88>;

// In a frame of its own, so that no pointer to the blocks stays on the checked stack.
[[gnu::noinline]] void CacheThreeBlocks() {
    void* blocks[3] = {Cache88::Take(), Cache88::Take(), Cache88::Take()};
    for (void* block : blocks) {
        Cache88::Give(block);
    }
    std::memset(static_cast<void*>(blocks), 0, sizeof blocks);
    asm volatile("" : : "r"(blocks) : "memory");
}
#endif

TEST(BlockCacheLeakTest, CachedBlocksStayReachable) {
#ifdef BK_BLOCK_CACHE_POISON
    CacheThreeBlocks();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    GTEST_SKIP() << "the cache poisons its blocks only under AddressSanitizer";
#endif
}

// The poisoning reports nothing that is allowed: a block asked for in part and then whole, a block
// that goes to the heap because the cache is full, and blocks freed with the thread's cache.
TEST(BlockCacheTest, BlocksAreWhollyUsableWhereverTheyGo) {
    void* part = Cache48::Take(20);
    std::memset(part, 1, 20);
    Cache48::Give(part);
    void* whole = Cache48::Take();
    std::memset(whole, 2, 48);
    EXPECT_EQ(Read(whole, 47), 2);
    Cache48::Give(whole);

    void* first = TinyCache::Take(10);
    void* second = TinyCache::Take(10);
    TinyCache::Give(first);
    TinyCache::Give(second);  // the cache holds one: this one goes to the heap
    void* again = TinyCache::Take();
    EXPECT_EQ(again, first);
    std::memset(again, 3, 72);
    TinyCache::Give(again);

    std::thread([] {
        for (const std::size_t asked : {std::size_t{3}, std::size_t{48}}) {
            Cache48::Give(Cache48::Take(asked));
        }
    }).join();
}

}  // namespace
}  // namespace BrasskeepServer
