/*
 * Tests the walks of a TIN surface along a segment or a polyline: the points reported, their
 * codes, the visible runs and the visibility of a single piece. All tests but the last take a TIN
 * from hiddenRangeTin, whose range area has triangles but counts as off the surface. A static
 * callback gets a collector as its user data; the walk fills it, and the checks then read it in
 * report order. What is visible is checked through elevation lookups and deleted flags. The last
 * test goes through the surface handle and builds its own data there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "VelkSurfaceTin.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using Code = VelkSurface::EnumPointsAlongPolylinePointCode;
using Position = VelkSurfaceTin::VelkSurfaceTinTrianglePoint;
using Edge = VelkSurfaceTin::VelkSurfaceTinTriangleEdge;

// The arguments of one callback, kept so that the checks can run after the walk. tri is kNoIndex
// for an end that has no triangle record.
struct Reported {
    KoGePoint3d point;
    Code code;
    std::uint32_t tri;
    bool border;
    Position vertex;
    Edge edge;
};

// Collects every report; stops (answers false) at report number stopAt when it is set.
struct Collector {
    std::vector<Reported> points;
    // 0 means never: the size is compared after the point is added, so it is at least 1.
    std::size_t stopAt = 0;

    static bool callback(const KoGePoint3d& p, Code code, void* data, std::uint32_t tri, bool border, Position v,
                         Edge e)
    {
        auto& c = *static_cast<Collector*>(data);
        c.points.push_back({p, code, tri, border, v, e});
        // With stopAt 3 the first two reports answer true and the third, already stored, answers
        // false.
        return c.points.size() != c.stopAt;
    }
    // Counts the reports whose code has a bit of the mask, so kStartCodes finds a start whether it
    // lies on or off the surface.
    int count(int codeMask) const
    {
        int n = 0;
        for (const Reported& r : points) n += (r.code & codeMask) != 0;
        return n;
    }
};

constexpr int kStartCodes = VelkSurface::kStartPointOffSurface | VelkSurface::kStartPointOnSurface;
constexpr int kEndCodes = VelkSurface::kEndPointOffSurface | VelkSurface::kEndPointOnSurface;

// The range triangles are hidden but stay in the network, so a walk that starts in them has a
// triangle record while its code says off the surface.
std::unique_ptr<VelkSurfaceTinImp> hiddenRangeTin()
{
    auto tin = buildDelaunayTin(squareTerrainPoints(150, 8));
    tin->hideRangePointTriangles();
    return tin;
}

bool onVisibleSurface(VelkSurfaceTinImp& tin, const KoGePoint3d& p)
{
    // Asks the elevation lookup rather than the walk under test; only the status counts, so null
    // is passed for the height.
    return tin.findElevationAtXY(p.x, p.y, nullptr, false) == VelkSurfaceStatus::kOk;
}

// Codes tell start, interior and end apart, and on or off the visible surface; a point without a
// record (the segment's ends beyond the range box) is off the surface and carries no triangle.
TEST(TinPointsAlongLine, CodesMarkStartInteriorAndEnd)
{
    auto tin = hiddenRangeTin();
    KoGePoint3d lo, hi;
    // The ends beyond the box are derived from the measured range, so they lie outside it whatever
    // its size.
    tin->getRange(&lo, &hi);
    struct Case {
        const char* name;
        KoGePoint3d from, to;
        bool startWithoutRecord, endWithoutRecord;
    };
    // In each case from and to differ in x, which the division by c.to.x - c.from.x below needs.
    const Case cases[] = {
        {"inside the data", {10, 20, 0}, {90, 70, 0}, false, false},
        {"from the hidden range area", {-50, 50, 0}, {60, 40, 0}, false, false},
        {"from beyond the range box", {lo.x - 30, 40, 0}, {60, 45, 0}, true, false},
        {"to beyond the range box", {60, 45, 0}, {hi.x + 30, 40, 0}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collector got;
        ASSERT_TRUE(tin->enumPointsAlongLine(KoGeLineSeg3d(c.from, c.to), Collector::callback, &got, kNoIndex, kNoIndex,
                                             nullptr));
        ASSERT_GE(got.points.size(), 3u);
        EXPECT_EQ(got.count(kStartCodes), 1);
        EXPECT_EQ(got.count(kEndCodes), 1);
        EXPECT_NE(got.points.front().code & kStartCodes, 0);
        EXPECT_NE(got.points.back().code & kEndCodes, 0);
        EXPECT_EQ(got.points.front().point.x, c.from.x);
        EXPECT_EQ(got.points.back().point.x, c.to.x);
        EXPECT_EQ(got.points.front().tri == kNoIndex, c.startWithoutRecord);
        EXPECT_EQ(got.points.back().tri == kNoIndex, c.endWithoutRecord);
        // Begins below 0 so that the start, at parameter 0, passes. From x = 10 to x = 90 a point
        // at x = 30 has t = 0.25; an equal value may follow, a smaller one may not.
        double along = -1.0;
        for (const Reported& r : got.points) {
            const double t = (r.point.x - c.from.x) / (c.to.x - c.from.x);
            EXPECT_GE(t, along);
            along = t;
            if (r.tri == kNoIndex) {
                EXPECT_TRUE(r.code == VelkSurface::kStartPointOffSurface || r.code == VelkSurface::kEndPointOffSurface);
                continue;
            }
            const bool visible = !tin->getDeletedFlag(r.tri);
            // Both directions count: a visible triangle must give one of the on-surface codes, and
            // a hidden one must not.
            EXPECT_EQ(r.code == VelkSurface::kStartPointOnSurface || r.code == VelkSurface::kInteriorPointOnSurface ||
                          r.code == VelkSurface::kEndPointOnSurface,
                      visible);
        }
    }
    // Entirely beyond the range box: the two ends, off the surface.
    Collector missed;
    ASSERT_TRUE(tin->enumPointsAlongLine(KoGeLineSeg3d(KoGePoint3d(hi.x + 1, 0, 0), KoGePoint3d(hi.x + 5, 9, 0)),
                                         Collector::callback, &missed, kNoIndex, kNoIndex, nullptr));
    ASSERT_EQ(missed.points.size(), 2u);
    EXPECT_EQ(missed.points[0].code, VelkSurface::kStartPointOffSurface);
    EXPECT_EQ(missed.points[1].code, VelkSurface::kEndPointOffSurface);
    EXPECT_EQ(missed.points[0].tri, kNoIndex);
    // A segment of no length still starts and ends.
    Collector still;
    ASSERT_TRUE(tin->enumPointsAlongLine(KoGeLineSeg3d(KoGePoint3d(40, 40, 0), KoGePoint3d(40, 40, 0)),
                                         Collector::callback, &still, kNoIndex, kNoIndex, nullptr));
    ASSERT_EQ(still.points.size(), 2u);
    EXPECT_EQ(still.points[0].code, VelkSurface::kStartPointOnSurface);
    EXPECT_EQ(still.points[1].code, VelkSurface::kEndPointOnSurface);
}

// A polyline reports one start, one end and each joint once (as an interior point), also with
// repeated vertices and when it passes its own end on the way; a false from the callback ends the
// whole polyline.
TEST(TinPointsAlongLine, PolylinesReportEachJointOnceAndStopAtTheFirstFalse)
{
    auto tin = hiddenRangeTin();
    const std::vector<std::vector<KoGePoint3d>> lines = {
        {{10, 10, 0}, {50, 30, 0}, {40, 80, 0}, {90, 90, 0}},
        {{10, 10, 0}, {10, 10, 0}, {50, 30, 0}, {50, 30, 0}, {90, 40, 0}, {90, 40, 0}},
        {{20, 20, 0}, {60, 60, 0}, {20, 20, 0}},
        {{10, 10, 0}, {50, 50, 0}, {10, 80, 0}, {50, 50, 0}}, // passes its end on the way
        {{30, 30, 0}, {30, 30, 0}},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.size());
        Collector got;
        ASSERT_TRUE(tin->enumPointsAlongPolyline(&line, Collector::callback, &got));
        EXPECT_EQ(got.count(kStartCodes), 1);
        EXPECT_EQ(got.count(kEndCodes), 1);
        EXPECT_NE(got.points.front().code & kStartCodes, 0);
        EXPECT_NE(got.points.back().code & kEndCodes, 0);
        for (std::size_t k = 1; k < line.size(); ++k) {
            // Left out are a repeat of the vertex before, which is no new joint, and a vertex
            // equal to the end, whose reports would be mixed with the end's: in the fourth line
            // (50, 50) is both joint 1 and the end. In the second line only joint 2, at (50, 30),
            // is left to check.
            if (line[k].isEqualTo(line[k - 1]) || line[k].isEqualTo(line.back())) continue;
            int seen = 0;
            for (const Reported& r : got.points) {
                if (r.point.x != line[k].x || r.point.y != line[k].y) continue;
                ++seen;
                EXPECT_EQ(r.code, VelkSurface::kInteriorPointOnSurface);
            }
            EXPECT_EQ(seen, 1) << "joint " << k;
        }
        // Neighbouring reports must differ, unless there are just two: the fifth line has no
        // length, so its start and end are the same point.
        for (std::size_t k = 1; k < got.points.size() && got.points.size() > 2; ++k)
            EXPECT_FALSE(got.points[k].point.isEqualTo(got.points[k - 1].point)) << "report " << k;
    }
    // Stopped at the first segment's third report: nothing of the later segments is reported.
    Collector stopped;
    stopped.stopAt = 3;
    EXPECT_FALSE(tin->enumPointsAlongPolyline(&lines[0], Collector::callback, &stopped));
    // Exactly 3 also means that no end point is sent after the false.
    EXPECT_EQ(stopped.points.size(), 3u);
}

// The runs handed out lie on the visible surface from point to point, and what lies between two
// runs does not.
TEST(TinPointsAlongLine, VisibleRunsCoverTheVisibleSurfaceOnly)
{
    auto tin = hiddenRangeTin();
    // Hide a patch in the middle.
    for (std::uint32_t t = 0; t < tin->records().triangleCount(); ++t) {
        const KoGePoint3d c = tin->getCentroid(t);
        // The centroid decides, so a triangle is hidden whole and the rim of the patch follows
        // triangle edges, not the circle of radius 15.
        if (std::hypot(c.x - 50, c.y - 50) < 15) tin->setDeletedFlag(t, true);
    }
    struct Runs {
        std::vector<std::vector<KoGePoint3d>> runs;
        // The signature, a run of points and the segment, picks the overload that hands out runs
        // in place of single points.
        static bool callback(const KoArray<KoGePoint3d>& run, const KoGeLineSeg3d&, void* data)
        {
            auto& r = static_cast<Runs*>(data)->runs;
            r.emplace_back(run.begin(), run.end());
            return true;
        }
    };
    std::mt19937 rng(4);
    // Ends from -20 to 120 fall inside and outside the data, so runs can also begin or finish at
    // its edge.
    std::uniform_real_distribution<double> u(-20, 120);
    int split = 0;
    for (int k = 0; k < 60; ++k) {
        const KoGePoint3d a(u(rng), u(rng), 0), b(u(rng), u(rng), 0);
        SCOPED_TRACE(testing::Message() << a.x << ", " << a.y << " -> " << b.x << ", " << b.y);
        Runs got;
        ASSERT_TRUE(tin->enumPointsAlongLine(KoGeLineSeg3d(a, b), Runs::callback, &got));
        // A run is handed out when it ends; the last one once more at the segment's end.
        if (got.runs.size() >= 2 && got.runs.back() == got.runs[got.runs.size() - 2]) got.runs.pop_back();
        for (std::size_t r = 0; r < got.runs.size(); ++r) {
            const auto& run = got.runs[r];
            ASSERT_GE(run.size(), 2u);
            for (std::size_t p = 0; p + 1 < run.size(); ++p) {
                // The middle of each piece is checked too, as two visible ends alone would not
                // show a hidden triangle between them.
                const KoGePoint3d mid((run[p].x + run[p + 1].x) / 2, (run[p].y + run[p + 1].y) / 2, 0);
                EXPECT_TRUE(onVisibleSurface(*tin, run[p]));
                EXPECT_TRUE(onVisibleSurface(*tin, mid));
            }
            if (r == 0) continue;
            const KoGePoint3d& end = got.runs[r - 1].back();
            // The midpoint between the end of one run and the start of the next; if it were
            // visible, the two should have been one run.
            const KoGePoint3d gap((end.x + run.front().x) / 2, (end.y + run.front().y) / 2, 0);
            EXPECT_FALSE(onVisibleSurface(*tin, gap));
            ++split;
        }
    }
    // Without this the test could pass with no gap ever checked, since lines with fewer than two
    // runs skip that check.
    EXPECT_GT(split, 5);
}

TEST(TinPointsAlongLine, TheTwoPointSlotForwardsCodes)
{
    auto tin = hiddenRangeTin();
    struct Codes {
        std::vector<Code> codes;
        static bool callback(const KoGePoint3d&, Code code, void* data)
        {
            static_cast<Codes*>(data)->codes.push_back(code);
            return true;
        }
    } got;
    // Called through the base class, whose two-point form takes the ends as points instead of a
    // KoGeLineSeg3d.
    VelkSurfaceImp& surface = *tin;
    ASSERT_TRUE(surface.enumPointsAlongLine(KoGePoint3d(10, 10, 0), KoGePoint3d(90, 60, 0), Codes::callback, &got));
    ASSERT_GE(got.codes.size(), 3u);
    EXPECT_EQ(got.codes.front(), VelkSurface::kStartPointOnSurface);
    EXPECT_EQ(got.codes.back(), VelkSurface::kEndPointOnSurface);
    for (std::size_t k = 1; k + 1 < got.codes.size(); ++k)
        EXPECT_EQ(got.codes[k], VelkSurface::kInteriorPointOnSurface);
    // With no callback the walk still answers true.
    EXPECT_TRUE(surface.enumPointsAlongLine(KoGePoint3d(10, 10, 0), KoGePoint3d(90, 60, 0), nullptr, nullptr));
}

// The handle: the visible points of a walk, and the visibility of a piece between two locations;
// host indices out of range answer false and grow nothing.
TEST(TinPointsAlongLine, HandleExports)
{
    VelkSurfaceTin surface(L"walk", nullptr, true);
    KoArray<KoGePoint3d> input;
    for (const KoGePoint3d& p : squareTerrainPoints(100, 2)) input.append(p);
    ASSERT_EQ(surface.addPointArray(input, VelkSurfacePoint::kAddedPoint, nullptr), VelkSurfaceStatus::kOk);
    KoArray<KoGePoint3d> along;
    ASSERT_EQ(surface.findPointsAlongLine(KoGeLineSeg3d(KoGePoint3d(-40, 50, 0), KoGePoint3d(140, 50, 0)), along),
              VelkSurfaceStatus::kOk);
    ASSERT_GT(along.length(), 5);
    for (const KoGePoint3d& p : along) {
        double z = 0.0;
        EXPECT_EQ(surface.findElevationAtXY(p.x, p.y, &z, false), VelkSurfaceStatus::kOk);
        EXPECT_NEAR(p.z, z, 1e-9);
    }
    EXPECT_NEAR(along[0].x, 0.0, 1e-9); // the hidden range area before the data is left out

    std::uint32_t tri = kNoIndex;
    VelkSurfaceTin::VelkSurfaceTinTrianglePoint vertex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge edge;
    ASSERT_EQ(surface.findTriangleAtXY(50.3, 50.2, &tri, &vertex, &edge, kNoIndex), VelkSurfaceStatus::kOk);
    std::uint32_t nb = kNoIndex, n1 = kNoIndex, n2 = kNoIndex;
    surface.getNeighbors(tri, &nb, &n1, &n2);
    // The same edge as edge 0 of tri, numbered as nb sees it.
    const Edge back = surface.findEdgeFacingNeighbor(nb, tri);
    bool common = false;
    // Vertex 0 and the midpoint of edge 0 of the same triangle share edge 0; an edge seen from both sides.
    EXPECT_TRUE(surface.segmentIsVisible(tri, VelkSurfaceTin::kTrianglePoint0, VelkSurfaceTin::kNoTriangleEdge, tri,
                                         VelkSurfaceTin::kNoTrianglePoint, VelkSurfaceTin::kTriangleEdge0, common));
    EXPECT_TRUE(common);
    EXPECT_TRUE(surface.segmentIsVisible(tri, VelkSurfaceTin::kNoTrianglePoint, VelkSurfaceTin::kTriangleEdge0, nb,
                                         VelkSurfaceTin::kNoTrianglePoint, back, common));
    // Both triangles at edge 0 are hidden, so the piece along it has no visible triangle left.
    // common still comes back true below, so it does not depend on visibility.
    surface.setDeletedFlag(tri, true);
    surface.setDeletedFlag(nb, true);
    EXPECT_FALSE(surface.segmentIsVisible(tri, VelkSurfaceTin::kTrianglePoint0, VelkSurfaceTin::kNoTriangleEdge, tri,
                                          VelkSurfaceTin::kNoTrianglePoint, VelkSurfaceTin::kTriangleEdge0, common));
    EXPECT_TRUE(common);

    std::uint32_t total = 0;
    surface.getNumberOfTriangles(&total, nullptr, nullptr);
    // The index lies 100 past the triangle count; it is refused, and common, true until now, is
    // set to false.
    EXPECT_FALSE(surface.segmentIsVisible(total + 100, VelkSurfaceTin::kTrianglePoint0, VelkSurfaceTin::kNoTriangleEdge,
                                          tri, VelkSurfaceTin::kTrianglePoint1, VelkSurfaceTin::kNoTriangleEdge,
                                          common));
    EXPECT_FALSE(common);
    // 7 is cast to a vertex number although a triangle has only vertices 0 to 2.
    EXPECT_FALSE(surface.segmentIsVisible(tri, static_cast<VelkSurfaceTin::VelkSurfaceTinTrianglePoint>(7),
                                          VelkSurfaceTin::kNoTriangleEdge, tri, VelkSurfaceTin::kTrianglePoint1,
                                          VelkSurfaceTin::kNoTriangleEdge, common));
    std::uint32_t after = 0;
    surface.getNumberOfTriangles(&after, nullptr, nullptr);
    EXPECT_EQ(after, total);

    Collector got;
    // The two triangles hidden above do not matter here, since kStartCodes accepts a start on or
    // off the surface.
    ASSERT_TRUE(surface.enumPointsAlongLine(KoGeLineSeg3d(KoGePoint3d(10, 10, 0), KoGePoint3d(80, 30, 0)),
                                            Collector::callback, &got));
    EXPECT_EQ(got.count(kStartCodes), 1);
    // Two segments, yet one end is expected: the joint at (80, 30) must not be reported as an end.
    std::vector<KoGePoint3d> line{{10, 10, 0}, {80, 30, 0}, {20, 90, 0}};
    Collector poly;
    ASSERT_TRUE(surface.enumPointsAlongPolyline(&line, Collector::callback, &poly));
    EXPECT_EQ(poly.count(kEndCodes), 1);
}

} // namespace
