#include "VelkSurfaceMemoryManager.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/os/VelkOsVirtualMemory.h"

namespace {

// A new block below this size gets a reservation of its own this large, to grow into in place.
constexpr std::uint64_t kReservationBytes = 0x4000000;

static_assert(alignof(std::max_align_t) >= 16, "heap blocks must be 16-byte aligned");

struct StrategyOps {
    void* (*allocate)(void* block, std::uint64_t bytesInUse, std::uint64_t& size);
    bool (*release)(void* block);
    void* (*disableWrite)(void* block, std::uint64_t size);
    void* (*enableWrite)(void* block, std::uint64_t size);
};

std::uint64_t roundUp(std::uint64_t bytes, std::uint64_t granularity)
{
    return (bytes + granularity - 1) / granularity * granularity;
}

void* virtualAllocate(void* block, std::uint64_t bytesInUse, std::uint64_t& size)
{
    const std::uint64_t rounded = roundUp(size, VelkOs::allocationGranularity());
    void* fresh = nullptr;
    void* base = block;
    if (!block && rounded < kReservationBytes) base = fresh = VelkOs::reserveAddressSpace(kReservationBytes);

    void* result = nullptr;
    if (base) {
        if (VelkOs::commit(base, rounded)) result = base;
    } else {
        result = VelkOs::reserveAndCommit(rounded);
    }
    if (!result && block) {
        // The block outgrew its reservation: its pages move to a larger one, so that the old and the
        // new storage never take memory side by side.
        result = VelkOs::moveToNewReservation(block, bytesInUse, rounded);
    }
    if (!result) {
        // No reservation could be had, or the pages could not move: copy the bytes to a new place.
        result = VelkOs::reserveAndCommit(rounded);
        if (!result) {
            if (fresh) VelkOs::releaseReservation(fresh);
            return nullptr;
        }
        if (block) {
            std::memcpy(result, block, bytesInUse);
            VelkOs::releaseReservation(block);
        } else if (fresh) {
            VelkOs::releaseReservation(fresh);
        }
    }
    size = rounded;
    return result;
}

bool virtualRelease(void* block)
{
    return VelkOs::releaseReservation(block);
}

void* virtualDisableWrite(void* block, std::uint64_t size)
{
    return VelkOs::protect(block, size, VelkOs::PageAccess::kReadOnly) ? block : nullptr;
}

void* virtualEnableWrite(void* block, std::uint64_t size)
{
    return VelkOs::protect(block, size, VelkOs::PageAccess::kReadWrite) ? block : nullptr;
}

// The heap's blocks keep their size; bytesInUse is not needed by realloc.
void* heapAllocate(void* block, std::uint64_t, std::uint64_t& size)
{
    return std::realloc(block, size);
}

bool heapRelease(void* block)
{
    std::free(block);
    return true;
}

// Heap memory cannot be protected, so a read-only block lives in virtual memory until it is made
// writable again.
void* heapDisableWrite(void* block, std::uint64_t size)
{
    void* region = VelkOs::reserveAndCommit(size);
    if (!region) return nullptr;
    std::memcpy(region, block, size);
    if (!VelkOs::protect(region, size, VelkOs::PageAccess::kReadOnly)) {
        VelkOs::releaseReservation(region);
        return nullptr;
    }
    std::free(block);
    return region;
}

void* heapEnableWrite(void* region, std::uint64_t size)
{
    void* block = std::malloc(size);
    if (!block) return nullptr;
    std::memcpy(block, region, size);
    VelkOs::releaseReservation(region);
    return block;
}

constexpr StrategyOps kHeapOps{heapAllocate, heapRelease, heapDisableWrite, heapEnableWrite};
constexpr StrategyOps kVirtualOps{virtualAllocate, virtualRelease, virtualDisableWrite, virtualEnableWrite};

std::atomic<const StrategyOps*> g_ops{&kVirtualOps};
std::atomic<bool> g_allocated{false};

} // namespace

bool VelkSurfaceMemoryManager::setAllocationStrategy(int strategy)
{
    if (g_allocated.load()) return false;
    if (strategy == kHeap) {
        g_ops.store(&kHeapOps);
        return true;
    }
    if (strategy == kVirtualMemory) {
        g_ops.store(&kVirtualOps);
        return true;
    }
    return false;
}

int VelkSurfaceMemoryManager::allocationStrategy()
{
    return g_ops.load() == &kVirtualOps ? kVirtualMemory : kHeap;
}

void* VelkSurfaceMemoryManager::allocate(void* block, std::uint64_t bytesInUse, std::uint64_t& size)
{
    g_allocated.store(true);
    return g_ops.load()->allocate(block, bytesInUse, size);
}

bool VelkSurfaceMemoryManager::release(void* block)
{
    return g_ops.load()->release(block);
}

void* VelkSurfaceMemoryManager::disableWrite(void* block, std::uint64_t size)
{
    return g_ops.load()->disableWrite(block, size);
}

void* VelkSurfaceMemoryManager::enableWrite(void* block, std::uint64_t size)
{
    return g_ops.load()->enableWrite(block, size);
}
