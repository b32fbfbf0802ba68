/*
 * Checks that eight threads reading one TIN at once get exactly what a single reader gets. readAll
 * runs seven kinds of query and gathers the results in an Answers value. The reference comes from
 * a TIN of its own, so the shared TIN still has cold caches when the threads start. Each thread
 * starts its pass at a different operation, and a latch releases them together to make their first
 * uses of the caches overlap. The results are compared after all threads have joined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/VelkScopedTempDir.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinMemoryStream.h"

namespace {

// Everything a reader can ask of one TIN, gathered into comparable values.
struct Answers {
    // Each entry pairs the returned status with the elevation, so failed lookups are compared too.
    std::vector<std::pair<int, double>> elevations;
    std::vector<std::pair<int, std::vector<KoGePoint3d>>> rays;
    std::uint32_t lowerLeft = 0;
    std::vector<std::vector<KoGePoint3d>> uncachedBorders, cachedBorders;
    double areas[4] = {};
    std::vector<unsigned char> stream;
    std::string fileBytes;
    bool operator==(const Answers&) const = default;
};

// The callback is a plain function without captures, so the result vector travels through the void
// pointer. Each border is copied out point by point, which lets the answers outlive the
// enumeration.
std::vector<std::vector<KoGePoint3d>> bordersOf(VelkSurfaceTinImp& tin, bool useCache)
{
    std::vector<std::vector<KoGePoint3d>> out;
    tin.enumBorders(
        [](const KoArray<KoGePoint3d>& border, void* data) {
            static_cast<std::vector<std::vector<KoGePoint3d>>*>(data)->emplace_back(border.begin(), border.end());
            return true;
        },
        &out, static_cast<VelkSurface::VelkSurfaceBorderType>(3), false, useCache);
    return out;
}

// One reader's pass; `first` rotates the order of the operations so that threads reach each lazily
// built cache at the same time.
Answers readAll(VelkSurfaceTinImp& tin, int first, const std::filesystem::path& folder)
{
    Answers a;
    // The operations capture nothing and so convert to function pointers, which lets the loop at
    // the end pick them by index.
    const auto ops = std::vector<void (*)(VelkSurfaceTinImp&, Answers&, const std::filesystem::path&)>{
        [](VelkSurfaceTinImp& t, Answers& r, const std::filesystem::path&) { r.lowerLeft = t.getLowerLeftPoint(); },
        [](VelkSurfaceTinImp& t, Answers& r, const std::filesystem::path&) { r.cachedBorders = bordersOf(t, true); },
        [](VelkSurfaceTinImp& t, Answers& r, const std::filesystem::path&) {
            // Goes from -10 to 109 in steps of 7, 18 values on each axis, so the 324 lookups
            // include positions off the data.
            for (double y = -10.0; y <= 110.0; y += 7.0)
                for (double x = -10.0; x <= 110.0; x += 7.0) {
                    double z = 0.0;
                    const int st = t.findElevationAtXY(x, y, &z, false);
                    // After a failed lookup z carries no meaning, so 0 is stored and only the
                    // status counts.
                    r.elevations.emplace_back(st, st == VelkSurfaceStatus::kOk ? z : 0.0);
                }
        },
        [](VelkSurfaceTinImp& t, Answers& r, const std::filesystem::path&) {
            r.uncachedBorders = bordersOf(t, false);
        },
        [](VelkSurfaceTinImp& t, Answers& r, const std::filesystem::path&) {
            for (int k = 0; k < 12; ++k) {
                // Twelve directions from 0 to 5.5 radians, nearly a full turn, each steeper than
                // the last: the z part runs from -0.3 to -0.85.
                const double angle = 0.5 * k;
                std::vector<KoGePoint3d> hits;
                const int st = t.findRayIntersections({50.0, 50.0, 70.0},
                                                      {std::cos(angle), std::sin(angle), -0.3 - 0.05 * k}, hits, 0);
                r.rays.emplace_back(st, hits);
            }
        },
        [](VelkSurfaceTinImp& t, Answers& r, const std::filesystem::path&) {
            t.getArea(&r.areas[0], &r.areas[1], &r.areas[2], &r.areas[3]);
        },
        [](VelkSurfaceTinImp& t, Answers& r, const std::filesystem::path& dir) {
            VelkTinMemoryStream out;
            t.writeTin(VelkTinMemoryStream::writeUInt, VelkTinMemoryStream::writeBytes, &out);
            r.stream = out.bytes;
            // All readers write into one folder at the same time, so the thread id goes into the
            // name. Later rounds of a thread use the same name again.
            const auto file = dir / ("tin-" + std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())));
            const VelkSurfaceFilename written = t.writeMMSFile(surfaceFilename(file));
            r.fileBytes = written.empty() ? std::string() : readFileBytes(fileSystemPath(written));
        },
    };
    // Rotates the order without skipping an operation: with first = 2 the seven run as 2, 3, 4, 5,
    // 6, 0, 1.
    for (std::size_t k = 0; k < ops.size(); ++k) ops[(first + k) % ops.size()](tin, a, folder);
    return a;
}

// The same TIN twice: the points on an analytic surface, with a hidden hole round the centre.
std::unique_ptr<VelkSurfaceTinImp> holedTin()
{
    auto tin = buildDelaunayTin(squareTerrainPoints(500, 12));
    std::uint32_t centre = kNoIndex;
    tin->findTriangleAtXY(50.0, 50.0, &centre, nullptr, nullptr);
    std::uint32_t n[3];
    // The neighbours are read first, then the centre triangle and its three neighbours are hidden,
    // four in all.
    tin->getPointsAndNeighbors(centre, nullptr, nullptr, nullptr, &n[0], &n[1], &n[2]);
    tin->setDeletedFlag(centre, true);
    for (const std::uint32_t nb : n) tin->setDeletedFlag(nb, true);
    return tin;
}

TEST(TinConcurrentReads, EightReadersGetWhatOneReaderGets)
{
    VelkScopedTempDir dir;
    auto reference = holedTin();
    const Answers want = readAll(*reference, 0, dir.path());
    ASSERT_FALSE(want.cachedBorders.empty());
    ASSERT_GT(want.cachedBorders.size(), 1u) << "the hole gives an inner border";
    ASSERT_NE(want.lowerLeft, kNoIndex);

    // A fresh TIN, so that its caches are first filled by the concurrent readers.
    auto tin = holedTin();
    constexpr int kThreads = 8, kRounds = 3;
    // Sized before the threads start and never resized after. Each thread appends only to its own
    // element, so no lock is needed.
    std::vector<std::vector<Answers>> got(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            // Nobody goes on until all eight threads have arrived; otherwise the first could fill
            // the caches before the last had started.
            start.arrive_and_wait();
            // Adding the round shifts the starting operation, so thread 3 begins with operations
            // 3, 4 and 5 in its three rounds.
            for (int round = 0; round < kRounds; ++round) got[k].push_back(readAll(*tin, k + round, dir.path()));
        });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < kThreads; ++k)
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("thread " + std::to_string(k) + ", round " + std::to_string(round));
            const Answers& a = got[k][round];
            // Members are compared one by one so that a failure names the query that went wrong.
            // Doubles are compared exactly because equal TINs run the same arithmetic.
            EXPECT_EQ(a.elevations, want.elevations);
            EXPECT_EQ(a.rays, want.rays);
            EXPECT_EQ(a.lowerLeft, want.lowerLeft);
            EXPECT_EQ(a.uncachedBorders, want.uncachedBorders);
            EXPECT_EQ(a.cachedBorders, want.cachedBorders);
            EXPECT_TRUE(std::equal(a.areas, a.areas + 4, want.areas));
            EXPECT_EQ(a.stream, want.stream);
            EXPECT_EQ(a.fileBytes, want.fileBytes);
        }
    // The caches that the readers filled serve the next reader right.
    EXPECT_EQ(bordersOf(*tin, true), want.cachedBorders);
}

} // namespace
