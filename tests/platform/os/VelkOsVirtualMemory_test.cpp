/*
 * Checks the life of a memory reservation: address space is reserved, committed from its start,
 * used and released, with protection, moving and prefaulting in between. Sizes are chosen so that
 * a commit, protection or prefault ends inside a page, which shows how each call rounds. Where it
 * matters whether a page has been touched at all, the tests ask the kernel instead of reading the
 * memory, since a read would itself bring the page in.
 */
#include "platform/os/VelkOsVirtualMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t kMiB = 0x100000;

// mincore writes one byte per page, whose lowest bit tells whether the page is in memory. It needs
// an address on a page boundary; if the call fails, the page counts as not resident.
bool isResident(const unsigned char* page)
{
    unsigned char state = 0;
    return mincore(const_cast<unsigned char*>(page), 1, &state) == 0 && (state & 1);
}

} // namespace

TEST(VelkOsVirtualMemory, CommitsInPlaceInsideAReservationOnly)
{
    const std::uint64_t granularity = VelkOs::allocationGranularity();
    EXPECT_EQ(granularity, 0x10000u);
    auto* base = static_cast<unsigned char*>(VelkOs::reserveAddressSpace(4 * kMiB));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % granularity, 0u);

    ASSERT_TRUE(VelkOs::commit(base, kMiB));
    EXPECT_EQ(base[kMiB - 1], 0) << "fresh pages read as zero";
    std::memset(base, 0xAB, kMiB);
    // The range starts at base again and so includes the first MiB, already committed and filled;
    // only the part after it may read as zero.
    ASSERT_TRUE(VelkOs::commit(base, 4 * kMiB)) << "growing in place keeps the bytes";
    EXPECT_EQ(base[0], 0xAB);
    EXPECT_EQ(base[kMiB], 0);

    EXPECT_FALSE(VelkOs::commit(base, 4 * kMiB + 1)) << "never past the reservation's end";
    EXPECT_FALSE(VelkOs::commit(base + 4 * kMiB, 1));
    EXPECT_TRUE(VelkOs::releaseReservation(base));
    EXPECT_FALSE(VelkOs::releaseReservation(base)) << "a released reservation is gone";
    EXPECT_FALSE(VelkOs::commit(base, 1));
}

TEST(VelkOsVirtualMemory, LargeReservationsCanBeBackedByLargePages)
{
    constexpr std::uint64_t kLargePage = 2 * kMiB;
    auto* base = static_cast<unsigned char*>(VelkOs::reserveAddressSpace(8 * kMiB));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % kLargePage, 0u);
    // A single byte contains no whole large page, so this advice has nothing to act on and must do
    // no harm.
    VelkOs::adviseLargePages(base + 100, 1);

    // A commit covers whole large pages, so a page the protection would split never arises.
    ASSERT_TRUE(VelkOs::commit(base, 100));
    // Only 100 bytes were requested, but the commit was rounded up to the large page, so its last
    // byte can be written.
    base[kLargePage - 1] = 1;
    EXPECT_EQ(base[kLargePage - 1], 1);
    // The rounding stops at the reservation's end.
    ASSERT_TRUE(VelkOs::commit(base, 8 * kMiB - 1));
    base[8 * kMiB - 1] = 2;
    EXPECT_EQ(base[0], 0);
    EXPECT_FALSE(VelkOs::commit(base, 8 * kMiB + 1));
    EXPECT_TRUE(VelkOs::releaseReservation(base));

    // Advice on memory outside any reservation only touches whole pages inside the range.
    std::vector<unsigned char> heap(6 * kMiB, 3);
    // Neither end of the range is on a page boundary, and the second call covers less than a page;
    // the contents must survive both.
    VelkOs::adviseLargePages(heap.data() + 1, heap.size() - 2);
    VelkOs::adviseLargePages(heap.data(), 10);
    EXPECT_EQ(heap.front(), 3);
    EXPECT_EQ(heap.back(), 3);
}

TEST(VelkOsVirtualMemory, ReadOnlyPagesRejectWrites)
{
    // volatile keeps the compiler from dropping or merging the accesses, without which the
    // forbidden write might not happen. One byte is requested, yet byte 100 is usable because
    // whole pages are committed.
    auto* block = static_cast<volatile unsigned char*>(VelkOs::reserveAndCommit(1));
    ASSERT_NE(block, nullptr);
    block[100] = 7;
    ASSERT_TRUE(VelkOs::protect(const_cast<unsigned char*>(block), 1, VelkOs::PageAccess::kReadOnly));
    EXPECT_EQ(block[100], 7);
    // The fatal write runs in a child process, so the test itself carries on with its block
    // intact.
    EXPECT_DEATH(block[100] = 8, "");
    ASSERT_TRUE(VelkOs::protect(const_cast<unsigned char*>(block), 1, VelkOs::PageAccess::kReadWrite));
    block[100] = 9;
    EXPECT_EQ(block[100], 9);
    EXPECT_TRUE(VelkOs::releaseReservation(const_cast<unsigned char*>(block)));
}

TEST(VelkOsVirtualMemory, MovesKeptPagesToALargerReservationWithoutCopyingThem)
{
    auto* base = static_cast<unsigned char*>(VelkOs::reserveAddressSpace(8 * kMiB));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(VelkOs::commit(base, 8 * kMiB));
    base[0] = 11;
    base[5 * kMiB] = 12;

    // The first 6 of 8 MiB are kept and the new block spans 20 MiB. Both marked bytes, at 0 and 5
    // MiB, are within the kept part.
    auto* moved = static_cast<unsigned char*>(VelkOs::moveToNewReservation(base, 6 * kMiB, 20 * kMiB));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(moved) % (2 * kMiB), 0u);
    EXPECT_EQ(moved[0], 11);
    EXPECT_EQ(moved[5 * kMiB], 12);
    // This page was committed but not written or read before. Copying the kept range would have
    // touched it, and so would a read here, which is why its residency is asked for.
    EXPECT_FALSE(isResident(moved + 3 * kMiB)) << "an untouched page stays untouched: nothing was copied";
    moved[20 * kMiB - 1] = 13; // the whole new reservation is committed
    EXPECT_FALSE(VelkOs::commit(moved, 20 * kMiB + 1));
    EXPECT_FALSE(VelkOs::releaseReservation(base)) << "the old reservation is gone";

    auto* again = static_cast<unsigned char*>(VelkOs::moveToNewReservation(moved, 20 * kMiB, 30 * kMiB));
    ASSERT_NE(again, nullptr) << "a moved block moves again";
    EXPECT_EQ(again[5 * kMiB], 12);
    EXPECT_EQ(again[20 * kMiB - 1], 13);

    // The address is 64 KiB inside the reservation. This call and the next must fail before
    // anything is moved, as the marked byte confirms.
    EXPECT_EQ(VelkOs::moveToNewReservation(again + 0x10000, 1, 40 * kMiB), nullptr) << "not a reservation's start";
    EXPECT_EQ(VelkOs::moveToNewReservation(again, 31 * kMiB, 40 * kMiB), nullptr) << "more kept than it holds";
    EXPECT_EQ(again[5 * kMiB], 12) << "a refused move leaves the block";
    auto* fresh = static_cast<unsigned char*>(VelkOs::moveToNewReservation(again, 0, kMiB));
    ASSERT_NE(fresh, nullptr) << "keeping nothing gives a fresh reservation";
    fresh[kMiB - 1] = 1;
    // Even when nothing is kept, the old reservation is given up by the move.
    EXPECT_FALSE(VelkOs::releaseReservation(again));
    EXPECT_TRUE(VelkOs::releaseReservation(fresh));
}

TEST(VelkOsVirtualMemory, PrefaultsTheWholePagesOfARangeAndNothingAround)
{
    auto* base = static_cast<unsigned char*>(VelkOs::reserveAddressSpace(kMiB));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(VelkOs::commit(base, kMiB));
    // With pages of 4096 bytes the range covers bytes 100 to 20579. Pages 1 to 4 lie wholly in it,
    // while pages 0 and 5 are only partly covered. Committing alone brings no page in, so whatever
    // is resident afterwards comes from this call.
    VelkOs::prefaultForWriting(base + 100, 5 * 4096);
    EXPECT_FALSE(isResident(base)) << "the page the range starts inside is not whole";
    for (int page = 1; page < 5; ++page) EXPECT_TRUE(isResident(base + page * 4096)) << page;
    EXPECT_FALSE(isResident(base + 5 * 4096)) << "nor the one it ends inside";
    EXPECT_EQ(base[4096], 0) << "prefaulted memory reads as fresh";
    EXPECT_TRUE(VelkOs::releaseReservation(base));
}
