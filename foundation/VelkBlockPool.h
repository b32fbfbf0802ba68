#pragma once

#include <cstdint>
#include <memory>

// Small 32-byte aligned pieces of large blocks, for many fixed-size nodes (the point quadtree's).
// A pool is a chain of blocks whose first block is the pool's handle; every piece is preceded by a
// 32-byte chunk header inside its block's buffer. Allocation is first fit over the chain, freeing
// merges a chunk with its free neighbours. Memory handed out reads as zero. One thread at a time.
class VelkBlockPool {
public:
    static constexpr std::uint64_t kMinBlockBytes = 0x100000;
    static constexpr std::uint64_t kAlignment = 32;
    static constexpr std::uint16_t kTag = 0x7FF5;

    struct ChunkHeader {
        std::uint16_t flags; // bit 0: in use
        std::uint16_t tag;
        std::uint64_t size; // bytes including this header
        VelkBlockPool* owner;
        ChunkHeader* nextFree;
    };
    static_assert(sizeof(ChunkHeader) == kAlignment);

    // A new block with a zeroed buffer of max(size, 1 MiB) bytes as one free chunk; null when the
    // buffer cannot be had. As a pool's first block, destroying it frees the whole chain.
    static std::unique_ptr<VelkBlockPool> acquireBlock(std::uint64_t size);
    // Zeroes the buffer and makes it one free chunk.
    static void resetBlock(VelkBlockPool& block);
    // size bytes, 32-byte aligned, from the pool whose first block is first; null for size 0 or
    // when a new block cannot be had.
    static void* allocate(VelkBlockPool& first, std::uint64_t size);
    // Returns memory of allocate to its block; nothing for null, for memory not of this pool's
    // kind and for a piece that is already free.
    static void free(void* memory, const VelkBlockPool& first);
    // Releases the blocks after this one and this block's buffer, and clears its fields.
    static void freeBlockChain(VelkBlockPool& block);

    ~VelkBlockPool() { freeBlockChain(*this); }
    VelkBlockPool(const VelkBlockPool&) = delete;
    VelkBlockPool& operator=(const VelkBlockPool&) = delete;

    VelkBlockPool* next() const { return m_next; }
    std::uint64_t size() const { return m_size; }
    std::uint32_t usedChunks() const { return m_usedChunks; }
    const unsigned char* buffer() const { return m_buffer; }
    const ChunkHeader* freeChunks() const { return m_freeChunks; }

private:
    VelkBlockPool() = default;
    ChunkHeader* takeFirstFit(std::uint64_t need, std::uint64_t bodyBytes);
    void unlinkFree(ChunkHeader* chunk);

    VelkBlockPool* m_previous = nullptr;
    VelkBlockPool* m_next = nullptr;
    std::uint64_t m_size = 0;
    std::uint32_t m_usedChunks = 0;
    unsigned char* m_buffer = nullptr;
    unsigned char* m_end = nullptr;
    ChunkHeader* m_freeChunks = nullptr;
    std::uint16_t m_tag = 0;
};
