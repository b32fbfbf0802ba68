#pragma once

#include <cstdint>

// One record chunk of a walk: count records of recordSize bytes from index first on.
class VelkManagedRecordArray;
struct VelkRecordChunk {
    const VelkManagedRecordArray* array;
    std::uint64_t recordSize;
    std::uint64_t count;
    std::uint64_t first;
};

// Fixed-size records in one contiguous block from the memory manager. Record i lives at
// data + i * recordSize; growth may move the block, so a record's address is valid only until the
// next growth. Records reached for the first time hold what the block holds (zero when fresh).
// Capacity doubles up to 0x800000 records and then grows by half; a growth that cannot be had
// throws std::bad_alloc and leaves the array unchanged. Index 0xFFFFFFFF is never a record.
class VelkManagedRecordArray {
public:
    VelkManagedRecordArray() = default;
    ~VelkManagedRecordArray() { release(); }
    VelkManagedRecordArray(const VelkManagedRecordArray&) = delete;
    VelkManagedRecordArray& operator=(const VelkManagedRecordArray&) = delete;

    // Empties the array and reserves initialChunks chunks of chunkBytes / recordSize records.
    void init(std::uint64_t recordSize, std::uint64_t chunkBytes, int initialChunks);
    // Returns the storage to the memory manager (writable again first); count and capacity 0.
    void release();
    // Makes the whole capacity writable or read-only; false, the array unchanged, on failure.
    bool setWriteEnabled(bool enable);
    bool isWriteEnabled() const { return m_writable; }
    // Records read at random in a large array: ask for large pages for the storage from now on.
    void setReadAtRandom(bool value) { m_readAtRandom = value; }

    // The record at index; an index at or past the count grows the array and makes the count
    // index + 1. This is how records are appended: index = count.
    unsigned char* at(std::uint32_t index)
    {
        if (index >= m_count) [[unlikely]]
            extendTo(index);
        return m_data + index * m_recordSize;
    }
    // at() for an array whose records are Ts: the address arithmetic uses the type's size.
    template <class T>
    T* recordAt(std::uint32_t index)
    {
        if (index >= m_count) [[unlikely]]
            extendTo(index);
        return reinterpret_cast<T*>(m_data) + index;
    }
    // Records [first, first + count) are about to be written whole: their memory is made resident in
    // one go rather than one page fault at a time. Only a hint; the records must be in use.
    void prefaultForWriting(std::uint64_t first, std::uint64_t count);
    // Grows the capacity to at least records (nothing when it already holds them).
    void reserve(std::uint64_t records);
    // The number of records in use; growing reserves, shrinking keeps the storage.
    void setCount(std::uint64_t records);

    // Writes the records in use to path; false when the file cannot be opened or written whole.
    bool saveToFile(const wchar_t* path) const;
    // Replaces the records by the whole records of the file at path (a trailing partial record
    // is ignored); false, the records kept, when the file cannot be opened or read whole.
    bool loadFromFile(const wchar_t* path);

    using ChunkCallback = bool (*)(const VelkRecordChunk& chunk, void* user);
    // Calls back once per chunk of recordsPerChunk records (the last one holds the rest), in index
    // order; false as soon as a callback returns false, true otherwise (also when empty).
    bool enumChunks(ChunkCallback callback, void* user) const;

    // The capacity that a growth from capacity to at least requested records asks for.
    static std::uint64_t grownCapacity(std::uint64_t capacity, std::uint64_t requested);

    unsigned char* data() { return m_data; }
    const unsigned char* data() const { return m_data; }
    std::uint64_t recordSize() const { return m_recordSize; }
    std::uint64_t recordsPerChunk() const { return m_recordsPerChunk; }
    std::uint64_t count() const { return m_count; }
    std::uint64_t capacity() const { return m_capacity; }

    void swap(VelkManagedRecordArray& other);

private:
    void extendTo(std::uint32_t index);

    unsigned char* m_data = nullptr;
    std::uint64_t m_recordSize = 0;
    std::uint64_t m_recordsPerChunk = 0;
    std::uint64_t m_count = 0;
    std::uint64_t m_capacity = 0;
    // Read-only storage is made writable before it is released: under the heap strategy it lives
    // in virtual memory, not on the heap.
    bool m_writable = true;
    // A property of the array, not of its storage: swap leaves it.
    bool m_readAtRandom = false;
};
