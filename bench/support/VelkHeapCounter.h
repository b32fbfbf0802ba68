#pragma once

#include <cstdint>

// Counts the bytes of the program's heap blocks (operator new and delete) while a scope is open, so
// that a benchmark can report the peak its operation took above the start.
class VelkHeapCounter {
public:
    // Starts counting from zero; scopes do not nest.
    VelkHeapCounter();
    ~VelkHeapCounter();
    VelkHeapCounter(const VelkHeapCounter&) = delete;
    VelkHeapCounter& operator=(const VelkHeapCounter&) = delete;

    // Bytes now in use and the highest value, both relative to the start (now may be negative).
    std::int64_t current() const;
    std::int64_t peak() const;
};
