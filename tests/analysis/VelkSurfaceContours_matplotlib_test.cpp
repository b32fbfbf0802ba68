/*
 * Contours two random terrains with enumContours, hands the very same triangles to a Python script
 * as text, and compares the number of polylines and their total length level by level. Each seed
 * traces first, then writes the visible triangles with their own dense vertex numbering and the
 * list of levels, runs the script and reads its figures back. Our figures are kept in a map keyed
 * by level, in which a missing level counts as zero. The script's exit status decides between
 * skipping, failing and comparing.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "support/VelkContourFixtures.h"
#include "support/VelkScopedTempDir.h"
#include "support/VelkTinBuiltFixtures.h"

// Contours compared with matplotlib's triangle contour generator on the same triangulation. The
// peer runs under Debian's own interpreter; the test skips only where it or matplotlib is missing.

extern char** environ;

namespace {

constexpr const char* kPython = "/usr/bin/python3";
// The script's exit status when numpy or matplotlib cannot be imported.
constexpr int kPeerMissing = 77;

// Found from the path of this source file as the compiler saw it, so the source tree has to be in
// place when the test runs.
const std::filesystem::path kScript = std::filesystem::path(__FILE__).parent_path() / "tricontour_reference.py";

// Runs the interpreter on the script with fixed arguments (no shell); the exit status, or -1.
int runPeer(const std::filesystem::path& input, const std::filesystem::path& output)
{
    // argv holds bare pointers into these strings, so they have to live as named locals until the
    // spawn has been made.
    const std::string script = kScript.string(), in = input.string(), out = output.string();
    std::vector<char*> argv = {const_cast<char*>(kPython), const_cast<char*>(script.c_str()),
                               const_cast<char*>(in.c_str()), const_cast<char*>(out.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, kPython, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A child ended by a signal has no exit status and is reported as -1, like one that never
    // started.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

struct LevelFigures {
    int polylines = 0;
    double length = 0.0;
};

TEST(MatplotlibContours, LengthsAndPolylineCountsMatchPerLevel)
{
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is not installed";
    for (const unsigned seed : {3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        VelkTestTinSurface surface(buildDelaunayTin(squareTerrainPoints(1500, seed)));
        VelkSurfaceTinImp& tin = surface.tin();
        // Levels at 0.137 + k / 4: no vertex of the random terrain lies exactly on one.
        std::map<double, LevelFigures> ours;
        VelkContourSink sink;
        ASSERT_TRUE(surface.enumContours(VelkContourSink::collect, &sink, 0.137, 0.25, 4,
                                         VelkSurface::kContourNoOptions, 0, 0, 0, nullptr));
        std::vector<double> levels;
        // 40.137 is 0.137 + 160 x 0.25, so these levels fall on the traced grid; the loop makes 80
        // of them, up to 59.887.
        for (double level = 40.137; level < 60.0; level += 0.25) levels.push_back(level);
        for (const VelkCollectedPolyline& p : sink.polylines) {
            // Snaps the height of the first point to the grid, so that rounding in z cannot split
            // one level over two keys: 45.387 gives 181 steps and the key 0.137 + 181 x 0.25.
            const double level = 0.137 + 0.25 * std::round((p.points[0].z - 0.137) / 0.25);
            LevelFigures& f = ours[level];
            ++f.polylines;
            f.length += polylineLength(p.points);
        }

        const VelkScopedTempDir dir;
        std::ofstream input(dir.path() / "input.txt");
        // 17 significant digits bring a double back exactly from text, so both sides contour
        // identical coordinates.
        input.precision(17);
        std::map<std::uint32_t, std::uint32_t> index;
        std::vector<std::array<std::uint32_t, 3>> triangles;
        std::vector<KoGePoint3d> points;
        for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t) {
            if (!tin.isInNetwork(t) || tin.getDeletedFlag(t)) continue;
            std::array<std::uint32_t, 3> corners{};
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = tin.triangleRecord(t)->m_points[k];
                // A vertex gets the next free position when first met; later triangles find it and
                // add no point. Vertices used only by skipped triangles are never written.
                const auto [it, added] = index.emplace(v, static_cast<std::uint32_t>(points.size()));
                if (added) points.push_back(tin.getPoint3d(v));
                corners[k] = it->second;
            }
            triangles.push_back(corners);
        }
        input << "points " << points.size() << "\n";
        for (const KoGePoint3d& p : points) input << p.x << " " << p.y << " " << p.z << "\n";
        input << "triangles " << triangles.size() << "\n";
        for (const auto& t : triangles) input << t[0] << " " << t[1] << " " << t[2] << "\n";
        input << "levels " << levels.size() << "\n";
        for (const double level : levels) input << level << "\n";
        // Closing flushes the buffered text, which must be in the file before the peer reads it.
        input.close();

        const int status = runPeer(dir.path() / "input.txt", dir.path() / "output.txt");
        if (status == kPeerMissing) GTEST_SKIP() << "matplotlib is not installed for " << kPython;
        ASSERT_EQ(status, 0) << "the reference script failed";
        std::ifstream output(dir.path() / "output.txt");
        int compared = 0;
        double level = 0.0, length = 0.0;
        int count = 0;
        while (output >> level >> count >> length) {
            // The two sides reach a level by different sums and may differ in the last bits, hence
            // the search from just below and the check of the distance.
            const auto mine = ours.lower_bound(level - 1e-9);
            const LevelFigures f = mine != ours.end() && std::fabs(mine->first - level) < 1e-9 ? mine->second
                                                                                               : LevelFigures{};
            EXPECT_EQ(f.polylines, count) << "level " << level;
            EXPECT_NEAR(f.length, length, 1e-9 * std::max(1.0, length)) << "level " << level;
            compared += count > 0;
        }
        // Without this an empty or cut-off output would pass, since the loop would have compared
        // little or nothing.
        EXPECT_GT(compared, 40);
    }
}

} // namespace
