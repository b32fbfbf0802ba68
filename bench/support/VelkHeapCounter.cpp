/*
 * Replaces the program's global operator new and delete so that heap use can be measured. Every
 * form shown goes through allocate or release, which update a running total and a peak only while
 * a counter object is open. These totals are global and atomic, so blocks from all threads are
 * counted together.
 */
#include "bench/support/VelkHeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<std::int64_t> gCurrent{0};
std::atomic<std::int64_t> gPeak{0};

void noteAllocated(void* block)
{
    if (!block || !gCounting.load(std::memory_order_relaxed)) return;
    // The usable size can exceed the requested one; release reads the same measure, so a block
    // adds and subtracts equal amounts.
    const auto bytes = static_cast<std::int64_t>(malloc_usable_size(block));
    const std::int64_t now = gCurrent.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::int64_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak. With now 300 and peak 200, if another thread stores 350
    // first, the loop sees 350 and stops.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void noteReleased(void* block)
{
    if (!block || !gCounting.load(std::memory_order_relaxed)) return;
    gCurrent.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
}

void* allocate(std::size_t size)
{
    // malloc(0) may return null, which would be mistaken for exhausted memory.
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    noteAllocated(block);
    return block;
}

void release(void* block) noexcept
{
    // The size has to be read before the block is freed.
    noteReleased(block);
    std::free(block);
}

} // namespace

VelkHeapCounter::VelkHeapCounter()
{
    // Both totals are cleared before counting is switched on, so nothing counted is wiped.
    gCurrent.store(0);
    gPeak.store(0);
    gCounting.store(true);
}

VelkHeapCounter::~VelkHeapCounter()
{
    gCounting.store(false);
}

std::int64_t VelkHeapCounter::current() const
{
    return gCurrent.load();
}

std::int64_t VelkHeapCounter::peak() const
{
    return gPeak.load();
}

// The program's allocation functions, counted while a counter is open.
void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept
{
    release(block);
}
void operator delete[](void* block) noexcept
{
    release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}
