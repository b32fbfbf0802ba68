#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/VelkPolygonTriangleClassifier.h"
#include "support/VelkGeometryOracles.h"

namespace {

using Relation = VelkPolygonTriangleClassifier::Relation;

// Exact for integer coordinates: the closed triangle meets the polygon's border when a side meets
// an edge or the polygon lies in it (then its first vertex does).
bool triangleMeetsBorder(const KoGePoint3d t[3], const KoArray<KoGePoint3d>& polygon)
{
    const int n = polygon.length();
    for (int e = 0; e < n; ++e)
        for (int k = 0; k < 3; ++k)
            if (velktest::integerSegmentsMeet(t[k], t[(k + 1) % 3], polygon[e], polygon[(e + 1) % n])) return true;
    const auto side = [&](const KoGePoint3d& p, const KoGePoint3d& q, const KoGePoint3d& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    const double s0 = side(t[0], t[1], polygon[0]), s1 = side(t[1], t[2], polygon[0]),
                 s2 = side(t[2], t[0], polygon[0]);
    return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// Random integer triangles of several sizes over a star polygon, some with corners on its vertices:
// every certain answer must be right, and most of the small triangles that the border misses (those
// over a few cells) must get one.
TEST(PolygonTriangleClassifier, CertainAnswersAreRightAndCommon)
{
    std::mt19937 rng(11);
    for (int n : {3, 12, 200}) {
        SCOPED_TRACE(n);
        const KoArray<KoGePoint3d> polygon = velktest::makeStarPolygon(rng, n, {0, 0, 0}, 1000);
        const VelkPolygonTriangleClassifier classifier(polygon);
        ASSERT_TRUE(classifier.isValid());
        std::uniform_int_distribution<int> pos(-1100, 1100), vertex(0, n - 1);
        int smallMissing = 0, smallDecided = 0;
        for (int k = 0; k < 4000; ++k) {
            const int size = k % 3 == 0 ? 5 : (k % 3 == 1 ? 40 : 300);
            std::uniform_int_distribution<int> step(-size, size);
            KoGePoint3d t[3];
            t[0] = k % 7 == 0 ? polygon[vertex(rng)] : KoGePoint3d(pos(rng), pos(rng), 0);
            t[1] = t[0] + KoGeVector3d(step(rng), step(rng), 0);
            t[2] = t[0] + KoGeVector3d(step(rng), step(rng), 0);
            if (velktest::shoelaceArea({t[0], t[1], t[2]}) == 0.0) continue;
            const Relation got = classifier.classify(t[0], t[1], t[2]);
            const bool meets = triangleMeetsBorder(t, polygon);
            if (!meets && size < 300) ++smallMissing;
            if (got == Relation::kMayMeetBorder) continue;
            if (size < 300) ++smallDecided;
            ASSERT_FALSE(meets) << k << ": " << t[0].x << "," << t[0].y << " " << t[1].x << "," << t[1].y << " "
                                << t[2].x << "," << t[2].y;
            const KoGePoint3d centroid((t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3, 0);
            const bool inside = velktest::windingNumber(centroid.x, centroid.y, polygon) != 0;
            ASSERT_EQ(got, inside ? Relation::kInside : Relation::kOutside) << k;
        }
        EXPECT_GT(smallDecided, 0.9 * smallMissing);
    }
}

TEST(PolygonTriangleClassifier, FarOffsetsAndDegenerateInput)
{
    // A square around (500000, 4000000) with 1e-3 spacing in its triangles keeps certain answers.
    const double x0 = 500000.0, y0 = 4000000.0;
    const KoArray<KoGePoint3d> square =
        velktest::makePolygon({{x0, y0, 0}, {x0 + 10, y0, 0}, {x0 + 10, y0 + 10, 0}, {x0, y0 + 10, 0}, {x0, y0, 0}});
    const VelkPolygonTriangleClassifier classifier(square);
    ASSERT_TRUE(classifier.isValid());
    const KoGePoint3d in(x0 + 5, y0 + 5, 0), out(x0 + 12, y0 + 5, 0);
    const KoGeVector3d d(1e-3, 0, 0), e(0, 1e-3, 0);
    EXPECT_EQ(classifier.classify(in, in + d, in + e), Relation::kInside);
    EXPECT_EQ(classifier.classify(out, out + e, out + d), Relation::kOutside);
    // A triangle on the border, a flat one there and one with a non-finite corner are left to the clipper.
    const KoGePoint3d corner(x0, y0, 0);
    EXPECT_EQ(classifier.classify(corner, corner + d, corner + e), Relation::kMayMeetBorder);
    EXPECT_EQ(classifier.classify(corner - d, corner + d, corner + d + d), Relation::kMayMeetBorder);
    EXPECT_EQ(classifier.classify(in, in + d, KoGePoint3d(NAN, y0, 0)), Relation::kMayMeetBorder);

    EXPECT_FALSE(VelkPolygonTriangleClassifier(velktest::makePolygon({{0, 0, 0}, {1, 1, 0}, {0, 0, 0}})).isValid());
    EXPECT_FALSE(VelkPolygonTriangleClassifier(velktest::makePolygon({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}})).isValid());
}

} // namespace
