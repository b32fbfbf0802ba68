#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkGridFixtures.h"

namespace {

struct Plane {
    double a, b, c; // z = a + b x + c y
    long double at(long double x, long double y) const { return a + b * x + c * y; }
};

using Polygon = std::vector<std::pair<long double, long double>>;

// The part of the polygon where the plane lies above (sign 1) or below (sign -1) the datum.
Polygon clipToSide(const Polygon& polygon, const Plane& plane, double datum, int sign)
{
    Polygon out;
    const auto height = [&](const auto& p) { return sign * (plane.at(p.first, p.second) - datum); };
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const auto& p = polygon[k];
        const auto& q = polygon[(k + 1) % polygon.size()];
        const long double hp = height(p), hq = height(q);
        if (hp >= 0) out.push_back(p);
        if ((hp < 0) != (hq < 0)) {
            const long double t = hp / (hp - hq);
            out.push_back({p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)});
        }
    }
    return out;
}

// The integral of |plane - datum| over a polygon, and its area: area times the value at the centroid.
long double integral(const Polygon& polygon, const Plane& plane, double datum, long double* areaOut = nullptr)
{
    long double area = 0, cx = 0, cy = 0;
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const auto& p = polygon[k];
        const auto& q = polygon[(k + 1) % polygon.size()];
        const long double cross = p.first * q.second - q.first * p.second;
        area += cross / 2;
        cx += (p.first + q.first) * cross / 6;
        cy += (p.second + q.second) * cross / 6;
    }
    if (areaOut) *areaOut = area;
    if (area == 0) return 0;
    return std::fabs(area * (plane.at(cx / area, cy / area) - datum));
}

struct Volumes {
    double net, below, above, area;
};

Volumes closedForm(const Polygon& region, const Plane& plane, double datum)
{
    long double area = 0;
    integral(region, plane, datum, &area);
    const long double above = integral(clipToSide(region, plane, datum, 1), plane, datum);
    const long double below = integral(clipToSide(region, plane, datum, -1), plane, datum);
    return {double(above - below), double(below), double(above), double(area)};
}

void expectClose(double found, double expected, const char* what)
{
    EXPECT_NEAR(found, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(GridVolumes, PlanesAgainstDatumsBelowAboveAndCutting)
{
    const Plane plane{3.0, 0.25, -0.4};
    for (const VelkSurfaceGridGeometry& g :
         {VelkSurfaceGridGeometry{0, 0, 1, 1, 0}, VelkSurfaceGridGeometry{12.5, -7, 2, 0.75, 0.6}}) {
        const int i0 = -3, j0 = 2, cols = 7, rows = 5;
        auto grid = velktest::makeFilledGrid(g, i0, j0, cols, rows, [&](int i, int j) {
            double x, y;
            VelkSurfaceGridImp(g).nodePosition(i, j, x, y);
            return double(plane.at(x, y));
        });
        Polygon region;
        for (const auto& [i, j] : {std::pair{i0, j0}, {i0 + cols, j0}, {i0 + cols, j0 + rows}, {i0, j0 + rows}}) {
            double x, y;
            grid->nodePosition(i, j, x, y);
            region.push_back({x, y});
        }
        for (const double datum : {-50.0, 50.0, 3.0, 1.7}) {
            SCOPED_TRACE(testing::Message() << "turn " << g.orientation << " datum " << datum);
            const Volumes expected = closedForm(region, plane, datum);
            double net = 0, below = 0, above = 0, area = 0;
            ASSERT_TRUE(grid->volume(net, below, above, datum));
            expectClose(net, expected.net, "net");
            expectClose(below, expected.below, "below");
            expectClose(above, expected.above, "above");

            // A boundary inside the grid: its closed form over the polygon.
            KoArray<KoGePoint3d> boundary;
            Polygon inside;
            for (const auto& [fi, fj] : {std::pair{-2.3, 2.6}, {3.1, 3.4}, {2.2, 6.5}, {-1.0, 5.2}}) {
                const double x =
                    g.originX + fi * g.xSpacing * std::cos(g.orientation) - fj * g.ySpacing * std::sin(g.orientation);
                const double y =
                    g.originY + fi * g.xSpacing * std::sin(g.orientation) + fj * g.ySpacing * std::cos(g.orientation);
                boundary.append({x, y, 0});
                inside.push_back({x, y});
            }
            const Volumes clipped = closedForm(inside, plane, datum);
            ASSERT_TRUE(grid->boundedVolume(boundary, net, below, above, area, datum));
            expectClose(net, clipped.net, "bounded net");
            expectClose(below, clipped.below, "bounded below");
            expectClose(above, clipped.above, "bounded above");
            expectClose(area, clipped.area, "bounded plan area");
        }
    }
}

TEST(GridVolumes, OneFlatCellAndHiddenCells)
{
    VelkSurfaceGridImp grid(0, 0, 2, 2, 0);
    for (const auto& [i, j] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) grid.addPoint(i, j, 5.0);
    double net = 0, below = -1, above = 0, area = 0;
    ASSERT_TRUE(grid.volume(net, below, above, 3.0));
    EXPECT_DOUBLE_EQ(net, 8.0);
    EXPECT_DOUBLE_EQ(below, 0.0);
    EXPECT_DOUBLE_EQ(above, 8.0);

    // The volume leaves a hidden cell out, the bounded volume counts it.
    velktest::setCellVisible(grid, 0, 0, false);
    ASSERT_TRUE(grid.volume(net, below, above, 3.0));
    EXPECT_EQ(net, 0.0);
    KoArray<KoGePoint3d> around;
    for (const KoGePoint3d& p :
         {KoGePoint3d(-1, -1, 0), KoGePoint3d(3, -1, 0), KoGePoint3d(3, 3, 0), KoGePoint3d(-1, 3, 0)})
        around.append(p);
    ASSERT_TRUE(grid.boundedVolume(around, net, below, above, area, 3.0));
    EXPECT_DOUBLE_EQ(net, 8.0);
    EXPECT_DOUBLE_EQ(area, 4.0);

    // A boundary that is no clipper: false, outputs as they were.
    KoArray<KoGePoint3d> bowtie;
    for (const KoGePoint3d& p :
         {KoGePoint3d(0, 0, 0), KoGePoint3d(2, 2, 0), KoGePoint3d(2, 0, 0), KoGePoint3d(0, 2, 0)})
        bowtie.append(p);
    net = -7;
    EXPECT_FALSE(grid.boundedVolume(bowtie, net, below, above, area, 3.0));
    EXPECT_EQ(net, -7);
}

} // namespace
