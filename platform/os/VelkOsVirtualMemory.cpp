#include "platform/os/VelkOsVirtualMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

namespace VelkOs {
namespace {

constexpr std::uint64_t kGranularity = 0x10000;
constexpr std::uint64_t kLargePageHint = 0x400000;
constexpr std::uint64_t kLargePage = 0x200000;

// munmap needs the length that the reservation had, so every reservation is remembered by its
// start. Storage of different surfaces may be reserved from different threads.
struct ReservationTable {
    std::mutex mutex;
    std::map<std::uintptr_t, std::uint64_t> bytesByBase;
};

ReservationTable& reservations()
{
    static ReservationTable table;
    return table;
}

std::uint64_t roundUpToGranularity(std::uint64_t bytes)
{
    return (bytes + kGranularity - 1) & ~(kGranularity - 1);
}

// Maps one alignment more than asked and trims both ends, so that the start is aligned: to the
// granularity, and a reservation that gets large pages to the large-page size.
void* mapAligned(std::uint64_t bytes, int protection)
{
    if (bytes == 0 || bytes > UINT64_MAX - 2 * kLargePage) return nullptr;
    const std::uint64_t rounded = roundUpToGranularity(bytes);
    const std::uint64_t alignment = rounded >= kLargePageHint ? kLargePage : kGranularity;
    const std::uint64_t mapped = rounded + alignment;
    void* raw = mmap(nullptr, mapped, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t base = (start + alignment - 1) & ~(alignment - 1);
    if (base > start) munmap(raw, base - start);
    const std::uintptr_t tail = start + mapped - (base + rounded);
    if (tail > 0) munmap(reinterpret_cast<void*>(base + rounded), tail);


    auto& table = reservations();
    const std::lock_guard lock(table.mutex);
    table.bytesByBase[base] = rounded;
    return reinterpret_cast<void*>(base);
}

// The bytes from address to the end of the recorded reservation that holds it; 0 when none does.
std::uint64_t bytesLeftInReservation(const void* address, std::uint64_t* reservationBytes = nullptr)
{
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    auto& table = reservations();
    const std::lock_guard lock(table.mutex);
    auto it = table.bytesByBase.upper_bound(start);
    if (it == table.bytesByBase.begin()) return 0;
    --it;
    const std::uint64_t offset = start - it->first;
    if (offset >= it->second) return 0;
    if (reservationBytes) *reservationBytes = it->second;
    return it->second - offset;
}

// True when [address, address + bytes) lies inside one recorded reservation.
bool insideOneReservation(const void* address, std::uint64_t bytes)
{
    return bytes <= bytesLeftInReservation(address);
}

bool changeAccess(void* address, std::uint64_t bytes, int protection)
{
    if (bytes == 0 || !insideOneReservation(address, bytes)) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    // mprotect works on whole pages; the pages touched all belong to the reservation.
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t first = start & ~(kPage - 1);
    return mprotect(reinterpret_cast<void*>(first), start + bytes - first, protection) == 0;
}

} // namespace

std::uint64_t allocationGranularity()
{
    return kGranularity;
}

void* reserveAddressSpace(std::uint64_t bytes)
{
    return mapAligned(bytes, PROT_NONE);
}

void* reserveAndCommit(std::uint64_t bytes)
{
    return mapAligned(bytes, PROT_READ | PROT_WRITE);
}

bool commit(void* address, std::uint64_t bytes)
{
    // In a reservation that gets large pages, whole large pages are committed: a page the
    // protection splits can only be backed by small ones, and a growing record array would get
    // small pages for all its early part.
    std::uint64_t reservation = 0;
    const std::uint64_t left = bytesLeftInReservation(address, &reservation);
    if (bytes > 0 && bytes <= left && reservation >= kLargePageHint) {
        const auto end = reinterpret_cast<std::uintptr_t>(address) + bytes;
        const std::uint64_t toPageEnd = ((end + kLargePage - 1) & ~(kLargePage - 1)) - end;
        bytes += std::min(toPageEnd, left - bytes);
    }
    return changeAccess(address, bytes, PROT_READ | PROT_WRITE);
}

bool protect(void* address, std::uint64_t bytes, PageAccess access)
{
    return changeAccess(address, bytes, access == PageAccess::kReadOnly ? PROT_READ : PROT_READ | PROT_WRITE);
}

void adviseLargePages(void* address, std::uint64_t bytes)
{
    auto start = reinterpret_cast<std::uintptr_t>(address);
    std::uint64_t reservation = 0;
    const std::uint64_t left = bytesLeftInReservation(address, &reservation);
    if (left > 0) {
        // The whole reservation, so that the block keeps the advice as it grows in place.
        start = start + left - reservation;
        bytes = reservation;
    } else {
        // Heap memory: only the whole pages inside a range that could hold large pages at all.
        if (bytes < kLargePageHint) return;
        constexpr std::uintptr_t kPage = 4096;
        const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
        if (end <= first) return;
        start = first;
        bytes = end - first;
    }
    madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
}

bool releaseReservation(void* base)
{
    std::uint64_t bytes = 0;
    {
        auto& table = reservations();
        const std::lock_guard lock(table.mutex);
        const auto it = table.bytesByBase.find(reinterpret_cast<std::uintptr_t>(base));
        if (it == table.bytesByBase.end()) return false;
        bytes = it->second;
        table.bytesByBase.erase(it);
    }
    return munmap(base, bytes) == 0;
}

void prepareReservationTable()
{
    reservations();
}

} // namespace VelkOs
