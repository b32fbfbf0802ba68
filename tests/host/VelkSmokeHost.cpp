// A host that sees nothing of the engine but its installed headers and libVelkSurface.so. It takes the
// address of every export of the surface and TIN handles (VelkSmokeHostExports.cpp), uses every exported
// class of the surface foundation and the TIN, and runs one road: points and breaklines, an edit,
// contour bands, validation, an ".mms" round trip, a rebuild, an inclusion tree and a cache enabler.
// Exits nonzero when any check fails. (Delaunay refinement is not in the engine yet, so the road leaves
// it out.)
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "VelkPolygonInclusionTree.h"
#include "VelkSmokeHost.h"
#include "VelkSurfaceCallbackSetter.h"
#include "VelkSurfaceFileManagers.h"
#include "VelkSurfaceFilename.h"
#include "VelkSurfaceMemoryManager.h"
#include "VelkSurfacePoint.h"
#include "VelkSurfaceReaders.h"
#include "VelkSurfaceRes.h"
#include "VelkSurfaceServicesCacheEnabler.h"
#include "VelkSurfaceTin.h"
#include "VelkSurfaceTinCallbackSetter.h"
#include "VelkSurfaceTinRecords.h"
#include "VelkSurfaceTinTopologyResolver.h"
#include "VelkSurfaceTolerances.h"
#include "platform/utility/VelkResString.h"

namespace {

// Raised by check and read by main for the exit code.
int g_failures = 0;

// Returns whether or not the condition holds, so one run can report several failures. A condition
// that needs an earlier success has to guard itself with && inside the same call.
void check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++g_failures;
}

// The height is linear in x and y, so interpolation within a triangle gives it back up to
// rounding, however the points are triangulated. Over the survey it runs from 97.2 at (0, 140) to
// 107 at (140, 0).
double plane(double x, double y)
{
    return 100.0 + 0.05 * x - 0.02 * y;
}

// A jittered 15 x 15 survey over [0, 140]^2 on the plane, from a fixed seed.
KoArray<KoGePoint3d> surveyPoints()
{
    // The generator is local and its seed constant, so repeated calls in a run return the same
    // points in the same order. edit relies on this to find a point again.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    KoArray<KoGePoint3d> points;
    for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 15; ++col) {
            // For col or row 0 and 14 the remainder is zero and the jitter is skipped, which keeps
            // the outline an exact square with a corner at (140, 140). Elsewhere a jitter of at
            // most 3 on steps of 10 leaves neighbouring columns and rows at least 4 apart, so no
            // two points coincide.
            const double x = 10.0 * col + (col % 14 ? jitter(gen) : 0.0);
            const double y = 10.0 * row + (row % 14 ? jitter(gen) : 0.0);
            points.append(KoGePoint3d(x, y, plane(x, y)));
        }
    return points;
}

// A lookup that fails counts as a mismatch, just like a height off by more than 1e-9.
bool elevationsOnThePlane(VelkSurfaceTin& tin)
{
    for (const auto& [x, y] : {std::pair{12.5, 33.0}, {70.0, 70.0}, {101.0, 18.0}, {131.0, 120.0}}) {
        double z = 0.0;
        if (tin.findElevationAtXY(x, y, &z, false) != VelkSurfaceStatus::kOk) return false;
        if (std::fabs(z - plane(x, y)) > 1e-9) return false;
    }
    return true;
}

// Counts locked triangle sides rather than edges: an edge locked from both of its triangles adds
// 2. Triangles flagged as not in the network are passed over.
std::uint32_t lockedEdgeCount(VelkSurfaceTin& tin)
{
    std::uint32_t triangles = 0, locked = 0;
    tin.getNumberOfTriangles(&triangles, nullptr, nullptr);
    for (std::uint32_t tri = 0; tri < triangles; ++tri)
        for (const auto edge :
             {VelkSurfaceTin::kTriangleEdge0, VelkSurfaceTin::kTriangleEdge1, VelkSurfaceTin::kTriangleEdge2})
            if (!tin.getNotInNetwork(tri) && tin.getEdgeLockedFlag(tri, edge)) ++locked;
    return locked;
}

void buildFromPointsAndBreaklines(VelkSurfaceTin& tin)
{
    int duplicates = 0;
    // duplicates is declared before guard, so the counter outlives the callback that points to it.
    // The callback has to be in place before the points are added.
    VelkSurfaceTinCallbackSetter guard(&tin, true);
    guard.setDuplicatePointCallback([](double, double, double, double, void* n) { ++*static_cast<int*>(n); },
                                    &duplicates);
    const KoArray<KoGePoint3d> points = surveyPoints();
    VelkArrayPointReader reader(points);
    check(tin.addPointList(&reader, VelkSurfacePoint::kAddedPoint, true, true, nullptr) == VelkSurfaceStatus::kOk,
          "points through an array reader");
    // Point 20 is row 1, column 5, which is already in the TIN. The call still returns kOk, and a
    // count of exactly 1 also shows that the first list held no repeats.
    VelkSinglePointReader again(points[20].x, points[20].y, points[20].z);
    check(tin.addPointList(&again, VelkSurfacePoint::kAddedPoint, true, true, nullptr) == VelkSurfaceStatus::kOk &&
              duplicates == 1,
          "a point given twice is reported to the callback setter's duplicate callback");
    KoArray<KoGePoint3d> breakline;
    // The vertices are (14, 38), (63, 66) and (126, 102), with heights on the plane so that the
    // elevation check still holds.
    for (const double t : {0.1, 0.45, 0.9})
        breakline.append(KoGePoint3d(140 * t, 30 + 80 * t, plane(140 * t, 30 + 80 * t)));
    // Three vertices make two segments. With at least one edge each, locked from both sides,
    // lockedEdgeCount reaches 4 or more.
    check(tin.addBreakline(breakline, false, true) == VelkSurfaceStatus::kOk && lockedEdgeCount(tin) >= 4,
          "a locked breakline");
    check(elevationsOnThePlane(tin), "elevations on the plane");
}

// Deletes an interior point and lifts another; the plane holds away from them.
void edit(VelkSurfaceTin& tin)
{
    const std::uint32_t before = tin.getNumberOfSurfacePoints();
    // No usable index until findPointAtXY fills it in; the && below keeps modifyPoint from running
    // when that search fails.
    std::uint32_t lifted = 0xFFFFFFFFu;
    // Index 108 is row 7, column 3, since the survey is stored row by row.
    const KoGePoint3d interior = surveyPoints()[7 * 15 + 3];
    check(tin.deletePointAtXY(interior.x, interior.y) == VelkSurfaceStatus::kOk, "an interior point deleted");
    check(tin.getNumberOfSurfacePoints() == before - 1, "one point fewer");
    // With true the value is an offset and not a new height: the corner goes from 104.2 to about
    // 104.7.
    check(tin.findPointAtXY(140.0, 140.0, &lifted) == VelkSurfaceStatus::kOk &&
              tin.modifyPoint(lifted, 0.5, true) == VelkSurfaceStatus::kOk &&
              tin.getPoint3d(lifted).z > plane(140, 140),
          "a corner point lifted");
    // Taking the offset back returns the corner to the plane, on which the later elevation checks
    // depend.
    check(tin.modifyPoint(lifted, -0.5, true) == VelkSurfaceStatus::kOk, "and lowered back");
}

double bandedArea(VelkSurfaceTin& tin)
{
    std::vector<std::pair<double, double>> bands;
    // Eight bands from 96 to 108 meet without gaps and enclose the plane's range of 97.2 to 107,
    // so their areas add up to the whole. The step of 1.5 is exact in binary, so the bounds gather
    // no rounding error.
    for (double z = 96.0; z < 108.0; z += 1.5) bands.emplace_back(z, z + 1.5);
    double area = 0.0;
    const bool done = tin.enumContourBands(
        [](const KoArray<KoGePoint3d>& polygon, void* user, int) {
            // The shoelace sum gives twice the signed area. The % joins the last corner to the
            // first, and fabs makes the direction of the ring irrelevant.
            double twice = 0.0;
            for (int k = 0; k < polygon.length(); ++k) {
                const KoGePoint3d &p = polygon[k], &q = polygon[(k + 1) % polygon.length()];
                twice += p.x * q.y - q.x * p.y;
            }
            *static_cast<double*>(user) += std::fabs(twice) / 2.0;
            return true;
        },
        &area, bands, false);
    // A negative area cannot match the positive plan area, so an enumeration that breaks off fails
    // the caller's check.
    return done ? area : -1.0;
}

void validateAndBand(VelkSurfaceTin& tin)
{
    // Starting at -1 makes a count that was never filled in differ from zero. boundary and
    // nonShared are collected but not compared.
    int nonCcw = -1, boundary = -1, badNeighbors = -1, nonShared = -1;
    check(tin.validate(&nonCcw, &boundary, &badNeighbors, &nonShared) && nonCcw == 0 && badNeighbors == 0,
          "the TIN validates");
    VelkSurfaceTinTopologyResolver resolver(&tin);
    check(resolver.validate(nullptr, nullptr, nullptr, nullptr), "the topology resolver finds nothing to repair");
    double planArea = 0.0;
    tin.getArea(&planArea, nullptr, nullptr, nullptr);
    // The tolerance scales with the area: for the 140 x 140 square it is about 0.02 out of 19600.
    check(planArea > 0.0 && std::fabs(bandedArea(tin) - planArea) < 1e-6 * planArea,
          "the contour bands cover the visible plan area");
}

std::string narrow(const VelkSurfaceFilename& path)
{
    std::ostringstream out;
    out << path;
    return out.str();
}

void roundTripAndRebuild(VelkSurfaceTin& tin)
{
    const VelkSurfaceFilename written = tin.writeMMSFile(VelkSurfaceFilename(L""), 701);
    check(!written.empty(), "written to a temporary .mms file");
    std::unique_ptr<VelkSurfaceTin> read = VelkSurfaceTin::CreateFromMMS(written, L"read", nullptr);
    // The file is removed before the comparison, so a mismatch leaves nothing behind and the TIN
    // just read has to stand without it.
    std::filesystem::remove(narrow(written));
    // read is tested first because the dereferences after it need a TIN.
    check(read && read->getNumberOfSurfaceTriangles() == tin.getNumberOfSurfaceTriangles() &&
              lockedEdgeCount(*read) == lockedEdgeCount(tin) && elevationsOnThePlane(*read),
          "read back with the same triangles, locked edges and elevations");

    // Saved beforehand because the rebuild works on tin itself. The triangle count is not compared
    // afterwards, only points, locked sides and elevations.
    const std::uint32_t locked = lockedEdgeCount(tin), points = tin.getNumberOfSurfacePoints();
    check(tin.rebuildFromPoints(true, true) == VelkSurfaceStatus::kOk && tin.hasSnapshot() &&
              tin.getNumberOfSurfacePoints() == points && lockedEdgeCount(tin) == locked && tin.checkTin(nullptr) &&
              elevationsOnThePlane(tin),
          "rebuilt from its live points with its locked edges");
}

// The squares of a 10 x 10 field: two 2 x 2 inside it, a 1 x 1 inside the first; levels 1, 2, 2, 3.
void inclusionTree()
{
    auto square = [](double x, double y, double side) {
        auto* ring = new KoArray<KoGePoint3d>;
        for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {side, 0.0}, {side, side}, {0.0, side}})
            ring->append(KoGePoint3d(x + dx, y + dy, 0.0));
        return ring;
    };
    VelkPolygonInclusionTree tree(true);
    bool inserted = true;
    // insert stands to the left of &&, so the remaining rings are still inserted after one has
    // failed.
    for (KoArray<KoGePoint3d>* ring : {square(0, 0, 10), square(1, 1, 2), square(1.5, 1.5, 1), square(6, 6, 2)})
        inserted = tree.insert(ring) && inserted;
    // Has to come before the search, whose callback reads level. The multiset ignores visiting
    // order, so the two squares on level 2 may come in either order.
    tree.initNodeLevel();
    std::multiset<int> levels;
    tree.breathFirstSearch(
        [](VelkPolygonInclusionTreeNode* node, void* user) {
            static_cast<std::multiset<int>*>(user)->insert(node->level);
            return true;
        },
        &levels);
    check(inserted && levels == std::multiset<int>{1, 2, 2, 3}, "an inclusion tree of nested squares");
}

void enablerAndNaturalNeighbour(VelkSurfaceTin& tin)
{
    double z = 0.0;
    {
        // The cache is tied to this block. The same elevations are asked for while enabler lives
        // and again after its destructor, so both ways of looking them up are checked.
        const VelkSurfaceServicesCacheEnabler enabler(&tin, 1);
        check(elevationsOnThePlane(tin), "elevations with the triangle services cached");
        // Natural-neighbour weights reproduce linear functions, so this result has to match the
        // plane too.
        check(tin.findElevationAtXYByNaturalNeighbor(63.0, 41.0, z) == VelkSurfaceStatus::kOk &&
                  std::fabs(z - plane(63.0, 41.0)) < 1e-9,
              "a natural-neighbour elevation on the plane");
    }
    check(elevationsOnThePlane(tin), "and again once the enabler is gone");
}

// Indexed input without points or faces: only the reader's default members are used.
class EmptyIndexedReader : public VelkPointAndFaceReader {
public:
    // Reports the end on the first call: atEnd becomes true and the return value says that there
    // is no point.
    bool nextPoint(bool* atEnd) override
    {
        *atEnd = true;
        return false;
    }
    bool currentPoint(double&, double&, double&, std::uint32_t&) override { return false; }
    bool nextFace(std::uint32_t&) override { return false; }
    bool currentFaceVisible(std::uint32_t&, bool&) override { return false; }
    bool currentFacePoints(std::uint32_t&, std::uint32_t&, std::uint32_t&) override { return false; }
    bool currentFaceNeighbors(std::uint32_t&, std::uint32_t&, std::uint32_t&) override { return false; }
    void startOverPoints() override {}
    void startOverFaces() override {}
    std::uint32_t numPoints() override { return 0; }
    std::uint32_t numFaces() override { return 0; }
};

// The remaining exported classes of the foundation and the TIN records, each used once.
void foundationClasses()
{
    check(VelkSurfaceMemoryManager::allocationStrategy() == 1, "virtual memory is the default strategy");
    check(VelkSurfaceTolerances::getPointLiesOnPoint() > 0.0, "a tolerance read");
    {
        const VelkSurfaceRes scope;
        VelkResString text;
        check(text.loadString(1014) && !text.text().empty(), "a text from the resource library beside the engine");
    }
    // Four points as x, y, z. The circle through the first three has centre (0.5, 0.5) and squared
    // radius 0.5; (0.4, 0.4) has a squared distance of 0.02 from the centre and so lies inside.
    // The three run counterclockwise, which makes the sign for inside positive.
    const double circle[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0.4, 0.4, 0};
    check(pointsInCircle(circle) > 0.0, "the exact in-circle test");
    const VelkSurfaceTinPoint record(1.0, 2.0, 3.0);
    VelkSurfaceTinTriangle triangle;
    triangle.setNeighbors(4, 5, 6);
    check(record.getZ() == 3.0 && triangle.getNeighborTriangleFromEdge(1) == 5, "TIN records");
    const VelkSurfacePoint point(VelkSurfacePoint::kPointType4);
    check(point.getPointType() == VelkSurfacePoint::kPointType4, "a surface point's type");

    KoArray<KoGePoint3d> corners;
    // The same six corners are read in two ways: in threes they give two triangles, as a single
    // ring one polygon.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}, {2.0, 1.0}, {1.0, 2.0}})
        corners.append(KoGePoint3d(x, y, 1.0));
    VelkMultiTriFaceReader triangles(corners);
    const std::vector<KoArray<KoGePoint3d>> polygons{corners};
    VelkMultiPolyFaceReader faces(polygons);
    check(triangles.numFaces() == 2 && faces.numFaces() == 1, "face readers");
    EmptyIndexedReader indexed;
    // Start as true so that the default has to clear them. The qualified calls below bypass
    // virtual dispatch and run the base class's own bodies.
    bool e0 = true, e1 = true, e2 = true;
    indexed.VelkPointAndFaceReader::currentFaceLockedEdges(e0, e1, e2);
    check(!e0 && !e1 && !e2 && indexed.VelkPointAndFaceReader::maxPointIndex() == 0 &&
              indexed.VelkPointAndFaceReader::maxFaceIndex() == 0,
          "the defaults of an indexed reader");

    VelkSurfaceExternalFilesManager files(true);
    const VelkSurfaceFilename& scratch = files.newFile(VelkSurfaceFilename(L""));
    // The && chain below fixes the order of write, close, reopen and read, and stops at the first
    // failure. 2.5 is exact in binary, so == is a fair comparison.
    double value = 0.0;
    check(!scratch.empty() && files.writeDouble(2.5) && files.closeFile() && files.openFile(scratch) &&
              files.readDouble(&value) && value == 2.5 && files.closeFile(),
          "a temporary file through the external files manager");
}

} // namespace

int main()
{
    keepEveryExport();
    std::printf("%zu exports linked\n", g_exportCount);
    foundationClasses();
    VelkSurfaceTin tin(L"smoke", L"host road", true);
    // The steps from here to the natural-neighbour check share one TIN. edit looks for points
    // placed by this call, and the later ones need the corner that edit puts back.
    buildFromPointsAndBreaklines(tin);
    edit(tin);
    validateAndBand(tin);
    roundTripAndRebuild(tin);
    enablerAndNaturalNeighbour(tin);
    inclusionTree();
    std::printf("%d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
