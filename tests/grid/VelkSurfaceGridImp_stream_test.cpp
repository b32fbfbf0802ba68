/*
 * Writes grids to files and through the callback interface, reads them back and compares the
 * bytes, which is stricter than comparing single values. The file form carries the current
 * geometry in front, while the callback form carries the construction values and, where there is
 * one, the snapshot. Other tests pin the file sizes, the differences between stream versions and
 * the placing of blocks for negative indices. The last two follow a grid through create, open,
 * write and close, including names that can't be written.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "VelkSurfaceGrid.h"
#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkGridFixtures.h"
#include "support/VelkGridMemoryStream.h"
#include "support/VelkScopedTempDir.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Bytes = std::vector<unsigned char>;

// Offsets in the file of the subdivided cell (see subdividedCellFile).
constexpr std::size_t kNumCols = 105, kColBase = 109, kNumRows = 113, kRowBase = 117, kNumPoints = 137, kNumCells = 141,
                      kFirstRows = 145, kCumulative = 153, kRecords = 165, kMidpointCount = 229, kMidpoint = 233,
                      kSideCount = 281, kSides = 285;

Bytes fileBytes(const std::filesystem::path& path)
{
    const std::string text = readFileBytes(path);
    return Bytes(text.begin(), text.end());
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    writeFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

Bytes handleStream(const VelkSurfaceGrid& grid, short version)
{
    VelkGridMemoryStream out;
    EXPECT_TRUE(grid.writeGridInternals(VelkGridMemoryStream::writeDouble, VelkGridMemoryStream::writeInt,
                                        VelkGridMemoryStream::writeBytes, &out, version));
    return out.bytes;
}

// Returns the outcome instead of asserting it, because callers expect refusals as well as
// successes.
bool readHandleStream(VelkSurfaceGrid& grid, const Bytes& bytes, short version)
{
    VelkGridMemoryStream in;
    in.bytes = bytes;
    return grid.readGridInternals(VelkGridMemoryStream::readDouble, VelkGridMemoryStream::readInt,
                                  VelkGridMemoryStream::readBytes, &in, version);
}

// A grid with negative bases, gaps, a hidden cell, a method-1 cell and a turned lattice.
std::unique_ptr<VelkSurfaceGrid> irregularGrid()
{
    auto grid = std::make_unique<VelkSurfaceGrid>(-150.5, 20.25, 2.5, 1.5, 0.7);
    // Columns -70 to -60 cross the block boundary at -64 and rows -3 to 4 the one at 0, so even
    // this small patch lies in several blocks. The remainder test leaves out diagonals of nodes
    // and also works for negative sums, where a multiple of 5 still gives 0.
    for (int i = -70; i <= -60; ++i)
        for (int j = -3; j <= 4; ++j)
            if ((i + j) % 5 != 0) grid->addPoint(i, j, 0.25 * i - j);
    grid->addPoint(5, 100, 7.0); // a column far from the others, in a block of its own
    VelkSurfaceGridCell cell;
    // Both cells picked here have all four nodes: their index sums run from -69 to -67, none of
    // them a multiple of 5.
    EXPECT_TRUE(grid->cellAtIJ(-70, 1, cell));
    grid->setVisibility(cell, false);
    EXPECT_TRUE(grid->cellAtIJ(-69, 0, cell));
    grid->setTriangulationMethod(cell, VelkSurfaceGrid::kDiagonal13);
    grid->setGeneralOptions(VelkSurfaceGrid::kExcludeElevationsLessThan);
    // The lowest elevation is 0.25 * -70 - 4 = -21.5, so this limit has to survive the round trip
    // but excludes no point.
    grid->setExcludePointsWithElevationsLessThan(-1000);
    return grid;
}

TEST(GridStream, FileSizesOfTheEmptyAndTheOneCellGrid)
{
    VelkScopedTempDir dir;
    VelkSurfaceGrid empty;
    const VelkSurfaceFilename emptyName = surfaceFilename(dir.path() / "empty.grs");
    ASSERT_EQ(empty.writeGRSFile(emptyName, 701), emptyName);
    // 40 bytes of current geometry, 5 of magic, 40 of construction geometry, 20 for the options
    // and two doubles, 16 for the column and row values, 16 for the elevation range, 8 for the
    // point and cell counts, and 8 for the midpoint and side counts make 153.
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "empty.grs"), 153u);

    VelkSurfaceGrid one;
    for (const auto& [i, j] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) one.addPoint(i, j, 1.0);
    const VelkSurfaceFilename oneName = surfaceFilename(dir.path() / "one.grs");
    ASSERT_EQ(one.writeGRSFile(oneName, 701), oneName);
    // The 153 bytes of the empty file plus two first rows (8), three running counts (12) and four
    // records of 16 bytes (64).
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "one.grs"), 237u);
}

TEST(GridStream, FilesRoundTripByteForByte)
{
    VelkScopedTempDir dir;
    // A grid whose elevated points are gone: it counts points but writes empty spans.
    velktest::VelkGridStreamBytes noneLeft;
    // The current geometry, which only the file form has; the same five values follow the magic as
    // construction geometry.
    for (const double v : {1.0, 2.0, 3.0, 4.0, 0.5}) noneLeft.f64(v);
    noneLeft.raw("GRS01", 5);
    for (const double v : {1.0, 2.0, 3.0, 4.0, 0.5}) noneLeft.f64(v);
    noneLeft.i32(0), noneLeft.f64(0), noneLeft.f64(0);
    // Three columns from -5 and two rows from 7, then the elevation range -1 to 4, six points and
    // one cell. These must come out as stored although no record backs them, so reading can't
    // recompute them.
    noneLeft.i32(3), noneLeft.i32(-5), noneLeft.i32(2), noneLeft.i32(7);
    noneLeft.f64(-1), noneLeft.f64(4), noneLeft.i32(6), noneLeft.i32(1);
    // One first row for each of the three columns and four running counts. The last count is 0, so
    // no records follow.
    for (int k = 0; k < 3 + 4; ++k) noneLeft.i32(0);
    noneLeft.i32(0), noneLeft.i32(0);

    std::vector<std::pair<const char*, Bytes>> files;
    files.push_back({"subdivided cell", velktest::subdividedCellFile()});
    files.push_back({"no elevated record left", noneLeft.bytes});
    const VelkSurfaceFilename written =
        irregularGrid()->writeGRSFile(surfaceFilename(dir.path() / "irregular.grs"), 701);
    ASSERT_FALSE(written.empty());
    files.push_back({"irregular grid", fileBytes(fileSystemPath(written))});

    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        writeBytes(dir.path() / "in.grs", bytes);
        VelkSurfaceGrid grid;
        ASSERT_TRUE(grid.readGRSFile(surfaceFilename(dir.path() / "in.grs"), 701));
        ASSERT_FALSE(grid.writeGRSFile(surfaceFilename(dir.path() / "out.grs"), 701).empty());
        // Comparing whole files also catches fields that no accessor in this test would show.
        EXPECT_EQ(fileBytes(dir.path() / "out.grs"), bytes);
        // A copy carries everything the file does.
        VelkSurfaceGrid copy(grid);
        ASSERT_FALSE(copy.writeGRSFile(surfaceFilename(dir.path() / "copy.grs"), 701).empty());
        EXPECT_EQ(fileBytes(dir.path() / "copy.grs"), bytes);
    }
}

TEST(GridStream, ReadingRestoresBlocksCellsAndTheCurrentGeometry)
{
    VelkScopedTempDir dir;
    auto source = irregularGrid();
    // Moves only the current origin, so it now differs from the construction origin and the test
    // can tell which of the two was read.
    source->setOrigin(-151, 21);
    const VelkSurfaceFilename name = surfaceFilename(dir.path() / "g.grs");
    ASSERT_FALSE(source->writeGRSFile(name, 701).empty());
    // Starts with a geometry unlike the source's, so that values left over from construction can't
    // pass for values read.
    VelkSurfaceGrid grid(1, 1, 1, 1, 0);
    ASSERT_TRUE(grid.readGRSFile(name, 701));
    double x, y;
    grid.origin(x, y);
    EXPECT_EQ(x, -151.0); // the file form carries the current geometry
    EXPECT_EQ(y, 21.0);
    EXPECT_EQ(grid.numCells(), source->numCells());
    // Fractional lattice positions, each inside a cell. The second lies in cell (-69, 0), which
    // has its own triangulation method, and the last in cell (-65, -3), whose right-hand nodes are
    // in column -64 and so in the next block.
    for (const auto& [fi, fj] : {std::pair{-67.5, 0.5}, {-68.75, 0.25}, {-65.5, -1.5}, {-64.2, -2.6}}) {
        // Turns the lattice position into world coordinates by hand: scale by the spacings 2.5 and
        // 1.5, rotate by 0.7, then add the moved origin.
        const double px = -151 + 2.5 * fi * std::cos(0.7) - 1.5 * fj * std::sin(0.7);
        const double py = 21 + 2.5 * fi * std::sin(0.7) + 1.5 * fj * std::cos(0.7);
        // The start values differ, so two lookups that leave their output untouched can't compare
        // equal.
        double z1 = -1, z2 = -2;
        EXPECT_EQ(grid.findElevationAtXY(px, py, z1), VelkSurfaceStatus::kOk);
        EXPECT_EQ(source->findElevationAtXY(px, py, z2), VelkSurfaceStatus::kOk);
        EXPECT_EQ(z1, z2);
    }
    // The callback form carries only the construction values: the current geometry stays.
    VelkSurfaceGrid target(5, 6, 7, 8, 0.1);
    ASSERT_TRUE(readHandleStream(target, handleStream(*source, 701), 701));
    target.origin(x, y);
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(target.XSpacing(), 7.0);
    EXPECT_EQ(target.numPoints(), source->numPoints());
}

TEST(GridStream, NegativeBasesPutTheBlockOriginOnTheNextLowerMultipleOf64)
{
    VelkSurfaceGridImp source;
    source.addPoint(-1, -65, 1.0);
    source.addPoint(0, -64, 2.0);
    VelkSurfaceGridImp target;
    VelkGridMemoryStream in;
    in.bytes = velktest::gridInternals(source, 701);
    ASSERT_TRUE(target.readGridInternals(VelkGridMemoryStream::readDouble, VelkGridMemoryStream::readInt,
                                         VelkGridMemoryStream::readBytes, &in, 701));
    // The lowest column is -1 and the lowest row -65. Rounding down gives -64 and -128, where
    // truncating towards zero would give 0 and -64 and leave both nodes' blocks misplaced.
    EXPECT_EQ(target.store().iOrigin(), -64);
    EXPECT_EQ(target.store().jOrigin(), -128);
    // This node is exactly 64 past the origin in both directions, so it is the first of the next
    // block each way.
    EXPECT_EQ(target.getPointRecord(0, -64, false)->z, 2.0);
    EXPECT_EQ(velktest::gridInternals(target, 701), in.bytes);
}

TEST(GridStream, EachVersionReadsWhatItWrote)
{
    auto grid = irregularGrid();
    const Bytes v701 = handleStream(*grid, 701);
    struct Gate {
        // The versions stand on both sides of each change: 663 and 662, 197 and 196, 192 and 191.
        // Going back, the stream loses 5, then 4, then 40 bytes, and the second number is the
        // running sum: 5, 9, 49.
        short version;
        std::size_t lessThan701; // bytes that version leaves out
    } const gates[] = {{701, 0}, {663, 0}, {662, 5}, {197, 5}, {196, 9}, {192, 9}, {191, 49}};
    for (const Gate& g : gates) {
        SCOPED_TRACE(g.version);
        const Bytes bytes = handleStream(*grid, g.version);
        EXPECT_EQ(bytes.size() + g.lessThan701, v701.size());
        VelkSurfaceGrid back;
        ASSERT_TRUE(readHandleStream(back, bytes, g.version));
        // Compared in the version it was read from, since an older stream doesn't hold everything
        // that a 701 stream does.
        EXPECT_EQ(handleStream(back, g.version), bytes);
        // Read as another version the bytes do not fit.
        VelkSurfaceGrid other;
        // Versions 663 and 701 write streams of equal size, so the wrong version has to come from
        // the other side of the 5-byte step at 663.
        EXPECT_FALSE(readHandleStream(other, bytes, g.version >= 663 ? 662 : 701));
    }
}

TEST(GridStream, TheCallbackFormCarriesTheSnapshot)
{
    auto grid = irregularGrid();
    grid->createSnapshot();
    // Added after the snapshot, so the live part has exactly one point more; restoring below has
    // to take it away again.
    grid->addPoint(40, 40, 1.0);
    const Bytes withSnapshot = handleStream(*grid, 701);

    // The snapshot part carries the live grid's current geometry, so the target has the same.
    VelkSurfaceGrid target(-150.5, 20.25, 2.5, 1.5, 0.7);
    ASSERT_TRUE(readHandleStream(target, withSnapshot, 701));
    ASSERT_TRUE(target.hasSnapshot());
    EXPECT_EQ(handleStream(target, 701), withSnapshot);
    EXPECT_EQ(target.numPoints(), grid->numPoints());
    target.restoreSnapshot();
    EXPECT_EQ(target.numPoints(), grid->numPoints() - 1);

    // A stream without snapshot keeps the target's; a has-snapshot value of 2 counts as 1.
    VelkSurfaceGrid plain;
    plain.addPoint(0, 0, 1.0);
    ASSERT_TRUE(readHandleStream(target, handleStream(plain, 701), 701));
    EXPECT_EQ(target.numPoints(), 1);
    EXPECT_TRUE(target.hasSnapshot());
    VelkSurfaceGrid withoutSnapshot(*grid);
    withoutSnapshot.removeSnapshot();
    // Without a snapshot the stream ends with the 4-byte flag. The live part in front of it is the
    // same in both streams, so this is also the flag's offset in the longer one.
    const std::size_t flagAt = handleStream(withoutSnapshot, 701).size() - 4;
    Bytes two = withSnapshot;
    // Changes the flag's lowest byte, which comes first in little-endian order, so 1 becomes 2.
    two[flagAt] = 2;
    VelkSurfaceGrid fromTwo(-150.5, 20.25, 2.5, 1.5, 0.7);
    ASSERT_TRUE(readHandleStream(fromTwo, two, 701));
    EXPECT_TRUE(fromTwo.hasSnapshot());
    // Compared with the unmodified stream: the 2 isn't kept, and writing gives 1 again.
    EXPECT_EQ(handleStream(fromTwo, 701), withSnapshot);
}

// A grid from create or open is a raw pointer that belongs to the caller until it is passed to
// close, which deletes it; it must not be used after that.
TEST(GridFiles, CreateOpenAndClose)
{
    VelkScopedTempDir dir;
    const std::string path = (dir.path() / "site.grs").string();
    const std::wstring wide = VelkSurfaceFilename::FromUtf8(path.c_str());

    // Creating binds the name only; closing writes the file.
    VelkSurfaceGrid* created = VelkSurfaceGrid::create(wide.c_str(), nullptr, nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The same four nodes as in the size test, hence the same 237 bytes once the grid is closed.
    for (const auto& [i, j] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) created->addPoint(i, j, 2.0);
    EXPECT_TRUE(VelkSurfaceGrid::close(created, false));
    EXPECT_EQ(std::filesystem::file_size(path), 237u);

    VelkSurfaceGrid* opened = VelkSurfaceGrid::open(wide.c_str(), nullptr, nullptr);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->numCells(), 1);
    opened->addPoint(5, 5, 1.0);
    EXPECT_TRUE(VelkSurfaceGrid::close(opened, true)); // discarded: nothing written
    EXPECT_EQ(std::filesystem::file_size(path), 237u);

    EXPECT_TRUE(VelkSurfaceGrid::close(nullptr, false));
    EXPECT_EQ(VelkSurfaceGrid::open(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(VelkSurfaceGrid::open(L"", nullptr, nullptr), nullptr);
    const std::wstring missing = VelkSurfaceFilename::FromUtf8((dir.path() / "missing.grs").c_str());
    EXPECT_EQ(VelkSurfaceGrid::open(missing.c_str(), nullptr, nullptr), nullptr);

    // Without a name there is nothing to write.
    VelkSurfaceGrid* unnamed = VelkSurfaceGrid::create(nullptr, nullptr, nullptr);
    ASSERT_NE(unnamed, nullptr);
    unnamed->addPoint(0, 0, 1.0);
    EXPECT_TRUE(VelkSurfaceGrid::close(unnamed, false));
    // Lists the whole directory, so a stray file from the discarded, missing or unnamed grids
    // would show up.
    EXPECT_EQ(dir.listing(), std::set<std::string>{"site.grs"});

    // A file that cannot be written: close reports it and still deletes the grid.
    const std::wstring unwritable = VelkSurfaceFilename::FromUtf8((dir.path() / "no-such-dir" / "x.grs").c_str());
    VelkSurfaceGrid* lost = VelkSurfaceGrid::create(unwritable.c_str(), nullptr, nullptr);
    ASSERT_NE(lost, nullptr);
    EXPECT_FALSE(VelkSurfaceGrid::close(lost, false));
}

TEST(GridFiles, WritingNamesTheFileItWrote)
{
    VelkScopedTempDir dir;
    auto grid = irregularGrid();
    // With an empty name the writer picks the file itself, and the returned name is the only way
    // to find it.
    const VelkSurfaceFilename temp = grid->writeGRSFile(VelkSurfaceFilename(), 701);
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(std::filesystem::exists(fileSystemPath(temp)));
    // An existing file is replaced.
    const auto path = dir.path() / "replaced.grs";
    // Far longer than what this grid writes, so a write that didn't truncate the old file would
    // leave a tail of x and fail the comparison.
    writeFileBytes(path, std::string(100000, 'x'));
    ASSERT_EQ(grid->writeGRSFile(surfaceFilename(path), 701), surfaceFilename(path));
    EXPECT_EQ(fileBytes(path), fileBytes(fileSystemPath(temp)));
    // A directory cannot be written as a file, nor read as one.
    EXPECT_TRUE(grid->writeGRSFile(surfaceFilename(dir.path()), 701).empty());
    EXPECT_FALSE(grid->readGRSFile(surfaceFilename(dir.path()), 701));
}

} // namespace
