#pragma once

#include <cstdint>

#include "VelkSurfaceExport.h"

// The process-wide allocator of every surface's bulk storage. Two strategies: 0 takes 16-byte
// aligned blocks from the heap, 1 (the default) reserves virtual memory so that a block grows in
// place inside its reservation. The strategy is fixed by the first allocation. Process-wide and
// unguarded: choose the strategy before concurrent use.
class VELK_EXPORT VelkSurfaceMemoryManager {
public:
    enum Strategy : int { kHeap = 0, kVirtualMemory = 1 };

    // Installs strategy 0 or 1; false for any other value and once anything was allocated.
    static bool setAllocationStrategy(int strategy);
    // 1 while the virtual-memory strategy is installed, else 0.
    static int allocationStrategy();

    // A new block (block null) or block grown or moved to size bytes, keeping its first bytesInUse
    // bytes; size returns the bytes obtained. Null on failure, the old block then untouched.
    static void* allocate(void* block, std::uint64_t bytesInUse, std::uint64_t& size);
    // Frees a block of allocate; true on success.
    static bool release(void* block);
    // The first size bytes of the block made read-only, possibly at a new address; null on failure.
    static void* disableWrite(void* block, std::uint64_t size);
    // The block made writable again, possibly at a new address; null on failure.
    static void* enableWrite(void* block, std::uint64_t size);
};
