#include "foundation/VelkSurfaceMemoryMappedData.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(VelkSurfaceMemoryMappedData, HandsOutRunsOfBlankRecords)
{
    VelkSurfaceMemoryMappedData<std::uint32_t> store(0x10000, 1, 0xFFFFFFFFu);
    EXPECT_EQ(store.recordsPerChunk(), 16384u);
    EXPECT_EQ(store.handOut(2048), 0u);
    EXPECT_EQ(store.handOut(2048), 2048u);
    EXPECT_EQ(store.count(), 4096u);
    store[5] = 7;
    // A run that needs growth keeps the records handed out before it.
    EXPECT_EQ(store.handOut(100000), 4096u);
    EXPECT_EQ(store[5], 7u);
    for (std::uint32_t index : {0u, 4095u, 4096u, 104095u}) EXPECT_EQ(store[index], 0xFFFFFFFFu) << index;

    // Indexing past the count hands out the records up to the index.
    store[104100] = 1;
    EXPECT_EQ(store.count(), 104101u);
    EXPECT_EQ(store[104099], 0xFFFFFFFFu);
    EXPECT_EQ(store.records().count(), 104101u);

    store.clear();
    EXPECT_EQ(store.count(), 0u);
    EXPECT_EQ(store.handOut(1), 0u);
    EXPECT_EQ(store[0], 0xFFFFFFFFu) << "a handed-out record is blank again";
}
