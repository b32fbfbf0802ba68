// Feeds arbitrary bytes to the grid stream readers. The first byte b picks the reader: b % 7 the
// version (191, 192, 196, 197, 662, 663, 701), (b / 7) % 2 the form: 0 the callback form with its
// snapshot part, 1 the grid file form from a file holding the rest. A grid that reads must stand
// the walks, the border tracing, elevation and volume queries, and write a stream that reads back
// and writes the same bytes again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "VelkSurfaceGrid.h"
#include "support/VelkGridMemoryStream.h"

namespace {

// mkdtemp overwrites the X characters in place, so this has to be a writable array. Having no
// destructor, it is still readable when the exit handler runs.
char gScratchFolder[] = "/tmp/velk-grid-fuzz-XXXXXX";

// The file goes first, because rmdir removes only an empty folder.
void removeScratchFolder()
{
    std::remove((std::string(gScratchFolder) + "/in.grs").c_str());
    rmdir(gScratchFolder);
}

std::string scratchFile()
{
    // The static initializer runs once per process, so there is one folder and one exit handler
    // however many inputs follow. They all reuse the same file name.
    static const bool made = [] {
        if (!mkdtemp(gScratchFolder)) std::abort();
        std::atexit(removeScratchFolder);
        return true;
    }();
    (void)made;
    return std::string(gScratchFolder) + "/in.grs";
}

// Returns false only when the reader rejects the bytes. Trouble with the scratch file aborts
// instead, so that it can't pass for a rejected input.
bool readAsForm(VelkSurfaceGrid& grid, int form, short version, const std::uint8_t* data, std::size_t size)
{
    if (form == 0) {
        VelkGridMemoryStream in;
        in.bytes.assign(data, data + size);
        return grid.readGridInternals(VelkGridMemoryStream::readDouble, VelkGridMemoryStream::readInt,
                                      VelkGridMemoryStream::readBytes, &in, version);
    }
    const std::string path = scratchFile();
    // Mode "wb" truncates, so no bytes of a longer earlier input remain. An input with nothing
    // after its first byte gives an empty file.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    // Closing flushes the buffered bytes, which must happen before the reader opens the path.
    std::fclose(file);
    return grid.readGRSFile(VelkSurfaceFilename(std::wstring(path.begin(), path.end()).c_str()), version);
}

// A grid that was read must also be writable in the same version, so a failed write aborts, which
// the fuzzer reports as a crash.
std::vector<unsigned char> written(const VelkSurfaceGrid& grid, short version)
{
    VelkGridMemoryStream out;
    if (!grid.writeGridInternals(VelkGridMemoryStream::writeDouble, VelkGridMemoryStream::writeInt,
                                 VelkGridMemoryStream::writeBytes, &out, version))
        std::abort();
    return out.bytes;
}

void walk(VelkSurfaceGrid& grid)
{
    // The callbacks compute their result from the element they are handed, so its contents are
    // touched and not just counted.
    grid.enumCells([](VelkSurfaceGridCell& cell, void*) { return cell.isSet(); }, nullptr);
    for (const bool byColumns : {false, true})
        grid.enumPoints([](VelkSurfaceGridPoint& point, void*) { return point.isSet(); }, nullptr, byColumns);
    grid.enumTriangles([](KoArray<KoGePoint3d>& corners, void*) { return corners.length() == 3; }, nullptr);
    const auto border = [](const KoArray<KoGePoint3d>& ring, void*) { return ring.length() >= 5; };
    // Masks 2 and 1 ask for one border bit each, 3 for both together.
    for (const int mask : {2, 1, 3})
        grid.enumBorders(border, nullptr, static_cast<VelkSurface::VelkSurfaceBorderType>(mask), false, true);
}

void query(VelkSurfaceGrid& grid)
{
    std::int32_t iMin, jMin, iMax, jMax;
    grid.indexRange(iMin, jMin, iMax, jMax);
    double z = 0.0;
    // Takes the two extreme nodes and one in the middle: with i from 4 to 9 the middle is 4 + 5 /
    // 2 = 6. The second elevation lookup is shifted by part of the spacing, 3 and 6 when both
    // spacings are 10, to land away from the node.
    for (const auto& [i, j] :
         {std::pair{iMin, jMin}, {iMax, jMax}, {iMin + (iMax - iMin) / 2, jMin + (jMax - jMin) / 2}}) {
        double x, y;
        grid.xyFromIJ(i, j, x, y);
        (void)grid.findElevationAtXY(x, y, z);
        (void)grid.findElevationAtXY(x + 0.3 * grid.XSpacing(), y + 0.6 * grid.YSpacing(), z);
        VelkSurfaceGridCell cell;
        grid.cellContainingXY(x, y, cell);
    }
    double net, below, above, area;
    grid.volume(net, below, above, 0.0);
    double x0, y0, z0, x1, y1, z1;
    grid.XYZRange(x0, y0, z0, x1, y1, z1);
    // An infinite or NaN side, or x0 above x1, gives no usable rectangle, so the bounded volume is
    // skipped.
    if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) || x0 > x1) return;
    KoArray<KoGePoint3d> boundary;
    for (const KoGePoint3d& p :
         {KoGePoint3d(x0, y0, 0), KoGePoint3d(x1, y0, 0), KoGePoint3d(x1, y1, 0), KoGePoint3d(x0, y1, 0)})
        boundary.append(p);
    grid.boundedVolume(boundary, net, below, above, area, 1.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    static const short versions[] = {191, 192, 196, 197, 662, 663, 701};
    // For b = 12, 12 % 7 = 5 picks version 663 and 12 / 7 = 1 picks the file form. The values 0 to
    // 13 cover every pairing once.
    const short version = versions[data[0] % 7];
    const int form = (data[0] / 7) % 2;
    VelkSurfaceGrid grid;
    if (!readAsForm(grid, form, version, data + 1, size - 1)) return 0;
    walk(grid);
    query(grid);
    // Writing from a copy brings the copy constructor under the same check.
    VelkSurfaceGrid copy(grid);
    // What a grid writes reads back, and writes the same bytes again.
    const std::vector<unsigned char> first = written(copy, version);
    double ox, oy;
    copy.origin(ox, oy);
    // The second grid takes its origin, spacing and orientation from the copy before it reads the
    // stream.
    VelkSurfaceGrid again(ox, oy, copy.XSpacing(), copy.YSpacing(), copy.orientation());
    VelkGridMemoryStream in;
    in.bytes = first;
    // The read must succeed before the second write is tried. The result is compared with the
    // first output and not with the fuzz input, which may have come in the file form.
    if (!again.readGridInternals(VelkGridMemoryStream::readDouble, VelkGridMemoryStream::readInt,
                                 VelkGridMemoryStream::readBytes, &in, version) ||
        written(again, version) != first)
        std::abort();
    return 0;
}
