/*
 * Replaces the unaligned forms of global operator new and delete so that blocks are counted by
 * their usable size when taken and given back. The new forms share one helper and the delete forms
 * another, and both helpers work on the same two atomics: the bytes in use and the highest total
 * since the last reset.
 */
#include "heap_peak.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> gInUse{0};
std::atomic<std::size_t> gPeak{0};

void* counted(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    // The allocator's own block size is counted, because it can be read again from the pointer
    // alone at delete.
    const std::size_t bytes = malloc_usable_size(p);
    const std::size_t now = gInUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::size_t seen = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once this total is stored or another
    // thread has stored one at least as high.
    while (now > seen && !gPeak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return p;
}

void uncounted(void* p) noexcept
{
    if (!p)
        return;
    gInUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

} // namespace

namespace heappeak {

std::size_t inUse() { return gInUse.load(); }
void resetPeak() { gPeak.store(gInUse.load()); }
std::size_t peak() { return gPeak.load(); }

} // namespace heappeak

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { uncounted(p); }
