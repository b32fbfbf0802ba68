// A small host program: builds a TIN from survey points and asks it for elevations, slopes and
// areas. With a file argument the points come from an XYZ text file (x y z per line); without one
// a terrain of 100,000 points is generated.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "VelkSurfaceTin.h"
#include "foundation/KoArray.h"

namespace {

// Appends to what the array already holds. False means the file could not be opened; lines that do
// not start with three numbers, such as headings and blank lines, are skipped, and text after the
// third number is ignored. A file without a usable line therefore still returns true, with no
// points added.
bool readXyzFile(const char* path, KoArray<KoGePoint3d>& points)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file) return false;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        double x, y, z;
        if (std::sscanf(line, "%lf %lf %lf", &x, &y, &z) == 3) points.append(KoGePoint3d(x, y, z));
    }
    std::fclose(file);
    return true;
}

// Rolling ground around a survey origin, sampled at random positions over 2 km by 2 km.
void generateTerrain(std::uint32_t count, KoArray<KoGePoint3d>& points)
{
    // A fixed seed, so each run draws the same sequence.
    std::mt19937_64 gen(20260101);
    std::uniform_real_distribution<double> u(0.0, 2000.0);
    points.setCapacity(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        // The two initialisers run in order, so x takes its number before y.
        const double x = u(gen), y = u(gen);
        // The waves stay within 25 of 120 and the tilt adds at most 20, so z lies between 95 and
        // 165. It is computed from the local x and y, before the survey origin is added.
        const double z = 120.0 + 25.0 * std::sin(x / 310.0) * std::cos(y / 270.0) + 0.01 * x;
        points.append(KoGePoint3d(500000.0 + x, 4000000.0 + y, z));
    }
}

// The elevation query comes first and decides whether the position has a surface; the triangle is
// looked up, and its slope read, only once that has succeeded.
void reportPosition(VelkSurfaceTin& tin, double x, double y)
{
    double z = 0.0;
    const auto st = tin.findElevationAtXY(x, y, &z, false);
    if (st != VelkSurfaceStatus::kOk) {
        std::printf("  (%.2f, %.2f): no elevation (status %d)\n", x, y, static_cast<int>(st));
        return;
    }
    std::uint32_t tri = kNoIndex;
    tin.findTriangleAtXY(x, y, &tri, nullptr, nullptr, kNoIndex);
    // The slope is scaled to percent: 0.05 prints as 5.00 %.
    std::printf("  (%.2f, %.2f): elevation %.3f, slope %.2f %%\n", x, y, z, 100.0 * tin.getSlope(tri));
}

} // namespace

// Returns 1 when the points cannot be read or the TIN cannot be built, saved or loaded back. A
// query position without an elevation is only reported.
int main(int argc, char** argv)
{
    KoArray<KoGePoint3d> points;
    if (argc > 1) {
        if (!readXyzFile(argv[1], points)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
    } else {
        generateTerrain(100000, points);
    }

    VelkSurfaceTin tin(L"example", L"survey points", true);
    // The clock covers addPointArray alone, not reading or generating the points; steady_clock is
    // unaffected by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    const auto st = tin.addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (st != VelkSurfaceStatus::kOk) {
        std::fprintf(stderr, "building the TIN failed (status %d)\n", static_cast<int>(st));
        return 1;
    }

    std::printf("points read:     %d\n", points.length());
    std::printf("surface points:  %u\n", tin.getNumberOfSurfacePoints());
    std::printf("triangles:       %u\n", tin.getNumberOfSurfaceTriangles());
    std::printf("build time:      %.3f s\n", seconds);

    KoGePoint3d lo, hi;
    tin.getUserDataRange(&lo, &hi);
    std::printf("data range:      x %.3f .. %.3f, y %.3f .. %.3f, z %.3f .. %.3f\n", lo.x, hi.x, lo.y, hi.y, lo.z,
                hi.z);

    double planArea = 0.0, surfaceArea = 0.0;
    tin.getArea(&planArea, &surfaceArea, nullptr, nullptr);
    std::printf("plan area:       %.1f\n", planArea);
    std::printf("surface area:    %.1f\n", surfaceArea);

    std::printf("queries:\n");
    // Three positions on the diagonal of the data range: with x from 500000 to 502000, the factor
    // 0.25 gives 500500.
    for (const double fx : {0.25, 0.5, 0.75}) reportPosition(tin, lo.x + fx * (hi.x - lo.x), lo.y + fx * (hi.y - lo.y));
    // One unit beyond the upper corner is outside the data range, the case that reportPosition
    // answers with a status.
    reportPosition(tin, hi.x + 1.0, hi.y + 1.0);

    // Save the TIN to a ".mms" file in the temporary directory and load it back.
    const VelkSurfaceFilename saved = tin.writeMMSFile(VelkSurfaceFilename(), 701);
    if (saved.empty()) {
        std::fprintf(stderr, "saving the TIN failed\n");
        return 1;
    }
    const auto loaded = VelkSurfaceTin::CreateFromMMS(saved, L"example", L"loaded back");
    // The file goes before the result is checked, so a failed load leaves nothing behind either.
    // std::remove takes a narrow path, hence the conversion.
    std::remove(VelkSurfaceFilename::ToUtf8(saved).c_str());
    if (!loaded) {
        std::fprintf(stderr, "loading the saved TIN failed\n");
        return 1;
    }
    std::printf("saved and loaded: %u triangles, %s\n", loaded->getNumberOfSurfaceTriangles(),
                loaded->checkTin(nullptr) ? "valid" : "INVALID");
    return 0;
}
