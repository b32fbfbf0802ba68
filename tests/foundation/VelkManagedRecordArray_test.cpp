/*
 * Checks an array of fixed-size raw records kept in one run of memory and walked in chunks. init
 * sets the record size, the chunk size in bytes and the number of chunks to start with, and comes
 * before any other call. at() is both access and growth: an index past the count extends the count
 * and, if needed, the storage. The tests follow this through growth, chunk walks, saving and
 * loading, and write protection, and check that failed operations leave the records as they were.
 */
#include "foundation/VelkManagedRecordArray.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "VelkSurfaceFilename.h"

namespace {

// A temporary file that goes away with the test.
struct ScratchFile {
    // The destructor removes the file, so it is also gone when an ASSERT ends the test early.
    VelkSurfaceFilename path = VelkSurfaceFilename::TempFileName(L"velkrec");
    ~ScratchFile() { unlink(VelkSurfaceFilename::ToUtf8(path).c_str()); }
    std::string utf8() const { return VelkSurfaceFilename::ToUtf8(path); }
};

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fills count 32-byte records with bytes that depend on their position.
void fillRecords(VelkManagedRecordArray& records, std::uint32_t count, unsigned seed)
{
    // at() is called anew for each record because it extends the array and may move the storage,
    // which would leave an older pointer dangling. Since 31 is odd, the pattern repeats only after
    // 256 records.
    for (std::uint32_t index = 0; index < count; ++index) {
        unsigned char* record = records.at(index);
        for (int k = 0; k < 32; ++k) record[k] = static_cast<unsigned char>(index * 31 + k + seed);
    }
}

} // namespace

TEST(VelkManagedRecordArray, StoreCapacitiesFollowTheGrowthRule)
{
    VelkManagedRecordArray points;
    points.init(32, 0x10000, 128);
    // 0x10000 bytes hold 2,048 records of 32 bytes, and 128 chunks give 262,144. Records of 64
    // bytes halve both numbers.
    EXPECT_EQ(points.recordsPerChunk(), 2048u);
    EXPECT_EQ(points.capacity(), 262144u);
    EXPECT_EQ(points.count(), 0u);
    // The first index past the storage, so this one access has to double it.
    points.at(262144);
    EXPECT_EQ(points.capacity(), 524288u);

    VelkManagedRecordArray triangleData;
    triangleData.init(64, 0x10000, 128);
    EXPECT_EQ(triangleData.capacity(), 131072u);

    struct GrowthCase {
        std::uint64_t capacity, requested, want;
    };
    // Below 0x800000 records the capacity doubles, from there on it grows by half: 0x7FFFFF
    // becomes 0xFFFFFE, but 0x800000 becomes 0xC00000. A larger request wins, as 1000 does over 2
    // * 100.
    const GrowthCase cases[] = {
        {262144, 262145, 524288}, {0x7FFFFF, 0x800000, 0xFFFFFE},  {0x800000, 0x800001, 0xC00000}, {0, 5, 5},
        {100, 1000, 1000},        {0xC00000, 0xC00001, 0x1200000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VelkManagedRecordArray::grownCapacity(c.capacity, c.requested), c.want) << c.capacity;

    // Past 0x800000 records a real array grows by half.
    VelkManagedRecordArray bytes;
    bytes.init(1, 0x10000, 128);
    EXPECT_EQ(bytes.capacity(), 0x800000u);
    bytes.at(0x800000);
    EXPECT_EQ(bytes.capacity(), 0xC00000u);
}

TEST(VelkManagedRecordArray, GrowthKeepsRecordsAndRefusesCapacitiesNearTheIndexLimit)
{
    VelkManagedRecordArray records;
    records.init(32, 0x10000, 1);
    fillRecords(records, 5000, 7);
    // A copy, not a pointer, because the growth to 600,001 records may move the storage.
    const std::vector<unsigned char> before(records.data(), records.data() + 5000 * 32);
    records.at(600000);
    EXPECT_EQ(std::memcmp(records.data(), before.data(), before.size()), 0);
    EXPECT_EQ(records.at(599999)[5], 0) << "fresh records read as zero";

    VelkManagedRecordArray bytes;
    bytes.init(1, 0x10000, 1);
    bytes.at(9)[0] = 9;
    // The refusal has to come before anything is changed, as the count and the record are checked
    // afterwards.
    EXPECT_THROW(bytes.reserve(0xFFFFFFE0), std::bad_alloc);
    EXPECT_EQ(bytes.count(), 10u);
    EXPECT_EQ(bytes.at(9)[0], 9);
}

TEST(VelkManagedRecordArray, IndexingPastTheCountExtendsIt)
{
    VelkManagedRecordArray records;
    records.init(32, 0x10000, 1);
    records.at(0);
    EXPECT_EQ(records.count(), 1u);
    records.at(records.count());
    EXPECT_EQ(records.count(), 2u);
    // The count is 2, so this is index 12 and the count becomes 13; the skipped records now count
    // as well.
    records.at(records.count() + 10);
    EXPECT_EQ(records.count(), 13u);
    records.at(4);
    EXPECT_EQ(records.count(), 13u);
    records.setCount(0);
    EXPECT_EQ(records.count(), 0u);
    EXPECT_GT(records.capacity(), 0u) << "emptying keeps the storage";
}

TEST(VelkManagedRecordArray, ChunkWalksPartitionAnyCount)
{
    struct Walk {
        std::vector<VelkRecordChunk> chunks;
        std::size_t stopAfter = SIZE_MAX;
    };
    // The callback captures nothing and gets its state through the user pointer. Returning false
    // ends the walk, and enumChunks then returns false too.
    const auto collect = [](const VelkRecordChunk& chunk, void* user) {
        auto& walk = *static_cast<Walk*>(user);
        walk.chunks.push_back(chunk);
        return walk.chunks.size() < walk.stopAfter;
    };
    VelkManagedRecordArray records;
    records.init(32, 0x10000, 1);
    // The counts lie on and beside the chunk size of 2,048, with 6,144 as exactly three full
    // chunks.
    for (const std::uint32_t count : {0u, 1u, 2047u, 2048u, 2049u, 5000u, 6144u, 100000u}) {
        SCOPED_TRACE(count);
        records.setCount(count);
        Walk walk;
        EXPECT_TRUE(records.enumChunks(collect, &walk));
        std::uint64_t next = 0;
        for (const auto& chunk : walk.chunks) {
            EXPECT_EQ(chunk.first, next);
            // Each chunk is full except possibly the last: 5,000 records give 2,048, 2,048 and
            // 904.
            EXPECT_EQ(chunk.count, std::min<std::uint64_t>(2048, count - next));
            EXPECT_EQ(chunk.recordSize, 32u);
            EXPECT_EQ(chunk.array, &records);
            next += chunk.count;
        }
        EXPECT_EQ(next, count);
    }
    records.setCount(5000);
    Walk walk;
    EXPECT_TRUE(records.enumChunks(collect, &walk));
    ASSERT_EQ(walk.chunks.size(), 3u);
    EXPECT_EQ(walk.chunks[2].first, 4096u);
    EXPECT_EQ(walk.chunks[2].count, 904u);

    Walk stopped;
    stopped.stopAfter = 2;
    EXPECT_FALSE(records.enumChunks(collect, &stopped));
    EXPECT_EQ(stopped.chunks.size(), 2u);
}

TEST(VelkManagedRecordArray, SaveAndLoadRoundTripByteForByte)
{
    VelkManagedRecordArray saved;
    saved.init(32, 0x10000, 1);
    fillRecords(saved, 3000, 1);
    ScratchFile file;
    ASSERT_TRUE(saved.saveToFile(file.path));
    const std::string bytes = readBytes(file.utf8());
    // The file holds nothing but the records, without a header or padding: 96,000 bytes.
    ASSERT_EQ(bytes.size(), 3000u * 32);
    EXPECT_EQ(std::memcmp(bytes.data(), saved.data(), bytes.size()), 0);

    VelkManagedRecordArray loaded;
    loaded.init(32, 0x10000, 1);
    // Other records are put in first, so the load has to replace them and not append to them.
    fillRecords(loaded, 10, 99);
    ASSERT_TRUE(loaded.loadFromFile(file.path));
    ASSERT_EQ(loaded.count(), 3000u);
    EXPECT_EQ(std::memcmp(loaded.data(), saved.data(), bytes.size()), 0);

    // A trailing partial record is ignored.
    std::ofstream(file.utf8(), std::ios::binary | std::ios::trunc) << std::string(100, 'r');
    // The temporary stream is destroyed at the end of its statement, so the file is flushed and
    // closed before this load. Its 100 bytes make three records and leave 4 over.
    ASSERT_TRUE(loaded.loadFromFile(file.path));
    EXPECT_EQ(loaded.count(), 3u);
    EXPECT_EQ(loaded.at(2)[31], 'r');
}

TEST(VelkManagedRecordArray, FailedSaveOrLoadReportsFalseAndKeepsTheRecords)
{
    VelkManagedRecordArray records;
    records.init(32, 0x10000, 1);
    fillRecords(records, 500, 3);
    const std::vector<unsigned char> before(records.data(), records.data() + 500 * 32);
    const auto unchanged = [&] {
        return records.count() == 500 && std::memcmp(records.data(), before.data(), before.size()) == 0;
    };

    // On Linux this device opens normally and fails each write for lack of space, so the save has
    // to check the writing and not just the opening.
    EXPECT_FALSE(records.saveToFile(L"/dev/full")) << "a short write is a failure";
    EXPECT_FALSE(records.saveToFile(L"/no-such-dir/records.pnt"));
    EXPECT_FALSE(records.saveToFile(nullptr));

    EXPECT_FALSE(records.loadFromFile(L"/no-such-dir/records.pnt"));
    EXPECT_TRUE(unchanged());
    // Linux lets a directory be opened for reading and fails the read itself, so the old records
    // may not be given up once the file is open.
    EXPECT_FALSE(records.loadFromFile(L"/tmp")) << "a directory cannot be read as records";
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(records.loadFromFile(L""));
    EXPECT_TRUE(unchanged());
}

TEST(VelkManagedRecordArray, ReadOnlyStorageRejectsWritesUntilMadeWritable)
{
    VelkManagedRecordArray records;
    records.init(32, 0x10000, 1);
    records.at(3)[0] = 3;
    ASSERT_TRUE(records.setWriteEnabled(false));
    EXPECT_EQ(records.at(3)[0], 3);
    // The statement runs in a child process, so the record here still holds 3 afterwards.
    EXPECT_DEATH(records.at(3)[0] = 4, "");
    // Growth keeps the storage read-only.
    records.at(5000);
    // Index 5000 lies past the 2,048 records of the first storage. The protection has to carry
    // over to the larger one and cover records that did not exist when it was switched on.
    EXPECT_FALSE(records.isWriteEnabled());
    EXPECT_DEATH(records.at(4999)[0] = 4, "");
    ASSERT_TRUE(records.setWriteEnabled(true));
    records.at(3)[0] = 5;
    EXPECT_EQ(records.at(3)[0], 5);
}
