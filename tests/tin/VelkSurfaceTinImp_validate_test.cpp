/*
 * Checks what validate returns, counts and prints for sound networks and for a small network
 * damaged in one way at a time. SixTriangles supplies a fresh network with known triangle numbers,
 * a damage function edits its records directly, and the counts are compared with values worked out
 * by hand. Each network in the damage table is also validated plain and with the triangles found
 * by provableTriangles, and both runs must agree. Report text is read through a
 * VelkDebuggerCapture, whose place in the code decides which runs it sees.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/VelkDebuggerCapture.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// The range square with a point in each of its two triangles: six triangles, each hull edge in
// its own triangle.
//   t0 = (LL, LR, p), t2 = (LR, UR, p), t3 = (UR, LL, p), t1 = (LL, UR, q), t4 = (UR, UL, q), t5 = (UL, LL, q)
struct SixTriangles {
    // Members are initialised in the order they are declared, so the TIN must come before the
    // splits that use it. The triangle numbers listed above depend on splitting 0 before 1.
    std::unique_ptr<VelkSurfaceTinImp> tin = makeRangeSquareTin();
    std::uint32_t p = splitTriangle(*tin, 0, 3, -3, 1);
    std::uint32_t q = splitTriangle(*tin, 1, -3, 3, 2);
};

// Triangles a caller could prove: counter-clockwise, and each link to another of them met by a
// link back across the same two points. Found by brute force over the records: all ccw triangles,
// less those with a failing link to the rest, until none fails.
VelkBitArray provableTriangles(VelkSurfaceTinImp& tin)
{
    const std::uint32_t count = tin.records().triangleCount(), points = tin.records().pointCount();
    VelkBitArray proven(count);
    for (std::uint32_t t = 0; t < count; ++t) {
        const auto& v = tin.triangleRecord(t)->m_points;
        if (v[0] >= points || v[1] >= points || v[2] >= points) continue;
        const KoGePoint3d a = tin.getPoint3d(v[0]), b = tin.getPoint3d(v[1]), c = tin.getPoint3d(v[2]);
        // Twice the signed area in plan: (0,0), (1,0), (0,1) gives 1 and passes, while a collinear
        // triangle gives 0 and is not proven, like a clockwise one.
        proven.set(t, (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0.0);
    }
    // Edge e runs from point e to point e + 1, and the neighbour must run the same edge the other
    // way. For t0's edge 2, p to LL, t3 answers with its edge 1, LL to p.
    const auto linkAgrees = [&](std::uint32_t t, std::uint32_t e, std::uint32_t nb) {
        const VelkSurfaceTinTriangle &rt = *tin.triangleRecord(t), &rn = *tin.triangleRecord(nb);
        for (std::uint32_t f = 0; f < 3; ++f)
            if (rn.m_neighbors[f] == t)
                return rn.m_points[f] == rt.m_points[(e + 1) % 3] && rn.m_points[(f + 1) % 3] == rt.m_points[e];
        return false;
    };
    // A further pass needs a bit cleared in the one before it, and no bit is set again here, so
    // the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::uint32_t t = 0; t < count; ++t) {
            if (!proven[t]) continue;
            for (std::uint32_t e = 0; e < 3; ++e) {
                const std::uint32_t nb = tin.triangleRecord(t)->m_neighbors[e];
                // A link past the records, or to a triangle already dropped, is not held against
                // t. With t3 naming triangle 77, t0 is dropped because t3 no longer answers it,
                // and t3 stays proven.
                if (nb < count && proven[nb] && !linkAgrees(t, e, nb)) {
                    proven.set(t, false);
                    changed = true;
                    break;
                }
            }
        }
    }
    return proven;
}

// Validation told which triangles hold gives the verdict, counts and report it finds unaided.
void expectProvenTrianglesChangeNothing(VelkSurfaceTinImp& tin)
{
    const VelkBitArray proven = provableTriangles(tin);
    VelkTinValidationCounts plain, told;
    std::wstring plainReport, toldReport;
    bool plainValid, toldValid;
    {
        // Each run has a capture in its own block, so neither report can contain text from the
        // other.
        VelkDebuggerCapture capture;
        plainValid = tin.validate(&plain);
        plainReport = capture.text();
    }
    {
        VelkDebuggerCapture capture;
        toldValid = tin.validate(&told, &proven);
        toldReport = capture.text();
    }
    EXPECT_EQ(toldValid, plainValid);
    EXPECT_EQ(toldReport, plainReport);
    for (const auto field : {&VelkTinValidationCounts::badNeighbors, &VelkTinValidationCounts::nonSharedPoints,
                             &VelkTinValidationCounts::visibleTriangles, &VelkTinValidationCounts::totalTriangles,
                             &VelkTinValidationCounts::boundaryTriangles, &VelkTinValidationCounts::nonCcwTriangles,
                             &VelkTinValidationCounts::misclassifiedRangePoints,
                             &VelkTinValidationCounts::misclassifiedRangeTriangles})
        EXPECT_EQ(told.*field, plain.*field);
}

TEST(TinValidate, SoundNetworksValidateSilently)
{
    VelkDebuggerCapture capture;
    VelkSurfaceTinImp empty;
    VelkTinValidationCounts counts;
    // A wrong value planted beforehand shows that validate resets the counts, even for an empty
    // TIN.
    counts.badNeighbors = 99;
    EXPECT_TRUE(empty.validate(&counts));
    EXPECT_EQ(counts.totalTriangles, 0u);
    EXPECT_EQ(counts.badNeighbors, 0u);
    EXPECT_EQ(counts.tin, &empty);

    // Two triangles: open edges are not judged below three triangles.
    EXPECT_TRUE(makeRangeSquareTin()->validate(nullptr));

    SixTriangles s;
    ASSERT_EQ(checkTinTopology(*s.tin), "");
    // Hiding the hull triangle t4 lowers the visible count from 6 to 5, while the total and the
    // four boundary triangles still include it.
    s.tin->setDeletedFlag(4, true);
    EXPECT_TRUE(s.tin->validate(&counts));
    EXPECT_EQ(counts.totalTriangles, 6u);
    EXPECT_EQ(counts.visibleTriangles, 5u);
    EXPECT_EQ(counts.boundaryTriangles, 4u);
    // One capture covers the three networks validated above, and it is read before the helper
    // below sets up captures of its own.
    EXPECT_EQ(capture.text(), L"");
    expectProvenTrianglesChangeNothing(*s.tin);
}

TEST(TinValidate, CountsEachKindOfDamage)
{
    struct Expected {
        std::uint32_t bad, nonShared, boundary, nonCcw, rangePoints, rangeTriangles;
    };
    struct Case {
        const char* name;
        void (*damage)(SixTriangles&);
        Expected expected;
    };
    const Case cases[] = {
        {"point moved across an edge: t2 turns clockwise",
         [](SixTriangles& s) { s.tin->setCoordinates(s.p, 12, -3, 1); },
         {0, 0, 4, 1, 0, 0}},
        {"point on the hull line: t2 collinear",
         [](SixTriangles& s) { s.tin->setCoordinates(s.p, 10, 0, 1); },
         {0, 0, 4, 1, 0, 0}},
        {"t1 names t0, which does not name t1: counted from both sides",
         [](SixTriangles& s) { s.tin->triangleRecord(1)->m_neighbors[0] = 0; },
         {2, 0, 4, 0, 0, 0}},
        {"t1's links to t3 and t4 swapped: both point back across the wrong edges",
         [](SixTriangles& s) {
             // t3 and t4 still name t1, so no neighbour is bad. Four links disagree, t1's two and
             // the two back to it, each in both points: 4 x 2 = 8.
             auto& n = s.tin->triangleRecord(1)->m_neighbors;
             std::swap(n[0], n[1]);
         },
         {0, 8, 4, 0, 0, 0}},
        {"interior edge t0-t3 unlinked on both sides: a fifth boundary triangle",
         [](SixTriangles& s) {
             // Cutting both sides leaves no one-sided link, so no neighbour is bad. t0 already had
             // a hull edge, so t3 alone raises the boundary count from 4 to 5.
             s.tin->triangleRecord(0)->m_neighbors[2] = kNoIndex;
             s.tin->triangleRecord(3)->m_neighbors[1] = kNoIndex;
         },
         {0, 0, 5, 0, 0, 0}},
        {"t3 names a triangle past the records; t0 then names a t3 that does not name it back",
         [](SixTriangles& s) { s.tin->triangleRecord(3)->m_neighbors[1] = 77; },
         {2, 0, 4, 0, 0, 0}},
        {"range-triangle bit missing on t4",
         [](SixTriangles& s) { s.tin->updateRangeTriangleBit(4, VelkSurfaceTinTriangle()); },
         {0, 0, 4, 0, 0, 1}},
        {"lower-left range point typed as an ordinary point: four uses",
         [](SixTriangles& s) {
             // LL is a corner of t0, t1, t3 and t5, and the count goes up for each triangle that
             // uses the point, hence 4.
             std::uint32_t ll = kNoIndex;
             s.tin->getRangePoints(&ll, nullptr, nullptr, nullptr);
             auto& flags = s.tin->pointRecord(ll)->m_flags;
             flags = (flags & ~VelkSurfaceTinPoint::kTypeMask) | (2u << VelkSurfaceTinPoint::kTypeShift);
         },
         {0, 0, 4, 0, 4, 0}},
        {"ordinary point typed as a range point: three uses",
         [](SixTriangles& s) {
             // q is a corner of t1, t4 and t5, hence 3.
             auto& flags = s.tin->pointRecord(s.q)->m_flags;
             flags = (flags & ~VelkSurfaceTinPoint::kTypeMask) | (1u << VelkSurfaceTinPoint::kTypeShift);
         },
         {0, 0, 4, 0, 3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SixTriangles s;
        c.damage(s);
        // Runs before the capture below exists, so its reports cannot mix with the text checked at
        // the end.
        expectProvenTrianglesChangeNothing(*s.tin);
        VelkDebuggerCapture capture;
        VelkTinValidationCounts counts;
        EXPECT_FALSE(s.tin->validate(&counts));
        EXPECT_EQ(counts.badNeighbors, c.expected.bad);
        EXPECT_EQ(counts.nonSharedPoints, c.expected.nonShared);
        EXPECT_EQ(counts.boundaryTriangles, c.expected.boundary);
        EXPECT_EQ(counts.nonCcwTriangles, c.expected.nonCcw);
        EXPECT_EQ(counts.misclassifiedRangePoints, c.expected.rangePoints);
        EXPECT_EQ(counts.misclassifiedRangeTriangles, c.expected.rangeTriangles);
        EXPECT_EQ(counts.totalTriangles, 6u);
        // A search backwards from position 0 can match only at the start, so this tests the
        // prefix; the next test compares a whole report.
        EXPECT_EQ(capture.text().rfind(L"TIN validation failed.\n", 0), 0u);
    }
}

TEST(TinValidate, PrintsTheWholeReport)
{
    SixTriangles s;
    s.tin->triangleRecord(0)->m_neighbors[2] = kNoIndex;
    s.tin->triangleRecord(3)->m_neighbors[1] = kNoIndex;
    VelkDebuggerCapture capture;
    EXPECT_FALSE(s.tin->validate(nullptr));
    EXPECT_EQ(capture.text(), L"TIN validation failed.\n"
                              L"Surface name: <No Name Provided>\n"
                              L"Total triangles                   = 6\n"
                              L"Non-ccw triangles                 = 0        (should be 0)\n"
                              L"Visible triangles                 = 6\n"
                              L"Boundary triangles                = 5        (should be 4)\n"
                              L"Bad neighbors                     = 0        (should be 0)\n"
                              L"Non-shared points                 = 0        (should be 0)\n"
                              L"Mis-classified range points       = 0        (should be 0)\n"
                              L"Mis-classified range triangles    = 0        (should be 0)\n");
}

} // namespace

namespace {

// The range-triangle bits grow only as far as triangles were written; past that a triangle has
// no range point (validation and the enumerations ask for any record index).
TEST(TinRangeTriangleBits, AreClearPastTheBitArray)
{
    SixTriangles s;
    const std::uint32_t past = s.tin->records().triangleCount();
    for (const std::uint32_t tri : {past, past + 31, past + 100000, 0xFFFFFFFEu})
        EXPECT_FALSE(s.tin->triangleHasRangePoint(tri)) << tri;
    // t0 has the corners LL and LR. Without this, a function that always answered false would pass
    // the loop above.
    EXPECT_TRUE(s.tin->triangleHasRangePoint(0));
}

} // namespace
