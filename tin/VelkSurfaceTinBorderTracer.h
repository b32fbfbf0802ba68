#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "tin/VelkTinEdgeRecord.h"

class VelkBitArray;
class VelkSurfaceTinImp;

// Finds the holes of a triangle set that was built or copied triangle by triangle and still ends
// in an open border. The open border is walked from a point of the outer border with the set on
// the left, split where it touches itself, and completed by the open edges the walk never reached.
// Each hole comes back as a loop of records chained so that each record's end is the previous
// one's start, the hole to its right; the outer border is not returned.
class VelkSurfaceTinBorderTracer {
public:
    VelkSurfaceTinBorderTracer(VelkSurfaceTinImp* tin, std::uint64_t expectedTriangles);
    ~VelkSurfaceTinBorderTracer();
    VelkSurfaceTinBorderTracer(const VelkSurfaceTinBorderTracer&) = delete;
    VelkSurfaceTinBorderTracer& operator=(const VelkSurfaceTinBorderTracer&) = delete;

    // start must lie on the outer border (callers pass the leftmost point). False, with loops
    // empty, when the border cannot be walked or closed, a loop has fewer than three edges, or the
    // set is not edge-connected (fewer triangles reached than expected).
    bool traceBorderLoops(std::vector<std::deque<VelkTinEdgeRecord>>& loops, std::uint32_t start);

    // The number of set bits of the array.
    static std::uint64_t countBits(const VelkBitArray& bits);

private:
    struct LoopDescription {
        std::vector<std::uint64_t> records;
        bool isRange = false; // records holds [first, one past last)
    };

    void clear();
    bool traceBorderWalk(std::uint32_t start);
    bool splitAtPinchPoints();
    bool buildLoops(bool firstIsPinch);
    bool checkCoverage(bool& disconnected);
    std::uint64_t openEdgeCount() const;
    void floodInAnyOrder(VelkBitArray& reached) const;
    void floodCollectingUntraced(VelkBitArray& reached);
    bool traceRemainingLoops();

    // The open edge that follows the one of tri ending at point, turning clockwise around point;
    // false when the turn comes back to tri (the point has no other open edge) or runs too long.
    bool nextOpenEdgeAround(std::uint32_t point, std::uint32_t tri, std::uint32_t& nextTri,
                            std::uint32_t& nextEdge) const;
    bool isWalkRecord(std::uint32_t start, std::uint32_t end) const;
    double signedArea(const std::deque<VelkTinEdgeRecord>& loop) const;

    VelkSurfaceTinImp* m_tin;
    std::uint64_t m_expectedTriangles;
    std::map<std::uint32_t, std::uint64_t> m_visits;
    std::map<std::uint32_t, std::vector<std::uint64_t>> m_pinches;
    std::map<std::uint32_t, std::vector<std::uint64_t>> m_untracedByStart;
    std::vector<LoopDescription> m_descriptions;
    std::vector<VelkTinEdgeRecord> m_walk;
    std::vector<VelkTinEdgeRecord> m_untraced;
    std::vector<std::deque<VelkTinEdgeRecord>> m_loops;
};
