/*
 * Feeds damaged copies of a good grid stream to both readers and expects each to be refused with
 * the target left unchanged. The file form starts with 40 bytes of current geometry and the
 * callback form is the same bytes without them, so one damaged file usually serves for both. A
 * grid is compared before and after by serialising it again, which covers its points and its
 * snapshot. The process's peak memory is watched as well, so that a huge count in a stream can't
 * cause a huge allocation before it is refused.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "VelkSurfaceGrid.h"
#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkGridFixtures.h"
#include "support/VelkGridMemoryStream.h"
#include "support/VelkScopedTempDir.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Bytes = std::vector<unsigned char>;

// Offsets in the file of the subdivided cell (see subdividedCellFile); the callback form is the
// same without the 40 bytes of current geometry in front.
constexpr std::size_t kCurrentGeometry = 0, kMagic = 40, kConstruction = 45, kNumCols = 105, kColBase = 109,
                      kNumRows = 113, kRowBase = 117, kNumPoints = 137, kNumCells = 141, kFirstRows = 145,
                      kCumulative = 153, kRecords = 165, kMidpointCount = 229, kMidpoint = 233, kSideCount = 281,
                      kSides = 285;
// Positions inside one 16-byte node record: the elevation fills bytes 0 to 7, the flags start at 8
// and the link at 12. The high word is the upper half of a little-endian double, holding sign and
// exponent, so flipping bits there is enough to reach an infinity or NaN.
constexpr std::size_t kLink = 12, kFlags = 8, kHighWord = 4;

struct Corruption {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint32_t>> flips; // a u32 at the offset, xor the mask
};

// The masks are relative to the good value, so they only mean something for this one file. With
// two columns of two rows the running counts are 0, 2, 4: xor 0x1 on the second gives 3, a span of
// three rows, and xor 0x100 on the last gives 260 records. A link of 0xFFFFFFFF is no link, so
// flipping all its bits turns it into index 0, the single midpoint. An entry that touches the
// leading 40 bytes must list that flip first, because the test looks at the first offset only.
const Corruption kCorruptions[] = {
    {"magic", {{kMagic, 0x1}}},
    {"current geometry not finite", {{kCurrentGeometry + kHighWord, 0x7FF00000}}},
    {"construction geometry not finite", {{kConstruction + kHighWord, 0x7FF80000}}},
    {"negative column count", {{kNumCols, 0x80000000}}},
    {"column count past the limit", {{kNumCols, 0x40000000}}},
    {"negative row count", {{kNumRows, 0x80000000}}},
    {"row count past the limit", {{kNumRows, 0x01000000}}},
    {"column base out of the index range", {{kColBase, 0x80000000}}},
    {"rectangle past the end of the index range", {{kColBase, 0x7FFFFFFF}}},
    {"row base out of the index range", {{kRowBase, 0x80000000}}},
    {"spans below the rectangle", {{kRowBase, 0x1}}},
    {"negative point count", {{kNumPoints, 0x80000000}}},
    {"negative cell count", {{kNumCells, 0x80000000}}},
    {"span above the rectangle", {{kFirstRows, 0x1}}},
    {"span far away", {{kFirstRows + 4, 0x10000000}}},
    {"running count not starting at 0", {{kCumulative, 0x1}}},
    {"running count falling", {{kCumulative + 4, 0x80000000}}},
    {"span longer than the rectangle", {{kCumulative + 4, 0x1}}},
    {"running total past the file", {{kCumulative + 8, 0x100}}},
    {"node without its kind bit", {{kRecords + kFlags, Record::kRegularPoint}}},
    {"node with a second kind bit", {{kRecords + 16 + kFlags, Record::kSidePoint}}},
    {"node with elevation NaN", {{kRecords + kHighWord, 0x7FF80000}}},
    {"node link past the midpoints", {{kRecords + kLink, 0x1}}},
    {"midpoint linked from two nodes", {{kRecords + 16 + kLink, 0xFFFFFFFF}}},
    {"negative midpoint count", {{kMidpointCount, 0x80000000}}},
    {"midpoint count past the limit", {{kMidpointCount, 0x00400000}}},
    {"midpoint count past the file", {{kMidpointCount, 0x00000100}}},
    {"midpoint without its kind bit", {{kMidpoint + kFlags, Record::kSubdivisionPoint}}},
    {"midpoint reached twice", {{kMidpoint + kLink, 0xFFFFFFFF}}},
    {"sub-link past the midpoints", {{kMidpoint + kLink + 4, 0xFFFFFFFE}}},
    {"side link past the side points", {{kMidpoint + kLink + 16, 0x4}}},
    {"negative side count", {{kSideCount, 0x80000000}}},
    {"side count past the limit", {{kSideCount, 0x7F000000}}},
    {"side point of another kind", {{kSides + 32 + kFlags, Record::kRegularPoint}}},
    // The midpoint, no longer linked from its node, links to itself.
    {"midpoint cycle", {{kRecords + kLink, 0xFFFFFFFF}, {kMidpoint + kLink, 0xFFFFFFFF}}},
};

// Takes the bytes by value, so the good file stays intact for the next corruption.
Bytes corrupted(Bytes bytes, const Corruption& corruption)
{
    for (const auto& [offset, mask] : corruption.flips) {
        // Copied out and back because the offsets aren't multiples of 4, for example 105 for the
        // column count.
        std::uint32_t word;
        std::memcpy(&word, bytes.data() + offset, 4);
        word ^= mask;
        std::memcpy(bytes.data() + offset, &word, 4);
    }
    return bytes;
}

// A chain of midpoints, each the only sub-cell of the one before, deeper than the subdivision limit.
Bytes deepChainInternals()
{
    velktest::VelkGridStreamBytes s;
    s.raw("GRS01", 5);
    for (const double v : {0.0, 0.0, 1.0, 1.0, 0.0}) s.f64(v);
    s.i32(0), s.f64(0), s.f64(0);
    s.i32(0), s.i32(0), s.i32(0), s.i32(0);
    s.f64(0), s.f64(0), s.i32(0), s.i32(0);
    // Two more than the limit, so the chain is too deep whether the limit counts nodes or the
    // links between them.
    const int depth = VelkSurfaceGridImp::kMaxSubdivisionDepth + 2;
    // With zero columns no spans, running counts or records are written, so the midpoint count
    // comes straight after the cell count.
    s.i32(depth);
    for (int k = 0; k < depth; ++k) {
        VelkSurfaceGridSubdivisionRecord m{0.0, Record::kSubdivisionPoint, {}};
        // The braces above leave the links at 0, which is a valid index; without this fill each
        // unused link would point to midpoint 0.
        std::fill(std::begin(m.links), std::end(m.links), Record::kNoLink);
        // Midpoint k links to k + 1, and the last one keeps no link, so the chain ends without a
        // cycle.
        if (k + 1 < depth) m.links[0] = static_cast<std::uint32_t>(k + 1);
        s.raw(&m, sizeof m);
    }
    s.i32(0);
    return s.bytes;
}

// Serves as a fingerprint of the grid: equal bytes before and after a failed read mean that
// neither the points nor the snapshot changed.
Bytes handleStream(const VelkSurfaceGrid& grid)
{
    VelkGridMemoryStream out;
    EXPECT_TRUE(grid.writeGridInternals(VelkGridMemoryStream::writeDouble, VelkGridMemoryStream::writeInt,
                                        VelkGridMemoryStream::writeBytes, &out, 701));
    return out.bytes;
}

bool readInternals(VelkSurfaceGridImp& grid, const Bytes& bytes)
{
    VelkGridMemoryStream in;
    in.bytes = bytes;
    return grid.readGridInternals(VelkGridMemoryStream::readDouble, VelkGridMemoryStream::readInt,
                                  VelkGridMemoryStream::readBytes, &in, 701);
}

// ru_maxrss is a high-water mark that never falls, in kilobytes on Linux. A difference of two
// readings therefore shows memory that was used in between even if it has been freed again.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A target with points, a name and a snapshot: what a failed read must leave as it was.
std::unique_ptr<VelkSurfaceGrid> target()
{
    auto grid = std::make_unique<VelkSurfaceGrid>(3, 4, 2, 2, 0.1);
    for (int i = -2; i < 3; ++i)
        for (int j = 0; j < 3; ++j) grid->addPoint(i, j, i * j);
    grid->createSnapshot();
    // Added after the snapshot, so the live grid has 16 points and the snapshot 15; a read that
    // mixed up the two would show.
    grid->addPoint(9, 9, 1.0);
    grid->setName(L"kept");
    return grid;
}

TEST(GridStreamChecks, EveryCorruptCopyFailsAndLeavesTheTargetAsItWas)
{
    VelkScopedTempDir dir;
    const Bytes good = velktest::subdividedCellFile();
    const long peakBefore = peakKilobytes();
    auto grid = target();
    const Bytes before = handleStream(*grid);
    const auto path = dir.path() / "corrupt.grs";

    // One target is reused for all the file reads, so each refusal also has to leave it fit for
    // the next. The callback form is skipped when the damage lies in the 40 leading bytes, since
    // the rest would then read well, and when the file is too short to have anything after them.
    const auto expectRefused = [&](const Bytes& file, const char* what, bool alsoInternals = true) {
        SCOPED_TRACE(what);
        writeFileBytes(path, std::string(file.begin(), file.end()));
        EXPECT_FALSE(grid->readGRSFile(surfaceFilename(path), 701));
        EXPECT_EQ(handleStream(*grid), before);
        // The callback form of the same bytes, into an implementation.
        if (!alsoInternals || file.size() < 40) return;
        VelkSurfaceGridImp imp(3, 4, 2, 2, 0.1);
        imp.addPoint(0, 0, 1.0);
        const Bytes impBefore = velktest::gridInternals(imp, 701);
        EXPECT_FALSE(readInternals(imp, Bytes(file.begin() + 40, file.end())));
        EXPECT_EQ(velktest::gridInternals(imp, 701), impBefore);
    };

    // The good file reads, so every refusal below is the corruption's.
    {
        VelkSurfaceGrid probe;
        writeFileBytes(path, std::string(good.begin(), good.end()));
        ASSERT_TRUE(probe.readGRSFile(surfaceFilename(path), 701));
    }
    // Only the corruption of the current geometry has its first flip below 40, so it alone skips
    // the callback form.
    for (const Corruption& c : kCorruptions) expectRefused(corrupted(good, c), c.name, c.flips[0].first >= 40);
    // Tries each proper prefix, from the empty file up to one byte short.
    for (std::size_t length = 0; length < good.size(); ++length)
        expectRefused(Bytes(good.begin(), good.begin() + length), ("cut at " + std::to_string(length)).c_str());

    VelkSurfaceGridImp imp;
    EXPECT_FALSE(readInternals(imp, deepChainInternals()));
    EXPECT_EQ(imp.numCols(), 0);

    // The callback form with a snapshot, cut anywhere, fails and changes neither part.
    const Bytes stream = handleStream(*grid);
    for (std::size_t length = 0; length < stream.size(); length += 7) {
        VelkGridMemoryStream in;
        in.bytes.assign(stream.begin(), stream.begin() + length);
        auto other = target();
        // Without this point the target would equal the grid that the stream was written from, and
        // a partly applied read could go unnoticed.
        other->addPoint(20, 20, 5.0);
        const Bytes otherBefore = handleStream(*other);
        EXPECT_FALSE(other->readGridInternals(VelkGridMemoryStream::readDouble, VelkGridMemoryStream::readInt,
                                              VelkGridMemoryStream::readBytes, &in, 701))
            << length;
        EXPECT_EQ(handleStream(*other), otherBefore) << length;
        EXPECT_TRUE(other->isNamed());
    }
    // The limit is 64 MB. The corrupted column count 0x40000002 alone would need over 4 GB at four
    // bytes a column.
    EXPECT_LT(peakKilobytes() - peakBefore, 64 * 1024);
}

TEST(GridStreamChecks, HostileCountsInTheCallbackFormAllocateNothingLarge)
{
    const long peakBefore = peakKilobytes();
    const Bytes file = velktest::subdividedCellFile();
    const Bytes good(file.begin() + 40, file.end());
    // The offsets are those of the file less the 40 bytes that the callback form lacks, so the
    // column count sits at 65.
    for (const std::size_t offset : {kNumCols - 40, kMidpointCount - 40, kSideCount - 40})
        for (const std::uint32_t count : {0x7FFFFFFFu, 0x00FFFFFFu, 0x003FFFFFu}) {
            Bytes bytes = good;
            // Overwrites the whole count with a positive value. At 48 bytes a midpoint, even the
            // smallest, 0x003FFFFF, would take about 200 MB, well above the limit checked below.
            std::memcpy(bytes.data() + offset, &count, 4);
            VelkSurfaceGridImp imp;
            EXPECT_FALSE(readInternals(imp, bytes)) << offset << " " << count;
        }
    EXPECT_LT(peakKilobytes() - peakBefore, 64 * 1024);
}

} // namespace
