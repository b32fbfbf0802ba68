#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/VelkManagedRecordArray.h"

// A store of T records over a managed record array, with its own count of records handed out and
// a blank record that every record gets when it is first reached. Copies of T are bytewise.
template <typename T>
class VelkSurfaceMemoryMappedData {
    static_assert(std::is_trivially_copyable_v<T>, "records are moved bytewise by the record array");

public:
    VelkSurfaceMemoryMappedData(std::uint64_t chunkBytes, int initialChunks, const T& blank = T())
        : m_blank(blank), m_chunkBytes(chunkBytes), m_recordsPerChunk(chunkBytes / sizeof(T))
    {
        m_array.init(sizeof(T), chunkBytes, initialChunks);
    }
    virtual ~VelkSurfaceMemoryMappedData() { m_array.release(); }
    VelkSurfaceMemoryMappedData(const VelkSurfaceMemoryMappedData&) = delete;
    VelkSurfaceMemoryMappedData& operator=(const VelkSurfaceMemoryMappedData&) = delete;

    std::uint32_t count() const { return m_count; }
    const T& blank() const { return m_blank; }

    // The record at index; an index at or past the count hands out the records up to it.
    T& operator[](std::uint32_t index)
    {
        if (index >= m_count) handOut(index + 1 - m_count);
        return *reinterpret_cast<T*>(m_array.at(index));
    }
    const T& operator[](std::uint32_t index) const
    {
        return *reinterpret_cast<const T*>(m_array.data() + std::uint64_t{index} * sizeof(T));
    }

    // Hands out n more records set to the blank record; returns the first one's index.
    std::uint32_t handOut(std::uint32_t n)
    {
        const std::uint32_t first = m_count;
        if (n == 0) return first;
        m_array.reserve(std::uint64_t{first} + n);
        for (std::uint32_t k = 0; k < n; ++k) *reinterpret_cast<T*>(m_array.at(first + k)) = m_blank;
        m_count = first + n;
        return first;
    }

    // Forgets the records handed out; the storage stays.
    void clear()
    {
        m_count = 0;
        m_array.setCount(0);
    }

    VelkManagedRecordArray& records() { return m_array; }
    const VelkManagedRecordArray& records() const { return m_array; }
    std::uint64_t chunkBytes() const { return m_chunkBytes; }
    std::uint64_t recordSize() const { return sizeof(T); }
    std::uint64_t recordsPerChunk() const { return m_recordsPerChunk; }

private:
    std::uint32_t m_count = 0;
    T m_blank;
    VelkManagedRecordArray m_array;
    std::uint64_t m_chunkBytes;
    std::uint64_t m_recordsPerChunk;
};
