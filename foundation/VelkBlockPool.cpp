/*
 * Carves aligned pieces out of large buffers and takes them back. The chunks of a block lie end to
 * end, so a chunk's size leads to the header of the next one, while the free ones are also linked
 * in a list that is not sorted by address. Allocation searches the blocks from the first and adds
 * a block when none fits; freeing finds the owning block through the chunk header and joins free
 * neighbours. Bodies of free chunks are kept zeroed, which is why allocation itself clears
 * nothing.
 */
#include "foundation/VelkBlockPool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using ChunkHeader = VelkBlockPool::ChunkHeader;

constexpr std::uint16_t kInUse = 0x1;
constexpr std::uint64_t kHeaderBytes = sizeof(ChunkHeader);

unsigned char* bytesOf(ChunkHeader* chunk)
{
    return reinterpret_cast<unsigned char*>(chunk);
}

ChunkHeader* chunkAt(unsigned char* address)
{
    return reinterpret_cast<ChunkHeader*>(address);
}

} // namespace

std::unique_ptr<VelkBlockPool> VelkBlockPool::acquireBlock(std::uint64_t size)
{
    std::unique_ptr<VelkBlockPool> block(new (std::nothrow) VelkBlockPool());
    if (!block) return nullptr;
    const std::uint64_t bytes = (std::max(size, kMinBlockBytes) + kAlignment - 1) / kAlignment * kAlignment;
    block->m_buffer = static_cast<unsigned char*>(::operator new(bytes, std::align_val_t(kAlignment), std::nothrow));
    // Returning here destroys the half-built block, whose destructor skips the null buffer.
    if (!block->m_buffer) return nullptr;
    block->m_size = bytes;
    block->m_end = block->m_buffer + bytes;
    block->m_tag = kTag;
    // Needs size and tag set already, since both are copied into the first chunk header.
    resetBlock(*block);
    return block;
}

void VelkBlockPool::resetBlock(VelkBlockPool& block)
{
    // Wipes the headers too, so every piece handed out from this block becomes invalid; the links
    // to other blocks stay.
    std::memset(block.m_buffer, 0, block.m_size);
    ChunkHeader* whole = chunkAt(block.m_buffer);
    *whole = ChunkHeader{0, block.m_tag, block.m_size, &block, nullptr};
    block.m_freeChunks = whole;
    block.m_usedChunks = 0;
}

void VelkBlockPool::unlinkFree(ChunkHeader* chunk)
{
    for (ChunkHeader** link = &m_freeChunks; *link; link = &(*link)->nextFree) {
        if (*link == chunk) {
            *link = chunk->nextFree;
            chunk->nextFree = nullptr;
            return;
        }
    }
}

// Takes the first free chunk of at least need bytes, splitting off the rest when it can hold a
// header and 32 bytes; the rest takes the chunk's place in the free list.
VelkBlockPool::ChunkHeader* VelkBlockPool::takeFirstFit(std::uint64_t need, std::uint64_t bodyBytes)
{
    for (ChunkHeader** link = &m_freeChunks; *link; link = &(*link)->nextFree) {
        ChunkHeader* chunk = *link;
        if (chunk->size < need) continue;
        chunk->flags |= kInUse;
        ++m_usedChunks;
        // A request of 40 bytes has body 64 and need 96: a chunk of 160 bytes splits and leaves
        // 64, while one of 128 is handed out whole and keeps its size of 128.
        if (chunk->size >= bodyBytes + 3 * kHeaderBytes) {
            ChunkHeader* rest = chunkAt(bytesOf(chunk) + need);
            *rest = ChunkHeader{0, m_tag, chunk->size - need, this, chunk->nextFree};
            chunk->size = need;
            *link = rest;
        } else {
            *link = chunk->nextFree;
        }
        chunk->nextFree = nullptr;
        return chunk;
    }
    return nullptr;
}

void* VelkBlockPool::allocate(VelkBlockPool& first, std::uint64_t size)
{
    // The upper limit keeps the rounding and the added header from wrapping around to a small
    // size.
    if (size == 0 || size > UINT64_MAX - 2 * kAlignment) return nullptr;
    const std::uint64_t body = (size + kAlignment - 1) / kAlignment * kAlignment;
    const std::uint64_t need = body + kHeaderBytes;
    for (VelkBlockPool* block = &first; block; block = block->m_next)
        if (ChunkHeader* chunk = block->takeFirstFit(need, body)) return bytesOf(chunk) + kHeaderBytes;

    // New blocks go right after the first one, where the next search starts.
    std::unique_ptr<VelkBlockPool> fresh = acquireBlock(need);
    if (!fresh) return nullptr;
    VelkBlockPool* added = fresh.release();
    added->m_previous = &first;
    added->m_next = first.m_next;
    if (first.m_next) first.m_next->m_previous = added;
    first.m_next = added;
    // The new block is one free chunk of at least need bytes, so the search succeeds in it.
    for (VelkBlockPool* block = added; block; block = block->m_next)
        if (ChunkHeader* chunk = block->takeFirstFit(need, body)) return bytesOf(chunk) + kHeaderBytes;
    return nullptr;
}

void VelkBlockPool::free(void* memory, const VelkBlockPool& first)
{
    if (!memory) return;
    ChunkHeader* chunk = chunkAt(static_cast<unsigned char*>(memory) - kHeaderBytes);
    // A chunk that is already free is left alone: pushing it twice would corrupt the free list.
    if (!chunk->owner || chunk->tag != first.m_tag || !(chunk->flags & kInUse)) return;
    VelkBlockPool& owner = *chunk->owner;
    chunk->flags &= ~kInUse;
    --owner.m_usedChunks;
    chunk->nextFree = owner.m_freeChunks;
    owner.m_freeChunks = chunk;

    unsigned char* following = bytesOf(chunk) + chunk->size;
    // The end check comes first because no header follows the last chunk of the buffer.
    if (following < owner.m_end && !(chunkAt(following)->flags & kInUse)) {
        owner.unlinkFree(chunkAt(following));
        chunk->size += chunkAt(following)->size;
    }
    ChunkHeader* merged = chunk;
    // Headers do not point to the chunk before them, so the free list is searched for one that
    // ends where this one starts.
    for (ChunkHeader* before = chunk->nextFree; before; before = before->nextFree) {
        if (bytesOf(before) + before->size == bytesOf(chunk)) {
            // The freed chunk is still the head of the list, so this drops it; its space now
            // belongs to the lower neighbour, which keeps its own place.
            owner.m_freeChunks = chunk->nextFree;
            before->size += chunk->size;
            merged = before;
            break;
        }
    }
    // Also wipes headers swallowed by merging. The cost grows with the merged chunk, not with the
    // piece freed.
    std::memset(bytesOf(merged) + kHeaderBytes, 0, merged->size - kHeaderBytes);
}

void VelkBlockPool::freeBlockChain(VelkBlockPool& block)
{
    VelkBlockPool* next = block.m_next;
    while (next) {
        VelkBlockPool* after = next->m_next;
        next->m_next = nullptr; // its destructor must not walk the chain again
        delete next;
        next = after;
    }
    // Cleared fields let the destructor run after an explicit call without freeing the buffer
    // twice.
    if (block.m_buffer) ::operator delete(block.m_buffer, std::align_val_t(kAlignment));
    block.m_previous = nullptr;
    block.m_next = nullptr;
    block.m_size = 0;
    block.m_usedChunks = 0;
    block.m_buffer = nullptr;
    block.m_end = nullptr;
    block.m_freeChunks = nullptr;
    block.m_tag = 0;
}
