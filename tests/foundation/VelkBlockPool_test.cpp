/*
 * Checks a pool that cuts chunks out of blocks, with a 32-byte header in front of each piece
 * handed out. The first block comes from acquireBlock and further ones are linked behind it when a
 * request does not fit. Freeing zeroes a piece and joins it with free neighbours, so a block with
 * nothing in use is one free chunk again. The tests read headers and free lists directly to see
 * this.
 */
#include "foundation/VelkBlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>

namespace {

// The memory must come from a pool: the 32 bytes before it are read as its header, without a
// check.
const VelkBlockPool::ChunkHeader& headerOf(const void* memory)
{
    return *reinterpret_cast<const VelkBlockPool::ChunkHeader*>(static_cast<const unsigned char*>(memory) - 32);
}

bool isZero(const void* memory, std::size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(memory);
    for (std::size_t k = 0; k < bytes; ++k)
        if (p[k] != 0) return false;
    return true;
}

} // namespace

TEST(VelkBlockPool, ChunkSizesFollowTheRequest)
{
    const auto pool = VelkBlockPool::acquireBlock(0);
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->size(), 0x100000u);
    EXPECT_EQ(VelkBlockPool::allocate(*pool, 0), nullptr);

    void* one = VelkBlockPool::allocate(*pool, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(headerOf(one).size, 64u) << "32 header bytes and 32 body bytes";
    EXPECT_EQ(headerOf(one).tag, VelkBlockPool::kTag);
    EXPECT_EQ(pool->usedChunks(), 1u);

    // A request larger than a block gets a block of exactly its need, linked after the first.
    void* big = VelkBlockPool::allocate(*pool, 0x200000);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(pool->next(), nullptr);
    // The block is the request plus one header, 0x200000 + 32 bytes, so a single chunk fills it.
    EXPECT_EQ(pool->next()->size(), 0x200000u + 32);
    EXPECT_EQ(headerOf(big).owner, pool->next());
    EXPECT_EQ(pool->next()->freeChunks(), nullptr) << "the whole block was taken";
}

TEST(VelkBlockPool, FreeingNeighboursLeavesOneChunk)
{
    const auto pool = VelkBlockPool::acquireBlock(0);
    void* a = VelkBlockPool::allocate(*pool, 200);
    void* b = VelkBlockPool::allocate(*pool, 200);
    void* c = VelkBlockPool::allocate(*pool, 200);
    std::memset(a, 1, 200);
    std::memset(b, 2, 200);
    VelkBlockPool::free(a, *pool);
    VelkBlockPool::free(b, *pool);
    // a and b are one free chunk of their two sizes; c keeps the rest of the block apart.
    const auto* merged = pool->freeChunks();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(merged), static_cast<unsigned char*>(a) - 32);
    // 200 bytes round up to 224, the next multiple of 32, and the header makes 256; two such
    // chunks give 512. The zero check below covers 480 bytes, so the old header of b must be wiped
    // too.
    EXPECT_EQ(merged->size, 2u * (224 + 32));
    EXPECT_TRUE(isZero(a, merged->size - 32)) << "freed memory is zeroed";

    VelkBlockPool::free(c, *pool);
    VelkBlockPool::free(c, *pool); // a second free of the same piece changes nothing
    ASSERT_NE(pool->freeChunks(), nullptr);
    // c touches the merged chunk on one side and the unused rest on the other, so freeing it must
    // join both into one chunk of the block's full size.
    EXPECT_EQ(pool->freeChunks()->size, pool->size());
    EXPECT_EQ(pool->freeChunks()->nextFree, nullptr);
    EXPECT_EQ(pool->usedChunks(), 0u);
}

TEST(VelkBlockPool, RandomSequencesNeverOverlapAndStayAligned)
{
    std::mt19937 random(20240611);
    const auto pool = VelkBlockPool::acquireBlock(0);
    std::map<std::uintptr_t, std::size_t> live; // start -> bytes asked
    // Expects the piece to be in live already, as it finds the neighbours from its entry.
    // Comparing with the nearest two is enough, since the map is ordered by address.
    const auto checkAgainstNeighbours = [&](std::uintptr_t start, std::size_t bytes) {
        auto it = live.find(start);
        if (it != live.begin()) {
            const auto before = std::prev(it);
            ASSERT_LE(before->first + before->second, start) << "overlaps the piece before it";
        }
        if (const auto after = std::next(it); after != live.end()) {
            ASSERT_LE(start + bytes, after->first) << "overlaps the piece after it";
        }
    };
    for (int step = 0; step < 20000; ++step) {
        // About two steps in three allocate, so live pieces pile up, while one request in eight
        // may reach 300,000 bytes and forces further blocks.
        if (live.empty() || random() % 3 != 0) {
            const std::size_t bytes = random() % 8 == 0 ? 1 + random() % 300000 : 1 + random() % 400;
            void* memory = VelkBlockPool::allocate(*pool, bytes);
            ASSERT_NE(memory, nullptr);
            const auto start = reinterpret_cast<std::uintptr_t>(memory);
            ASSERT_EQ(start % 32, 0u) << "step " << step;
            ASSERT_TRUE(isZero(memory, bytes)) << "step " << step;
            ASSERT_TRUE(live.emplace(start, bytes).second);
            checkAgainstNeighbours(start, bytes);
            // The fill makes a reused piece fail the zero check if freeing did not clear it, and
            // it would destroy the header of any piece it ran into.
            std::memset(memory, 0xCD, bytes);
        } else {
            auto victim = live.begin();
            std::advance(victim, random() % live.size());
            // The first block is passed even for pieces that lie in a later one.
            VelkBlockPool::free(reinterpret_cast<void*>(victim->first), *pool);
            live.erase(victim);
        }
    }
    for (const auto& [start, bytes] : live) VelkBlockPool::free(reinterpret_cast<void*>(start), *pool);
    for (const VelkBlockPool* block = pool.get(); block; block = block->next()) {
        EXPECT_EQ(block->usedChunks(), 0u);
        ASSERT_NE(block->freeChunks(), nullptr);
        EXPECT_EQ(block->freeChunks()->size, block->size()) << "every block is whole again";
        // The first 32 bytes are left out because they hold the header of the one free chunk.
        EXPECT_TRUE(isZero(block->buffer() + 32, block->size() - 32));
    }
}
