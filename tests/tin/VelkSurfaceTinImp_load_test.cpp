/*
 * Loads point sets into a VelkSurfaceTinImp and checks that the result is an exact Delaunay
 * network with the expected number of triangles. Generators or a point reader supply the points,
 * and Built carries the TIN, the load status and newIndices, which links a delivered point to the
 * record that now holds it. expectValidDelaunay judges the network as a whole, while the duplicate
 * and filter tests also compare what the build callbacks wrote into a Reports object. Callbacks
 * and elevation limits are set on the TIN before the points are added, because they act during
 * loading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "VelkSurfaceReaders.h"
#include "foundation/KoArray.h"
#include "support/VelkTinDelaunayCheck.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Divides the largest point counts under AddressSanitizer: 200000 becomes 20000 and 1000000
// becomes 100000, both still above the 10000 points at which the load order switches.
constexpr std::uint32_t kLargeScale = 10;
#else
constexpr std::uint32_t kLargeScale = 1;
#endif

using Triple = std::array<std::uint32_t, 3>;

// The count includes triangles that touch range points; the 2 * distinct + 2 check depends on
// that.
std::uint32_t inUseTriangles(VelkSurfaceTinImp& tin)
{
    std::uint32_t inUse = 0;
    tin.getNumberOfTriangles(nullptr, &inUse, nullptr);
    return inUse;
}

// Returns text for the first violation and an empty string on success, so a comparison with ""
// prints the offending triangle when it fails.
std::string rangeTrianglesHidden(VelkSurfaceTinImp& tin)
{
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri)
        if (tin.isInNetwork(tri) && tin.triangleHasRangePoint(tri) && !tin.getDeletedFlag(tri))
            return "range triangle " + std::to_string(tri) + " is visible";
    return {};
}

// Triangles as sorted triples of input positions, independent of record numbering.
std::set<Triple> triangleSet(VelkSurfaceTinImp& tin, const std::vector<std::uint32_t>& indexToInput)
{
    std::set<Triple> out;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        // Range points have no input position, so triangles using them cannot be expressed as
        // input triples.
        if (!tin.isInNetwork(tri) || tin.triangleHasRangePoint(tri)) continue;
        Triple t;
        for (int k = 0; k < 3; ++k) t[k] = indexToInput.at(tin.triangleRecord(tri)->m_points[k]);
        // Sorting removes the starting corner and the orientation: (7, 2, 5) and (5, 7, 2) both
        // become (2, 5, 7).
        std::sort(t.begin(), t.end());
        out.insert(t);
    }
    return out;
}

struct Built {
    std::unique_ptr<VelkSurfaceTinImp> tin = std::make_unique<VelkSurfaceTinImp>();
    std::vector<std::uint32_t> newIndices;
    // Starts as a failure, so a Built that was never loaded cannot pass the status check.
    VelkSurfaceStatus::Status status = VelkSurfaceStatus::kFailed;
};

Built build(const KoArray<KoGePoint3d>& points)
{
    Built b;
    b.status = b.tin->addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr, &b.newIndices);
    return b;
}

// Record index -> input position (range points and duplicates map to their survivors' inputs).
std::vector<std::uint32_t> inputPositions(Built& b, const std::vector<std::uint32_t>& order)
{
    std::vector<std::uint32_t> map(b.tin->records().pointCount(), kNoIndex);
    // newIndices[k] is the record of the k-th delivered point and order[k] its input position. A
    // slot is written only while it is still kNoIndex, so when several points share a record the
    // first delivered one names it.
    for (std::size_t k = 0; k < b.newIndices.size(); ++k)
        if (b.newIndices[k] != kNoIndex && map[b.newIndices[k]] == kNoIndex) map[b.newIndices[k]] = order[k];
    return map;
}

KoArray<KoGePoint3d> randomIntegerPoints(std::uint32_t n, std::uint32_t seed)
{
    std::mt19937_64 rng(seed);
    // Both bounds are inclusive. Whole-number coordinates are what allow the exact check to run
    // with shift 0.
    std::uniform_int_distribution<std::int64_t> coord(0, 1 << 24);
    std::set<std::pair<std::int64_t, std::int64_t>> seen;
    KoArray<KoGePoint3d> pts(0, 1024);
    pts.setCapacity(static_cast<std::int32_t>(n));
    while (static_cast<std::uint32_t>(pts.length()) < n) {
        const std::int64_t x = coord(rng), y = coord(rng);
        // A repeated position is drawn again without being counted, so the loop ends with exactly
        // n distinct positions.
        if (!seen.insert({x, y}).second) continue;
        pts.append(KoGePoint3d(static_cast<double>(x), static_cast<double>(y), static_cast<double>((x + y) % 97)));
    }
    return pts;
}

// shift: coordinates are exact integers in units of 2^-shift.
void expectValidDelaunay(Built& b, std::uint32_t distinct, int shift = 0)
{
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    ASSERT_EQ(b.status, VelkSurfaceStatus::kOk);
    EXPECT_EQ(checkTinTopology(*b.tin), "");
    EXPECT_EQ(findNonDelaunayEdges(*b.tin, shift), "");
    // A triangulation of V points with h on the hull has 2V - 2 - h triangles. With four range
    // points as the hull, V = n + 4 and h = 4, which gives 2n + 2; 100 points give 202.
    EXPECT_EQ(inUseTriangles(*b.tin), 2 * distinct + 2);
    EXPECT_EQ(rangeTrianglesHidden(*b.tin), "");
}

class GeneralPosition : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(GeneralPosition, BuildsTheSameExactDelaunayNetworkInEitherOrder)
{
    const std::uint32_t n = GetParam();
    // The size doubles as the seed, so each size has its own repeatable point set.
    const KoArray<KoGePoint3d> forward = randomIntegerPoints(n, n);
    KoArray<KoGePoint3d> backward(forward);
    backward.reverse();
    std::vector<std::uint32_t> fwdOrder(n), bwdOrder(n);
    // Position k of the reversed array holds input n - 1 - k: with 100 points, the first one
    // delivered is input 99.
    for (std::uint32_t k = 0; k < n; ++k) fwdOrder[k] = k, bwdOrder[k] = n - 1 - k;

    Built a = build(forward);
    expectValidDelaunay(a, n);
    Built b = build(backward);
    expectValidDelaunay(b, n);
    // Record numbers differ between the two loads, so both sides are translated to input positions
    // first. Equality needs a unique triangulation: four cocircular points would allow either
    // diagonal, which is rare for random points on so wide a grid.
    EXPECT_TRUE(triangleSet(*a.tin, inputPositions(a, fwdOrder)) == triangleSet(*b.tin, inputPositions(b, bwdOrder)));
}

// Both sides of the switch to quadtree order, and a batch well into it.
INSTANTIATE_TEST_SUITE_P(Sizes, GeneralPosition, ::testing::Values(100u, 9999u, 10000u, 200000u / kLargeScale));

// Delivers a large uniform cloud without holding it in a host array.
class UniformReader : public VelkPointReader {
public:
    explicit UniformReader(std::uint32_t n) : m_n(n) {}
    bool nextPoint(double& x, double& y, double& z, bool* atEnd) override
    {
        // The end is reported through the return value and, if the caller passed a pointer,
        // through atEnd; atEnd is not written while points remain.
        if (m_next == m_n) {
            if (atEnd) *atEnd = true;
            return false;
        }
        // A fixed multiplicative walk over a 2^24 grid: distinct points, no repeats.
        const std::uint64_t k = m_next++;
        // k is 64 bits wide, so the product does not wrap at 32 bits. For k = 1 this gives x =
        // 2654435761 mod 16777213 = 3636107 and, below, y = 52848.
        x = static_cast<double>((k * 2654435761u) % 16777213u);
        y = static_cast<double>((k * 40503u + 12345u) % 16777199u);
        z = static_cast<double>(k % 101);
        return true;
    }
    void startOver() override { m_next = 0; }
    std::int32_t numPoints() override { return static_cast<std::int32_t>(m_n); }

private:
    std::uint32_t m_n;
    std::uint32_t m_next = 0;
};

TEST(PointLoading, AMillionPointsInTwoBatchesStayDelaunay)
{
    const std::uint32_t n = 1000000 / kLargeScale;
    Built b;
    UniformReader reader(n);
    b.status = b.tin->addPointList(&reader, VelkSurfacePoint::kAddedPoint, true, true, nullptr, &b.newIndices, true);
    ASSERT_EQ(b.newIndices.size(), n);
    std::uint32_t merged = 0;
    // A point that kept its own record has index k + 4, as the first input follows four earlier
    // records. Other indices count as merged and are taken off the expected number of distinct
    // points.
    for (std::uint32_t k = 0; k < n; ++k) merged += b.newIndices[k] != k + 4;
    expectValidDelaunay(b, n - merged);
}

// One row of the table: the points are generated only when the case runs, and shift tells the
// exact check how many fractional bits their coordinates need.
struct DegenerateCase {
    const char* name;
    KoArray<KoGePoint3d> (*points)();
    int shift;
};

// 14400 points, enough for the large-batch order. The four corners of every unit square lie on one
// circle, so the diagonals are ties that the Delaunay check has to accept either way.
KoArray<KoGePoint3d> lattice()
{
    KoArray<KoGePoint3d> pts;
    for (int i = 0; i < 120; ++i)
        for (int j = 0; j < 120; ++j) pts.append(KoGePoint3d(i, j, i * j % 7));
    return pts;
}

KoArray<KoGePoint3d> collinear()
{
    KoArray<KoGePoint3d> pts;
    for (int i = 0; i < 2000; ++i) pts.append(KoGePoint3d(3 * i, 2 * i, i));
    return pts;
}

// 10000 copies of one position must collapse into a single point. The scatter has y values ending
// in .5, so none of it can land on (500, 500), and shift 1 makes those halves whole numbers.
KoArray<KoGePoint3d> clusterAndScatter()
{
    KoArray<KoGePoint3d> pts;
    for (int i = 0; i < 10000; ++i) pts.append(KoGePoint3d(500, 500, i));
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i)
        pts.append(KoGePoint3d(static_cast<double>(rng() % 1000), static_cast<double>(rng() % 1000) + 0.5, 1));
    return pts;
}

// Doubles between 2^23 and 2^24 are spaced 2^-29 apart, and 1e7 lies in that range. Hence shift 29
// in the table turns these coordinates into exact integers.
KoArray<KoGePoint3d> millimetresAtTenMillion()
{
    KoArray<KoGePoint3d> pts;
    std::mt19937 rng(11);
    for (int i = 0; i < 3000; ++i)
        pts.append(KoGePoint3d(1e7 + (rng() % 2000) * 0.001, 1e7 + (rng() % 2000) * 0.001, 5));
    return pts;
}

TEST(PointLoading, DegenerateDataBuildsValidDelaunayNetworks)
{
    const DegenerateCase cases[] = {
        {"lattice, all cocircular", lattice, 0},
        {"collinear", collinear, 0},
        {"10,000 points at one position plus scatter", clusterAndScatter, 1},
        {"millimetre spacing at 1e7", millimetresAtTenMillion, 29},
    };
    for (const DegenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KoArray<KoGePoint3d> pts = c.points();
        Built b = build(pts);
        std::set<std::pair<double, double>> distinct;
        // Counts exactly equal positions. That matches the merged count because different
        // positions in these sets are about a millimetre or more apart, well beyond the 5e-5
        // offset that the duplicate test expects to merge.
        for (const KoGePoint3d& p : pts) distinct.insert({p.x, p.y});
        expectValidDelaunay(b, static_cast<std::uint32_t>(distinct.size()), c.shift);
    }
}

// Collects what the callbacks report; a duplicates entry holds x, y, the kept elevation and the
// merged elevation, in that order.
struct Reports {
    std::vector<std::array<double, 4>> duplicates;
    std::vector<std::array<double, 2>> noZ;
    std::vector<double> low, high;
};

// The lambdas capture nothing and reach r through the data pointers, so r must outlive the load.
// The tests declare it ahead of the TIN, which is therefore destroyed first.
VelkSurface::VelkSurfaceBuildCallbacks reportingCallbacks(Reports& r)
{
    VelkSurface::VelkSurfaceBuildCallbacks cb;
    cb.duplicatePoint = [](double x, double y, double kept, double dup, void* d) {
        static_cast<Reports*>(d)->duplicates.push_back({x, y, kept, dup});
    };
    cb.duplicatePointData = &r;
    cb.pointExcludedNoZ = [](double x, double y, void* d) { static_cast<Reports*>(d)->noZ.push_back({x, y}); };
    cb.pointExcludedNoZData = &r;
    cb.pointExcludedTooLow = [](double, double, double z, void* d) { static_cast<Reports*>(d)->low.push_back(z); };
    cb.pointExcludedTooLowData = &r;
    cb.pointExcludedTooHigh = [](double, double, double z, void* d) { static_cast<Reports*>(d)->high.push_back(z); };
    cb.pointExcludedTooHighData = &r;
    return cb;
}

TEST(PointLoading, DuplicatesMergeIntoTheSurvivorAndAreReported)
{
    // Small batches go in input order, large ones in quadtree order: both must merge the same way.
    for (const std::uint32_t scatter : {10u, 12000u}) {
        SCOPED_TRACE(scatter);
        KoArray<KoGePoint3d> pts = randomIntegerPoints(scatter, 3);
        pts.append(KoGePoint3d(pts[0].x, pts[0].y, 99.0));
        // The offset is about 7e-5 in length. Other positions are at least 1 apart, so this point
        // can merge only with pts[1].
        pts.append(KoGePoint3d(pts[1].x + 5e-5, pts[1].y - 5e-5, -7.0));
        Reports r;
        Built b;
        b.tin->setBuildCallbacks(reportingCallbacks(r));
        b.status = b.tin->addPointArray(pts, VelkSurfacePoint::kAddedPoint, nullptr, &b.newIndices);
        ASSERT_EQ(b.status, VelkSurfaceStatus::kOk);
        ASSERT_EQ(b.newIndices.size(), scatter + 2);
        EXPECT_EQ(b.newIndices[scatter], b.newIndices[0]);
        EXPECT_EQ(b.newIndices[scatter + 1], b.newIndices[1]);
        ASSERT_EQ(r.duplicates.size(), 2u);
        // Quadtree order may meet the later copy first: then the earlier one is the merged point.
        for (int k = 0; k < 2; ++k) {
            const KoGePoint3d first = pts[k], second = pts[scatter + k];
            const bool laterMerged = std::any_of(r.duplicates.begin(), r.duplicates.end(), [&](auto& d) {
                // A report gives the merged point's own position, then the survivor's z, then the
                // merged z. For k = 0 with the later copy merged, that is pts[0]'s position, its z
                // and 99.
                return d == std::array<double, 4>{second.x, second.y, first.z, second.z};
            });
            const bool earlierMerged = std::any_of(r.duplicates.begin(), r.duplicates.end(), [&](auto& d) {
                return d == std::array<double, 4>{first.x, first.y, second.z, first.z};
            });
            EXPECT_TRUE(laterMerged || earlierMerged) << k;
        }
        EXPECT_EQ(b.tin->removedPointCount(), 2u);
        // Both extra points are gone from the network, so 10 scattered points leave 22 triangles.
        EXPECT_EQ(inUseTriangles(*b.tin), 2 * scatter + 2);
        EXPECT_EQ(checkTinTopology(*b.tin), "");
    }
}

TEST(PointLoading, FiltersSkipPointsWithoutElevationAndOutsideTheStrictLimits)
{
    KoArray<KoGePoint3d> pts;
    // 10.0 and 20.0 sit exactly on the limits and must be stored; 9.999 and 20.001 fall just
    // outside them.
    const double zs[] = {-1e20, 10.0, 9.999, 20.0, 20.001, 15.0, std::nan("")};
    for (int k = 0; k < 7; ++k) pts.append(KoGePoint3d(k, k * k % 5, zs[k]));
    pts.append(KoGePoint3d(std::numeric_limits<double>::infinity(), 1, 12));
    Reports r;
    Built b;
    b.tin->setBuildCallbacks(reportingCallbacks(r));
    // Switches the limit test on; the second load below leaves it off and sees the limits ignored.
    b.tin->setTestPointElevationInRange(true);
    b.tin->setGeneralOptions(b.tin->generalOptions() | VelkSurfaceTin::kExcludeElevationsLessThan |
                             VelkSurfaceTin::kExcludeElevationsGreaterThan);
    b.tin->setExcludeLessThan(10.0);
    b.tin->setExcludeGreaterThan(20.0);
    b.status = b.tin->addPointArray(pts, VelkSurfacePoint::kAddedPoint, nullptr, &b.newIndices);
    ASSERT_EQ(b.status, VelkSurfaceStatus::kOk);
    const bool stored[] = {false, true, false, true, false, true, false, false};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(b.newIndices.at(k) != kNoIndex, stored[k]) << k;
    // A z that cannot be compared (NaN) counts as below the lower limit; the infinite x is reported as
    // a point without elevation.
    ASSERT_EQ(r.low.size(), 3u);
    // While the limits are active, -1e20 is reported as too low; with them off, the same point is
    // reported as having no elevation.
    EXPECT_EQ(r.low[0], -1e20);
    EXPECT_EQ(r.low[1], 9.999);
    EXPECT_TRUE(std::isnan(r.low[2]));
    EXPECT_EQ(r.high, (std::vector<double>{20.001}));
    EXPECT_EQ(r.noZ.size(), 1u);

    // With the test off, the limits are ignored; -1e20 is always skipped.
    Reports r2;
    Built c;
    c.tin->setBuildCallbacks(reportingCallbacks(r2));
    c.status = c.tin->addPointArray(pts, VelkSurfacePoint::kAddedPoint, nullptr, &c.newIndices);
    EXPECT_EQ(std::count(c.newIndices.begin(), c.newIndices.end(), kNoIndex), 3);
    // The three are the -1e20 point, the NaN elevation and the infinite x. The first was placed at
    // (0, 0), which the next check confirms.
    EXPECT_EQ(r2.noZ.size(), 3u);
    EXPECT_EQ(r2.noZ[0], (std::array<double, 2>{0.0, 0.0}));
}

} // namespace
