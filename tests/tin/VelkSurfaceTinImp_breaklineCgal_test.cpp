// Comparisons with an outside constrained triangulation, built only where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include "VelkSurfaceTolerances.h"
#include "support/VelkBreaklineFixtures.h"
#include "support/VelkTinBreaklineOracle.h"
#include "support/VelkTinBuiltFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
// Exact predicates allow constraints that cross: the crossings become vertices.
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::Exact_predicates_tag>;
using Point = Kernel::Point_2;
using Segment = std::array<double, 4>;

std::vector<Segment> constrainedEdges(const Cdt& cdt)
{
    std::vector<Segment> out;
    for (auto e = cdt.finite_edges_begin(); e != cdt.finite_edges_end(); ++e) {
        if (!cdt.is_constrained(*e)) continue;
        const Point& a = e->first->vertex(Cdt::cw(e->second))->point();
        const Point& b = e->first->vertex(Cdt::ccw(e->second))->point();
        out.push_back({a.x(), a.y(), b.x(), b.y()});
    }
    return out;
}

bool sameSegment(const Segment& s, const Segment& t, double tol)
{
    const auto near = [tol](double ax, double ay, double bx, double by) {
        return std::fabs(ax - bx) <= tol && std::fabs(ay - by) <= tol;
    };
    return (near(s[0], s[1], t[0], t[1]) && near(s[2], s[3], t[2], t[3])) ||
           (near(s[0], s[1], t[2], t[3]) && near(s[2], s[3], t[0], t[1]));
}

// Two vertices of the reference closer than the snap distance: three lines crossing there, which the
// walk's snap onto a vertex joins into one point where the reference keeps them apart.
bool hasVerticesWithinSnap(const Cdt& cdt, double snap)
{
    std::vector<std::pair<double, double>> points;
    for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v)
        points.emplace_back(v->point().x(), v->point().y());
    std::sort(points.begin(), points.end());
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size() && points[j].first - points[i].first <= snap; ++j)
            if (std::fabs(points[j].second - points[i].second) <= snap) return true;
    return false;
}

} // namespace

// Crossing polylines with crossings given points (0x100): the locked edges are the constrained
// edges of the reference's triangulation with the crossings as vertices, each within the snap
// distance of its twin. Inputs where the reference has crossings closer together than the snap
// are left out (the walk joins them by design).
TEST(VelkSurfaceTinImpBreaklineCgal, CrossingBreaklinesGiveTheReferencesConstrainedEdges)
{
    const double tol = VelkSurfaceTolerances::getPointLiesOnPoint();
    int compared = 0;
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        const std::vector<KoGePoint3d> samples = squareTerrainPoints(300, seed);
        const auto lines = velktest::randomPolylines(seed + 10, 10, 6, 2, 98, false);
        auto tin = buildDelaunayTin(samples);
        tin->setGeneralOptions(VelkSurfaceTin::kDefaultGeneralOptions | 0x100);
        Cdt cdt;
        for (const KoGePoint3d& p : samples) cdt.insert(Point(p.x, p.y));
        for (const velktest::Polyline& line : lines) {
            ASSERT_EQ(tin->addBreakline(velktest::asArray(line), false, true), VelkSurfaceStatus::kOk);
            for (std::size_t k = 1; k < line.size(); ++k)
                cdt.insert_constraint(Point(line[k - 1].x, line[k - 1].y), Point(line[k].x, line[k].y));
        }
        EXPECT_EQ(velktest::findBreaklineTinFaults(*tin), "");
        if (hasVerticesWithinSnap(cdt, 2 * tol)) continue;
        ++compared;

        const auto ours = velktest::lockedEdgeCoordinates(*tin);
        const auto theirs = constrainedEdges(cdt);
        EXPECT_EQ(ours.size(), theirs.size());
        for (const Segment& s : ours) {
            bool found = false;
            for (const Segment& t : theirs) found = found || sameSegment(s, t, tol);
            EXPECT_TRUE(found) << s[0] << " " << s[1] << " - " << s[2] << " " << s[3];
        }
    }
    EXPECT_GE(compared, 3);
}
