#pragma once
// BlockCache<Size>: a per-thread cache of freed heap blocks of one size, for records that are made
// and dropped in bursts (a message's dictionary entries, the steps of a path found). Taking and
// giving back is a list operation instead of a trip through the general heap.
//
// A block is a plain heap block of exactly Size bytes, whatever the cache's state, so it may be
// given back on any thread: it joins that thread's cache, or goes to the heap once the cache holds
// MaxCached blocks or the thread's cache is gone (objects dropped while the thread ends).
// CachedBlockAllocator<T> takes single objects from it, e.g. for std::allocate_shared. Under
// AddressSanitizer a cached block is poisoned whole, and a block in use past the bytes it was taken
// for, so a use after it was given back and an overrun past what was asked for are reported as
// they would be for a block of the heap's own. The leak checker reads no poisoned bytes, so it
// would lose the list past its head: the cache then also keeps its blocks in a plain array.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define BK_BLOCK_CACHE_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BK_BLOCK_CACHE_POISON 1
#endif
#endif
#ifdef BK_BLOCK_CACHE_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace BrasskeepServer {

namespace block_cache_detail {
#ifdef BK_BLOCK_CACHE_POISON
inline void Poison(void* p, std::size_t n) {
    ASAN_POISON_MEMORY_REGION(p, n);
}
inline void Unpoison(void* p, std::size_t n) {
    ASAN_UNPOISON_MEMORY_REGION(p, n);
}
#else
inline void Poison(void*, std::size_t) {}
inline void Unpoison(void*, std::size_t) {}
#endif
}  // namespace block_cache_detail

template <std::size_t Size, std::uint32_t MaxCached = 128>
class BlockCache {
    static_assert(Size >= sizeof(void*), "a free block holds the link to the next");

  public:
    // A block for `used` bytes of the Size (a size class rounds up to it).
    static void* Take(std::size_t used = Size) {
        Cache& cache = tCache;
        void* block;
        if (FreeBlock* head = cache.head) {
            block_cache_detail::Unpoison(head, Size);
            cache.head = head->next;
            --cache.count;
            block = head;
#ifdef BK_BLOCK_CACHE_POISON
            cache.reachable[cache.count] = nullptr;
#endif
        } else {
            block = ::operator new(Size);
        }
        block_cache_detail::Poison(static_cast<char*>(block) + used, Size - used);
        return block;
    }

    static void Give(void* block) noexcept {
        Cache& cache = tCache;
        block_cache_detail::Unpoison(block, Size);
        if (cache.closed || cache.count == MaxCached) {
            ::operator delete(block);
            return;
        }
        if (!cache.releasing) {
            Release();
        }
        cache.head = ::new (block) FreeBlock{cache.head};
#ifdef BK_BLOCK_CACHE_POISON
        cache.reachable[cache.count] = block;
#endif
        ++cache.count;
        block_cache_detail::Poison(block, Size);
    }

  private:
    struct FreeBlock {
        FreeBlock* next;
    };

    // Plain data, so that reaching it costs no check of its construction on every call.
    struct Cache {
        FreeBlock* head = nullptr;
        std::uint32_t count = 0;
        bool releasing = false;  // the thread's Releaser exists
        bool closed = false;     // the Releaser is gone: blocks given back go to the heap
#ifdef BK_BLOCK_CACHE_POISON
        void* reachable[MaxCached] = {};  // the list's blocks, in list order from the tail
#endif
    };

    // Frees the thread's blocks when the thread ends; made with the first block cached.
    struct Releaser {
        Releaser() = default;
        Releaser(const Releaser&) = delete;
        Releaser& operator=(const Releaser&) = delete;
        ~Releaser() {
            Cache& cache = tCache;
            while (FreeBlock* block = cache.head) {
                block_cache_detail::Unpoison(block, Size);
                cache.head = block->next;
                ::operator delete(block);
            }
#ifdef BK_BLOCK_CACHE_POISON
            std::fill(std::begin(cache.reachable), std::end(cache.reachable), nullptr);
#endif
            cache.count = 0;
            cache.closed = true;
        }
    };

    static void Release() {
        tCache.releasing = true;
        thread_local Releaser releaser;
    }

    static inline thread_local Cache tCache;
};

template <typename T>
struct CachedBlockAllocator {
    using value_type = T;

    CachedBlockAllocator() = default;
    template <typename U>
    CachedBlockAllocator(const CachedBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n != 1) {
            return static_cast<T*>(::operator new(n * sizeof(T)));
        }
        return static_cast<T*>(BlockCache<sizeof(T)>::Take());
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n != 1) {
            ::operator delete(p);
            return;
        }
        BlockCache<sizeof(T)>::Give(p);
    }
    friend bool operator==(CachedBlockAllocator, CachedBlockAllocator) { return true; }
};

}  // namespace BrasskeepServer
