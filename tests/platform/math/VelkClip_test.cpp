/*
 * Checks the segment clipper, which cuts a segment at a polygon's border and passes the pieces in
 * order to an inside or an outside callback, and the point-in-polygon check. A Recorder attached
 * to a clip stores what the callbacks receive, tagged with the side. Random cases are compared
 * with a winding number computed separately; small squares cover borders, early stops and bad
 * input. The recorder has to be emptied between segments when the pieces of one are to be checked
 * alone.
 */
#include "platform/math/VelkClip.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/math/VelkPointInPolygonCheck.h"
#include "support/VelkGeometryOracles.h"

using velktest::makePolygon;

namespace {

struct Piece {
    KoGePoint3d start;
    KoGePoint3d end;
    bool inside;
};

// Stores pieces in the order they arrive. Both callbacks share one list, so gaps and wrong
// alternation between the sides can be seen.
struct Recorder {
    std::vector<Piece> pieces;
    int stopAfter = -1;
    static bool inside(const KoGePoint3d& a, const KoGePoint3d& b, void* data) { return record(a, b, data, true); }
    static bool outside(const KoGePoint3d& a, const KoGePoint3d& b, void* data) { return record(a, b, data, false); }
    static bool record(const KoGePoint3d& a, const KoGePoint3d& b, void* data, bool in)
    {
        auto* self = static_cast<Recorder*>(data);
        self->pieces.push_back({a, b, in});
        // The piece is stored before the limit is tested, so the one that triggers the stop is
        // still in the list. A negative limit never stops.
        return self->stopAfter < 0 || static_cast<int>(self->pieces.size()) < self->stopAfter;
    }
    // The clip is given this object's address, so the recorder must stay in place for as long as
    // the clip may call it.
    void attach(VelkClip& clip)
    {
        clip.setInside(&Recorder::inside, this);
        clip.setOutside(&Recorder::outside, this);
    }
};

const KoGePoint3d kOffset(3e6, 1e6, 0.0);
KoGePoint3d at(double x, double y, double z = 0.0)
{
    return {kOffset.x + x, kOffset.y + y, z};
}

// The pieces run from start to end without gap or overlap, alternate sides and keep z on the line.
void expectExactCover(const std::vector<Piece>& pieces, const KoGePoint3d& a, const KoGePoint3d& b)
{
    // Ends only this helper when it fails, which keeps front() and back() from being used on an
    // empty list.
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front().start, a);
    EXPECT_EQ(pieces.back().end, b);
    double param = 0.0;
    const KoGeVector3d ab = b - a;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0) {
            EXPECT_EQ(pieces[k].start, pieces[k - 1].end);
            // Two neighbours on the same side would mean a cut where the segment does not change
            // sides.
            EXPECT_NE(pieces[k].inside, pieces[k - 1].inside);
        }
        // Position of the piece's end along the segment, from 0 at a to 1 at b: on a line from 0
        // to 10, an end at 4 gives 40 / 100 = 0.4. It divides by the squared length, so a and b
        // must differ.
        const double t = (pieces[k].end - a).dotProduct(ab) / ab.lengthSqrd();
        EXPECT_GE(t, param - 1e-12); // moving forward
        param = t;
        EXPECT_NEAR(pieces[k].end.z, a.z + (b.z - a.z) * t, 1e-6);
    }
}

} // namespace

TEST(VelkClip, PiecesCoverRandomSegmentsOnceAndLieOnTheirSide)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> coord(-1200.0, 1200.0);
    for (int round = 0; round < 10; ++round) {
        const auto polygon = velktest::makeStarPolygon(rng, 8 + round * 10, kOffset, 1000);
        VelkClip clip(polygon, false);
        ASSERT_TRUE(clip.isValid());
        Recorder rec;
        rec.attach(clip);
        for (int k = 0; k < 300; ++k) {
            // Every third segment starts and ends on polygon vertices, to hit the degenerate cases.
            const bool onVertices = k % 3 == 0;
            const KoGePoint3d a = onVertices ? polygon[k % polygon.length()] : at(coord(rng), coord(rng), coord(rng));
            // The multiplier spreads the end vertices round the polygon, so the segments are not
            // all between neighbours.
            const KoGePoint3d b = onVertices ? polygon[(k * 7 + 3) % polygon.length()] : at(coord(rng), coord(rng), 5);
            rec.pieces.clear();
            ASSERT_TRUE(clip.go(a, b));
            expectExactCover(rec.pieces, a, b);
            for (const auto& piece : rec.pieces) {
                const KoGePoint3d mid = piece.start + (piece.end - piece.start) * 0.5;
                // A piece lies on one side, so its middle can stand for it. A middle this close to
                // the border, as for a piece running along an edge, has no clear side and is
                // skipped.
                if (velktest::distanceToBorder(mid.x, mid.y, polygon) < 1e-6) continue;
                EXPECT_EQ(piece.inside, velktest::windingNumber(mid.x, mid.y, polygon) != 0);
            }
        }
    }
}

TEST(VelkClip, BorderPiecesFollowTheFlagOrTheDirectionRule)
{
    // 4 x 4 square, counter-clockwise.
    const auto square = makePolygon({at(0, 0), at(4, 0), at(4, 4), at(0, 4), at(0, 0)});
    struct Case {
        const char* name;
        bool borderIsInside;
        bool allowCoincident;
        KoGePoint3d a, b;
        bool wantInside; // of the single piece
    };
    // With coincident lines allowed, the flag decides for a piece on the border. Otherwise
    // direction does: this border runs counter-clockwise with the inside on its left, so going
    // along with it counts as inside and against it as outside. The last two rows set the flag to
    // the opposite of the expected side to show that it has no say.
    const Case cases[] = {
        {"along the bottom, border inside", true, true, at(1, 0), at(3, 0), true},
        {"along the bottom, border outside", false, true, at(1, 0), at(3, 0), false},
        {"with the border's direction", false, false, at(1, 0), at(3, 0), true},
        {"against the border's direction", true, false, at(3, 0), at(1, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VelkClip clip(square, c.borderIsInside);
        clip.setAllowCoincidentLines(c.allowCoincident);
        EXPECT_EQ(clip.getAllowCoincidentLines(), c.allowCoincident);
        Recorder rec;
        rec.attach(clip);
        ASSERT_TRUE(clip.go(c.a, c.b));
        ASSERT_EQ(rec.pieces.size(), 1u);
        EXPECT_EQ(rec.pieces[0].inside, c.wantInside);
    }
    // A segment that runs partly along the border and then leaves it.
    VelkClip clip(square, false);
    clip.setAllowCoincidentLines(false);
    Recorder rec;
    rec.attach(clip);
    // From x = 2 to 4 the segment follows the border's direction and counts as inside; from 4 to 6
    // it is off the square. The only cut is at the corner.
    ASSERT_TRUE(clip.go(at(2, 0), at(6, 0)));
    ASSERT_EQ(rec.pieces.size(), 2u);
    EXPECT_TRUE(rec.pieces[0].end.isEqualTo(at(4, 0)));
    EXPECT_TRUE(rec.pieces[0].inside);
    EXPECT_FALSE(rec.pieces[1].inside);
}

TEST(VelkClip, TriangleEdgesNextToTheBorderGoToTheTrianglesSide)
{
    const auto square = makePolygon({at(0, 0), at(4, 0), at(4, 4), at(0, 4)});
    VelkClip clip(square, false);
    clip.setAllowCoincidentLines(false);
    Recorder rec;
    rec.attach(clip);
    // Counter-clockwise triangles sharing the edge (0,0)-(4,0): one inside, one below.
    const KoGePoint3d inner[3] = {at(0, 0), at(4, 0), at(2, 2)};
    const KoGePoint3d outer[3] = {at(4, 0), at(0, 0), at(2, -2)};
    // The inner triangle walks the shared edge from (0, 0) to (4, 0), with the border, and the
    // outer one walks it back. The direction rule so puts the edge on the side of the triangle it
    // belongs to.
    for (const auto* tri : {inner, outer}) {
        rec.pieces.clear();
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(clip.go(tri[k], tri[(k + 1) % 3]));
        // Compares addresses, which is enough to tell which of the two arrays is being walked.
        for (const auto& piece : rec.pieces) EXPECT_EQ(piece.inside, tri == inner);
    }
}

TEST(VelkClip, StopsWhenACallbackSaysSoAndHandlesDegenerateInput)
{
    const auto square = makePolygon({at(0, 0), at(4, 0), at(4, 4), at(0, 4)});
    VelkClip clip(square, true);
    Recorder rec;
    rec.attach(clip);
    rec.stopAfter = 1;
    // Unstopped, this segment would give three pieces: outside, inside, outside.
    EXPECT_FALSE(clip.go(at(-1, 2), at(5, 2)));
    EXPECT_EQ(rec.pieces.size(), 1u);
    rec.stopAfter = -1;
    rec.pieces.clear();
    EXPECT_TRUE(clip.go(at(2, 2), at(2, 2))); // a point
    ASSERT_EQ(rec.pieces.size(), 1u);
    EXPECT_TRUE(rec.pieces[0].inside);
    EXPECT_TRUE(clip.pointInPolygon(at(4, 2)));
    // When an end is not finite, or so large that its square overflows a double, the whole segment
    // comes back as one outside piece, although it starts inside the square. The call still
    // returns true, as nothing asked it to stop.
    for (const auto& far : {KoGePoint3d(NAN, 0, 0), KoGePoint3d(1e300, 1e300, 0), KoGePoint3d(INFINITY, 0, 0)}) {
        rec.pieces.clear();
        EXPECT_TRUE(clip.go(at(2, 2), far));
        ASSERT_EQ(rec.pieces.size(), 1u);
        EXPECT_FALSE(rec.pieces[0].inside);
    }
    // The same border point counted as inside above, where the clip was built with the border
    // included.
    EXPECT_FALSE(VelkClip(square, false).pointInPolygon(at(4, 2)));

    // Repeated vertices and a spike along an edge do not change the inside.
    const auto spiky = makePolygon({at(0, 0), at(0, 0), at(4, 0), at(6, 0), at(4, 0), at(4, 4), at(0, 4)});
    VelkClip spikyClip(spiky, false);
    ASSERT_TRUE(spikyClip.isValid());
    EXPECT_TRUE(spikyClip.pointInPolygon(at(2, 2)));
    EXPECT_FALSE(spikyClip.pointInPolygon(at(5, 2)));

    // No points, two points, three on one line, and a vertex that is not a number. Such a clip
    // takes no point as inside and reports a segment whole, as outside, so a caller still receives
    // all of it.
    for (const auto& bad :
         {makePolygon({}), makePolygon({at(0, 0), at(1, 1)}), makePolygon({at(0, 0), at(1, 1), at(2, 2)}),
          makePolygon({at(0, 0), at(1, 0), {NAN, 0.0, 0.0}})}) {
        VelkClip invalid(bad, true);
        EXPECT_FALSE(invalid.isValid());
        EXPECT_FALSE(invalid.pointInPolygon(at(0.5, 0.5)));
        Recorder r;
        r.attach(invalid);
        EXPECT_TRUE(invalid.go(at(0, 0), at(1, 0)));
        ASSERT_EQ(r.pieces.size(), 1u);
        EXPECT_FALSE(r.pieces[0].inside);
    }
}

TEST(VelkClip, ACallbackMayRunAnotherClip)
{
    const auto big = makePolygon({at(0, 0), at(10, 0), at(10, 10), at(0, 10)});
    const auto small = makePolygon({at(4, 0), at(6, 0), at(6, 10), at(4, 10)});
    VelkClip inner(small, false);
    Recorder rec;
    rec.attach(inner);
    VelkClip outer(big, false);
    // Passing on the inner clip's result carries a stop from its callbacks up to the outer clip.
    outer.setInside(
        [](const KoGePoint3d& a, const KoGePoint3d& b, void* data) { return static_cast<VelkClip*>(data)->go(a, b); },
        &inner);
    ASSERT_TRUE(outer.go(at(-5, 5), at(15, 5)));
    // The outer clip passes on x from 0 to 10, and the strip cuts that at 4 and 6. The parts
    // beyond the big square are not recorded, because the outer clip has no outside callback.
    ASSERT_EQ(rec.pieces.size(), 3u);
    EXPECT_TRUE(rec.pieces[1].inside);
    EXPECT_TRUE(rec.pieces[1].start.isEqualTo(at(4, 5)));
    EXPECT_TRUE(rec.pieces[1].end.isEqualTo(at(6, 5)));
}

TEST(VelkPointInPolygonCheck, AgreesWithWindingNumberAndHonoursItsTolerance)
{
    std::mt19937 rng(33);
    std::uniform_real_distribution<double> coord(-1100.0, 1100.0);
    const auto polygon = velktest::makeStarPolygon(rng, 300, kOffset, 1000);
    VelkPointInPolygonCheck check(polygon, 1e-6);
    ASSERT_TRUE(check.isValid());
    for (int k = 0; k < 5000; ++k) {
        const double x = kOffset.x + coord(rng), y = kOffset.y + coord(rng);
        // Points within ten times the check's tolerance are skipped, since there the border rule
        // and not the winding number may decide.
        if (velktest::distanceToBorder(x, y, polygon) < 1e-5) continue;
        ASSERT_EQ(check.inPolygon(x, y, false), velktest::windingNumber(x, y, polygon) != 0);
    }
    // The middle of an edge is on the border only up to rounding, so the tolerance has to catch
    // it; the last argument then gives the answer.
    const KoGePoint3d mid = polygon[0] + (polygon[1] - polygon[0]) * 0.5;
    EXPECT_TRUE(check.inPolygon(mid.x, mid.y, true));
    EXPECT_FALSE(check.inPolygon(mid.x, mid.y, false));
    // The point asked about is the polygon's only vertex, yet the answer is false even with the
    // border counted, as one point makes no polygon.
    EXPECT_FALSE(VelkPointInPolygonCheck(makePolygon({at(0, 0)}), 1e-4).inPolygon(kOffset.x, kOffset.y, true));
    EXPECT_FALSE(check.inPolygon(NAN, kOffset.y, true));
    EXPECT_FALSE(check.inPolygon(kOffset.x, INFINITY, true));
}
