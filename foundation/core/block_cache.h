#pragma once
// BlockCache<Size>: a per-thread cache of freed heap blocks of one size, for records that are made
// and dropped in bursts (a message's dictionary entries, the steps of a path found). Taking and
// giving back is a list operation instead of a trip through the general heap.
//
// A block is a plain heap block of exactly Size bytes, whatever the cache's state, so it may be
// given back on any thread: it joins that thread's cache, or goes to the heap once the cache holds
// MaxCached blocks or the thread's cache is gone (objects dropped while the thread ends).
// CachedBlockAllocator<T> takes single objects from it, e.g. for std::allocate_shared.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace BrasskeepServer {

template <std::size_t Size, std::uint32_t MaxCached = 128>
class BlockCache {
    static_assert(Size >= sizeof(void*), "a free block holds the link to the next");

  public:
    static void* Take() {
        if (!tClosed) {
            Cache& cache = tCache;
            if (FreeBlock* block = cache.head) {
                cache.head = block->next;
                --cache.count;
                return block;
            }
        }
        return ::operator new(Size);
    }

    static void Give(void* block) noexcept {
        if (tClosed) {
            ::operator delete(block);
            return;
        }
        Cache& cache = tCache;
        if (cache.count == MaxCached) {
            ::operator delete(block);
            return;
        }
        cache.head = ::new (block) FreeBlock{cache.head};
        ++cache.count;
    }

  private:
    struct FreeBlock {
        FreeBlock* next;
    };

    struct Cache {
        FreeBlock* head = nullptr;
        std::uint32_t count = 0;

        Cache() = default;
        Cache(const Cache&) = delete;
        Cache& operator=(const Cache&) = delete;
        ~Cache() {
            while (head != nullptr) {
                ::operator delete(std::exchange(head, head->next));
            }
            tClosed = true;
        }
    };

    // Set once the thread's cache is gone: blocks taken or given after it use the heap directly.
    static inline thread_local bool tClosed = false;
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
