// Counts the allocations of each thread of the benchmark binary it is linked into, so a benchmark
// can check that a path meant to be allocation-free is, and report allocations per item. One
// thread-local increment per allocation, paid by every contender alike.

#include <cstdlib>
#include <new>

#include "bench/bench_support.h"

namespace {
thread_local std::uint64_t tAllocations = 0;
}  // namespace

std::uint64_t BenchSupport::Allocations() {
    return tAllocations;
}

void* operator new(std::size_t size) {
    ++tAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
