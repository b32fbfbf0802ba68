#pragma once

#include <cstdint>

// Reserved address space and its pages, the way the engine's storage expects them: a reservation
// is made without access, pages inside it are committed read-write in place, and the whole
// reservation is released at once. Reservations start on the allocation granularity.
namespace VelkOs {

enum class PageAccess { kReadOnly, kReadWrite };

// 64 KiB: reservations start on it and their sizes are rounded up to it.
std::uint64_t allocationGranularity();

// A new reservation of at least bytes without access; null on failure.
void* reserveAddressSpace(std::uint64_t bytes);
// A new reservation of at least bytes, committed read-write; null on failure.
void* reserveAndCommit(std::uint64_t bytes);
// Makes [address, address + bytes) read-write; false when the range does not lie inside one
// reservation (so a block never grows into memory it does not own).
bool commit(void* address, std::uint64_t bytes);
// Changes the access of [address, address + bytes) inside one reservation; false otherwise.
bool protect(void* address, std::uint64_t bytes, PageAccess access);
// Asks for large pages for memory that is read at random: the whole reservation holding address,
// or else the whole pages of [address, address + bytes) when that is 4 MiB or more. Only a hint;
// large reservations start on a large page and are committed in whole large pages, so that they
// can be backed by them.
void adviseLargePages(void* address, std::uint64_t bytes);
// Releases the whole reservation that starts at base; false when base starts none.
bool releaseReservation(void* base);
// Makes the process-wide table of reservations now. A static object made after this call may release
// reservations in its destructor, at exit or unload: the table is destroyed after it.
void prepareReservationTable();

} // namespace VelkOs
