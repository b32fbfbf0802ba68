/*
 * Checks how the memory manager fixes its allocation strategy, how a heap-backed record array
 * grows and turns read-only, and how a virtual block grows or moves. The first two tests hand a
 * lambda to a helper that runs it in a child process: it returns null on success or a text naming
 * the failed step, and the exit code carries that verdict back. The last test allocates in the
 * test process itself and relies on the virtual memory default standing there.
 */
#include "VelkSurfaceMemoryManager.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/VelkManagedRecordArray.h"

namespace {

// The strategy is fixed by the first allocation of the process, so each check runs in a process
// of its own, started afresh (not forked from this one), whatever ran before it here.
template <typename Check>
void runInFreshProcess(Check check)
{
    // This style re-executes the test program and repeats the test body up to the exit check, so
    // an allocation made before it would fix the strategy in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const char* failure = check();
            if (failure) std::fprintf(stderr, "%s\n", failure);
            std::exit(failure ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

TEST(VelkSurfaceMemoryManager, StrategyCanChangeOnlyBeforeTheFirstAllocation)
{
    runInFreshProcess([]() -> const char* {
        if (VelkSurfaceMemoryManager::allocationStrategy() != 1) return "virtual memory is the default";
        if (VelkSurfaceMemoryManager::setAllocationStrategy(2)) return "strategy 2 does not exist";
        if (!VelkSurfaceMemoryManager::setAllocationStrategy(0)) return "heap refused before any allocation";
        if (VelkSurfaceMemoryManager::allocationStrategy() != 0) return "heap not installed";
        VelkManagedRecordArray records;
        records.init(32, 0x10000, 1);
        if (VelkSurfaceMemoryManager::setAllocationStrategy(1)) return "strategy changed after an allocation";
        if (VelkSurfaceMemoryManager::allocationStrategy() != 0) return "strategy lost";
        return nullptr;
    });
}

TEST(VelkSurfaceMemoryManager, HeapStrategyGrowsExactlyAndSurvivesReadOnlyStorage)
{
    runInFreshProcess([]() -> const char* {
        if (!VelkSurfaceMemoryManager::setAllocationStrategy(0)) return "heap refused";
        VelkManagedRecordArray records;
        records.init(32, 0x10000, 128);
        // 128 chunks of 0x10000 bytes make 8 MiB, and 8388608 / 32 = 262144 records.
        if (records.capacity() != 262144) return "initial capacity";
        std::memset(records.at(262143), 0x5A, 32);
        // Index 262144 is one past the last record, so this access forces growth by another
        // 262144.
        records.at(262144);
        if (records.capacity() != 524288) return "capacity after growth";
        // Byte 31 ends the last old record, so a copy short by one byte shows here.
        if (records.at(262143)[31] != 0x5A) return "growth lost a record";
        // Read-only heap storage lives in virtual memory; it must come back and be released
        // without touching the heap.
        if (!records.setWriteEnabled(false) || records.isWriteEnabled()) return "cannot make read-only";
        if (records.at(262143)[0] != 0x5A) return "read-only copy differs";
        if (!records.setWriteEnabled(false)) return "read-only twice";
        if (!records.setWriteEnabled(true)) return "cannot make writable";
        if (!records.setWriteEnabled(true)) return "writable twice";
        records.at(0)[0] = 1;
        // Leaves the storage read-only so that release has to cope with that state.
        if (!records.setWriteEnabled(false)) return "cannot make read-only again";
        records.release();
        return nullptr;
    });
}

TEST(VelkSurfaceMemoryManager, VirtualBlocksGrowInPlaceUntilTheirReservationIsFull)
{
    std::uint64_t size = 100;
    auto* block = static_cast<unsigned char*>(VelkSurfaceMemoryManager::allocate(nullptr, 0, size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0x10000u) << "rounded up to the allocation granularity";
    block[0] = 42;
    size = 0x3000000;
    EXPECT_EQ(VelkSurfaceMemoryManager::allocate(block, 1, size), block) << "48 MiB fits the 64 MiB reservation";
    size = 0x5000000;
    auto* moved = static_cast<unsigned char*>(VelkSurfaceMemoryManager::allocate(block, 0x3000000, size));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, block);
    EXPECT_EQ(moved[0], 42) << "the bytes in use move along";
    unsigned char state = 1;
    // Offset 32 MiB lies within the 48 MiB declared in use but was never written, so its page must
    // not be resident after the move.
    ASSERT_EQ(mincore(moved + 0x2000000, 1, &state), 0);
    EXPECT_EQ(state & 1, 0) << "their pages move, untouched ones stay so: old and new never both take memory";
    moved[0x5000000 - 1] = 1;
    EXPECT_TRUE(VelkSurfaceMemoryManager::release(moved));
}
